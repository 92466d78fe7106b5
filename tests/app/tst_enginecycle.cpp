// Whole packet cycles with a simulated operator, the dump, and how the counting thread ends, on an
// in-memory card in simulated time.
#include "SteppedEngineRig.h"

#include "core/CountingRules.h"
#include <QtTest>

namespace {
// A feeder that runs, and an operator who discharges each sample soon after it is ready.
CardMachine::Config feedingMachine(qint64 hopperSeeds) {
    // Sets up a feeder that runs with a simulated operator who discharges each sample, using a 300
    // ms operator delay and a 300 ms gate opening. The hopper holds hopperSeeds, so whatever the
    // packets leave behind is what the closing dump should measure.
    CardMachine::Config c;
    c.simulatedOperator = true;
    c.operatorDelayMs = 300;
    c.gateOpenMs = 300;
    c.hopperSeeds = hopperSeeds;
    return c;
}
} // namespace

// Each slot builds its own rig, so no state carries over between tests. The rig's waitFor, polls
// and showCount step the engine thread against the simulated card, and each is wrapped in QVERIFY.
class EngineCycleTest : public QObject {
    Q_OBJECT
private slots:
    // One row of 3 packets of 20, counted in single batch, runs through to the closing dump. The
    // test then checks the remainder, the row cells and the reset state.
    void singleBatch_countsEveryPacketThenDumpsRemainder() {
        SteppedEngineRig rig(feedingMachine(75));
        rig.store.setfeedSpeed_h("10");
        rig.store.setfeedSpeed_l("8");
        rig.planRow("3", "20");
        rig.state.iCurrentNo = 0; // as the plan's set-up leaves it: a single batch never advances it
        rig.view.setFeedSpeed("10");
        rig.card.SetSpeed("10"); // as the set-up starts the feeder
        rig.start(CountMode::SingleBatch);

        QVERIFY(rig.waitFor([&] { return rig.state.fCountMode == CountMode::Dumping; }, 30000));
        // Prints the view's call log only on a wrong packet list, so a failing run shows the steps
        // the cycle took before QCOMPARE fails.
        if (rig.machine.packets() != std::vector<int>{20, 20, 20})
            qDebug().noquote() << rig.view.log().join("\n");
        QCOMPARE(rig.machine.packets(), (std::vector<int>{20, 20, 20}));
        // The dump has ended once setFeedSpeedenable(true) is logged, and the mode is back to
        // SingleBatch. The remainder and row checks below depend on that.
        QVERIFY(rig.waitFor([&] { return rig.view.has("setFeedSpeedenable(true)"); }, 15000));
        QCOMPARE(rig.state.fCountMode.load(), CountMode::SingleBatch);

        // 75 seeds fed, 60 packed: the dump measured the other 15.
        QCOMPARE(rig.store.Inventory, QString("15"));
        QCOMPARE(rig.store.myInventory.value("S1").strRemainder, QString("15"));
        const auto row = rig.row(1);
        QVERIFY(row.checked);
        // Column 3 reads planned and counted packets as "planned| counted": 3 planned, 3 counted.
        QCOMPARE(row.cells[3], QString("3| 3"));
        QCOMPARE(row.cells[8], QString("15"));
        QVERIFY(rig.state.countEnded);
        QCOMPARE(rig.machine.cardSpeed(), 0);
        // Single batch gives each of the three sample-ready prompts an empty text. Multiple batch
        // shows "Discharge Sample !" instead.
        QCOMPARE(rig.view.args("samready"), QStringList({"", "", ""}));
        QVERIFY(rig.view.has("setSampleState(Waiting..., #f0f0f0)"));
        QVERIFY(rig.view.has("setMore(true)"));
        QCOMPARE(rig.card.GetCount(), 0);
        QVERIFY(rig.stop());
    }

    // 70 seeds over rows of 2 and 1 packets of 20 gives 60 packed and 10 left over. The leftover
    // is expected in row 2's remainder cell and in the store.
    void multipleBatch_advancesRowsAndArmsEach() {
        SteppedEngineRig rig(feedingMachine(70));
        rig.store.setfeedSpeed_h("10");
        rig.store.setfeedSpeed_l("8");
        rig.planRow("2", "20");
        rig.planRow("1", "20");
        rig.view.setFeedSpeed("10");
        rig.card.SetSpeed("10"); // as the set-up starts the feeder
        rig.start(CountMode::MultipleBatch);

        QVERIFY(rig.waitFor([&] { return rig.state.fCountMode == CountMode::Dumping; }, 30000));
        if (rig.machine.packets() != std::vector<int>{20, 20, 20}) {
            qDebug().noquote() << rig.view.log().join("\n");
        }
        QCOMPARE(rig.machine.packets(), (std::vector<int>{20, 20, 20}));
        // The engine has moved on to row 2, the plan's last row, before the dump starts.
        QVERIFY(rig.currentRow() == 2);
        QVERIFY(rig.row(1).checked);
        QVERIFY(rig.row(2).checked);
        // A row finished with all its packets is coloured green.
        QCOMPARE(colourName(rig.row(1).colour), colourName(colours::green()));
        QCOMPARE(rig.view.args("samready"),
                 QStringList({"Discharge Sample !", "Discharge Sample !", "Discharge Sample !"}));
        QVERIFY(rig.waitFor([&] { return rig.view.has("setFeedSpeedenable(true)"); }, 15000));
        QCOMPARE(rig.state.fCountMode.load(), CountMode::MultipleBatch);
        QCOMPARE(rig.store.myInventory.value("S1").strRemainder, QString("10"));
        QCOMPARE(rig.row(2).cells[8], QString("10"));
        QCOMPARE(rig.row(1).cells[3], QString("2| 2"));
        // setNext(true) is expected after a multiple-batch dump, where single batch ends with
        // setMore(true).
        QVERIFY(rig.view.has("setNext(true)"));
        QVERIFY(rig.stop());
    }

    // The quiet timer counts whole seconds of a monotonic clock; here a fake one that the test moves,
    // starting just before a turn of the day.
    void dump_endsOnlyAfterMoreThanThreeQuietSeconds() {
        SteppedEngineRig rig;
        std::atomic<qint64> now{86398};
        // The engine reads whole seconds from this lambda instead of a real clock. The value is an
        // atomic because the counting thread reads it while the test writes it.
        rig.engine.setSecondsClock([&] { return now.load(); });
        rig.planRow("3", "10");
        rig.state.iCurrentNo = 1;
        rig.start(CountMode::SingleBatch);
        rig.engine.Dump("Dumping...");
        QCOMPARE(rig.state.fCountMode.load(), CountMode::Dumping);
        // Once Dump is called, the card is driven at speed 500 while the chamber empties.
        QVERIFY(rig.waitFor([&] { return rig.machine.cardSpeed() == 500; }));
        QVERIFY(rig.showCount(7));
        QVERIFY(rig.polls()); // the quiet timer starts at 86398

        // Three seconds after 86398 is not more than three, so the dump must still be running
        // after this poll.
        now = 86401;
        QVERIFY(rig.polls());
        QCOMPARE(rig.state.fCountMode.load(), CountMode::Dumping);
        // Four quiet seconds (86398 to 86402) end the dump. The last count, 7, becomes the
        // inventory, the remainder and row 1's cell 8, and the card is stopped and zeroed.
        now = 86402;
        QVERIFY(rig.waitFor([&] { return rig.view.has("setFeedSpeedenable(true)"); }));
        QCOMPARE(rig.state.fCountMode.load(), CountMode::SingleBatch);
        QCOMPARE(rig.store.Inventory, QString("7"));
        QCOMPARE(rig.store.myInventory.value("S1").strRemainder, QString("7"));
        QCOMPARE(rig.row(1).cells[8], QString("7"));
        QCOMPARE(rig.machine.cardSpeed(), 0);
        QCOMPARE(rig.machine.count(), 0);
    }

    // A count change restarts the quiet time.
    void dump_countChangeRestartsQuietTimer() {
        SteppedEngineRig rig;
        std::atomic<qint64> now{1000};
        rig.engine.setSecondsClock([&] { return now.load(); });
        rig.planRow("3", "10");
        rig.start(CountMode::SingleBatch);
        rig.engine.Dump("Dumping...");
        QVERIFY(rig.showCount(3));
        QVERIFY(rig.polls());
        now = 1003;
        QVERIFY(rig.showCount(5)); // starts again at 1003
        QVERIFY(rig.polls());
        now = 1006;
        QVERIFY(rig.polls());
        QCOMPARE(rig.state.fCountMode.load(), CountMode::Dumping);
        now = 1007;
        QVERIFY(rig.waitFor([&] { return rig.view.has("setFeedSpeedenable(true)"); }));
        QCOMPARE(rig.state.fCountMode.load(), CountMode::SingleBatch);
        QCOMPARE(rig.store.Inventory, QString("5"));
    }

    // With idumpFlag set, as the dump button leaves it, a dump records no remainder anywhere. It
    // resets iCountBatch from 3 to 0 and clears the flag. Ten quiet seconds (50 to 60) end it.
    void dumpButton_recordsNoRemainderAndResetsBatchCount() {
        SteppedEngineRig rig;
        std::atomic<qint64> now{50};
        rig.engine.setSecondsClock([&] { return now.load(); });
        rig.planRow("3", "10");
        rig.state.iCurrentNo = 1;
        rig.state.iCountBatch = 3;
        rig.state.iBatchNo = 5;
        rig.start(CountMode::SingleBatch);
        rig.state.idumpFlag = true;
        rig.engine.Dump("Dumping and Clean...");
        QVERIFY(rig.showCount(9));
        QVERIFY(rig.polls());
        now = 60;
        QVERIFY(rig.waitFor([&] { return rig.view.has("setFeedSpeedenable(true)"); }));
        QCOMPARE(rig.state.fCountMode.load(), CountMode::SingleBatch);
        QCOMPARE(rig.state.iCountBatch.load(), 0);
        QVERIFY(!rig.state.idumpFlag);
        QVERIFY(rig.store.Inventory.isEmpty());
        QVERIFY(!rig.store.myInventory.contains("S1"));
        QCOMPARE(rig.row(1).cells[8], QString());
    }

    // The mode is set directly and the engine thread is never started, so only Dump's own
    // bookkeeping is tested. The second Dump must not overwrite oldfCountMode with Dumping or show
    // a second sample state.
    void dump_secondStartWhileDumpingIsIgnored() {
        SteppedEngineRig rig;
        rig.planRow("3", "10");
        rig.state.fCountMode = CountMode::MultipleBatch;
        rig.engine.Dump("Dumping...");
        rig.engine.Dump("Dumping and Clean...");
        QCOMPARE(rig.state.fCountMode.load(), CountMode::Dumping);
        QCOMPARE(rig.state.oldfCountMode.load(), CountMode::MultipleBatch);
        QCOMPARE(rig.view.count("setSampleState"), 1);
    }

    // A count of 6 dropping to 0 raises the sample-ready prompt. Stopping must close it and finish
    // within 1000 ms.
    void sendContinueFalse_endsPromptlyWhileSampleReadyPromptIsUp() {
        SteppedEngineRig rig;
        rig.planRow("3", "10");
        rig.start(CountMode::SingleBatch);
        QVERIFY(rig.showCount(6));
        QVERIFY(rig.showCount(0));
        QVERIFY(rig.waitFor([&] { return rig.view.sprdOpen(); }));
        QVERIFY(rig.stop(1000)); // within a second of machine time
        QVERIFY(!rig.view.sprdOpen()); // not left up for a count that has ended
    }

    void sendContinueFalse_endsPromptlyWhileEngineNoticeIsUp() {
        SteppedEngineRig rig;
        rig.planRow("3", "10");
        // holdOpen keeps each notice dialog up until the count ends, so stop() is tested while the
        // engine waits on it.
        rig.dialogs->holdOpen = true;
        rig.start(CountMode::SingleBatch);
        QVERIFY(rig.showCount(6));
        QVERIFY(rig.showCount(0));
        // The gate cycle after the close leads the engine to re-arm. The card refuses that
        // command, which gives the single notice checked below.
        rig.card.refused = {MachineCard::ArmCmd}; // re-arming fails
        QVERIFY(rig.gate(true));
        rig.machine.setGateOpen(false);
        QVERIFY(rig.waitFor([&] { return rig.dialogs->open.load(); }));
        QCOMPARE(rig.dialogs->shown(), QStringList{"Send Close valve at Zero failed"});
        QVERIFY(rig.stop(1000));
        QVERIFY(!rig.dialogs->open);
    }
};

// QTEST_MAIN supplies main() for the slots. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(EngineCycleTest)
#include "tst_enginecycle.moc"
