// The engine's feeder and valve rules over an in-memory card whose count the test moves by hand, in
// simulated time.
#include "SteppedEngineRig.h"

#include "core/CountingRules.h"

#include <QtTest>

namespace {
bool fedAt(const RecordingView& v, const QString& speed, int from = 0) {
    return v.indexOf("setFeedSpeed(" + speed + ")", from) >= 0;
}
} // namespace

class EngineTest : public QObject {
    Q_OBJECT
private slots:
    void slowDown_feederDropsToLowSpeedJustAboveThreshold_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("lastFull");
        QTest::newRow("single N=25") << '1' << 25 << 17;
        QTest::newRow("multiple N=25") << '2' << 25 << 13;
        QTest::newRow("multiple N=20") << '2' << 20 << 12;
        QTest::newRow("single N=50") << '1' << 50 << 32;
        QTest::newRow("single N=49") << '1' << 49 << 37;
    }
    void slowDown_feederDropsToLowSpeedJustAboveThreshold() {
        QFETCH(char, mode);
        QFETCH(int, n);
        QFETCH(int, lastFull);
        SteppedEngineRig rig;
        rig.planRow("3", QString::number(n));
        rig.start(countModeFromChar(mode).value());
        // The run learns its feed rate from its start: a still count first, so the counts set by hand
        // below read as jumps, not as a feeder.
        QVERIFY(rig.polls(8));
        QVERIFY(rig.showCount(lastFull));
        QVERIFY(rig.polls());
        QVERIFY(!fedAt(rig.view, "9"));
        QVERIFY(rig.showCount(lastFull + 1));
        QVERIFY(rig.waitFor([&] { return fedAt(rig.view, "9"); }));
        // Slowed once per sample.
        QVERIFY(rig.showCount(lastFull + 3));
        QVERIFY(rig.polls());
        QCOMPARE(rig.view.args("setFeedSpeed").count("9"), 1);
        QCOMPARE(rig.machine.cardSpeed(), 9 * 5 / 2);
    }

    // With a sample waiting behind the closed valve, the feeder stops once a third of the next sample
    // has been counted, not before.
    void stopAhead_stopsFeederAboveAThirdWhileSampleWaits() {
        SteppedEngineRig rig;
        rig.planRow("3", "10");
        rig.start(CountMode::MultipleBatch);
        QVERIFY(rig.polls(8)); // a still count first: the counts set by hand read as jumps
        QVERIFY(rig.showCount(8));
        QVERIFY(rig.showCount(0)); // the card closed the valve at 10 and restarted its count
        QVERIFY(rig.waitFor([&] { return rig.view.has("samready(Discharge Sample !)"); }));
        // It runs on behind the shut valve at the speed it had: counts set by hand teach the engine no
        // feed rate to judge the high speed by (40 capped to 30 for N = 10 at sensitivity 6), and an
        // unknown rate is not risked behind the shut valve.
        QVERIFY(rig.waitFor([&] { return rig.machine.cardSpeed() > 0; }));
        QVERIFY(rig.view.has("setPacketNo(2)"));

        // (The stop goes out as the count is expected past N/3 by the next poll: at the rate these counts
        // set by hand show, one seed is well short of it.)
        const int mark = rig.view.log().size();
        QVERIFY(rig.showCount(1));
        QVERIFY(rig.polls());
        QVERIFY(!fedAt(rig.view, "0", mark));
        QVERIFY(rig.showCount(4));
        QVERIFY(rig.waitFor([&] { return fedAt(rig.view, "0", mark); }));
        // The box shows "0" before the card has been sent the stop.
        QVERIFY(rig.waitFor([&] { return rig.machine.cardSpeed() == 0; }));
    }

    // After the discharge, the seeds behind the closed valve decide: below N the valve re-opens and the
    // card is armed for the next sample; exactly N (armed then, the card would close past N) are taken
    // as the next sample; above N no exact packet can be made of them and the overfill warning goes up.
    void afterDischarge_seedsBehindValveDecideNextStep_data() {
        QTest::addColumn<int>("behindValve");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("9 re-arms") << 9 << "re-arms";
        QTest::newRow("10 is the next sample") << 10 << "next sample";
        QTest::newRow("11 warns") << 11 << "warns";
        QTest::newRow("15 warns") << 15 << "warns";
        QTest::newRow("16 warns") << 16 << "warns";
    }
    void afterDischarge_seedsBehindValveDecideNextStep() {
        QFETCH(int, behindValve);
        QFETCH(QString, outcome);
        SteppedEngineRig rig;
        rig.planRow("3", "10");
        rig.start(CountMode::MultipleBatch);
        QVERIFY(rig.polls(8)); // a still count first: the counts set by hand read as jumps
        QVERIFY(rig.showCount(8));
        QVERIFY(rig.showCount(0));
        QVERIFY(rig.waitFor([&] { return rig.view.sprdOpen(); }));

        QVERIFY(rig.gate(true));
        QVERIFY(rig.waitFor([&] { return !rig.view.sprdOpen(); }));
        QCOMPARE(rig.card.Chamber(), 0);
        QVERIFY(rig.showCount(behindValve));
        // The gate is open on an emptied chamber with half a sample behind the valve: feeder stopped.
        QVERIFY(rig.waitFor([&] { return rig.machine.cardSpeed() == 0; }));

        const int armsBefore = rig.sent("CloseValveAtCountAndZeroCounter");
        rig.view.clearLog();
        QVERIFY(rig.gate(false));
        if (outcome == "warns") {
            QVERIFY(rig.waitFor([&] { return rig.view.messFrameOpen(); }));
            QCOMPARE(
                rig.view.args("messgF"),
                QStringList{"Warning | Speed or feeding size of gates need for adjusting | Empty seed in "
                            "bottom chamber"});
            QVERIFY(rig.polls());
            QCOMPARE(rig.view.count("setSampleState"), 0);
            QCOMPARE(rig.sent("CloseValveAtCountAndZeroCounter"), armsBefore);
        } else if (outcome == "re-arms") {
            QVERIFY(rig.waitFor([&] { return rig.view.has("setSampleState(Counting..., #008000)"); }));
            QVERIFY(rig.waitFor([&] { return rig.card.ValveState() == CardLink::ValveOpen; }));
            QCOMPARE(rig.sent("CloseValveAtCountAndZeroCounter"), armsBefore + 1);
            QCOMPARE(rig.machine.armedTarget(), 10);
            QVERIFY(rig.waitFor([&] { return rig.machine.cardSpeed() > 0; })); // resumed
            QCOMPARE(rig.view.count("messgF"), 0);
        } else {
            // Let through with the valve and shut again at once; the card is not armed past N.
            QVERIFY(rig.waitFor([&] { return rig.view.has("setPacketNo(3)"); }));
            QCOMPARE(rig.view.args("samready"), QStringList{"Discharge Sample !"});
            QCOMPARE(rig.card.Chamber(), 1);
            QCOMPARE(rig.card.ValveState(), int(CardLink::ValveClosed));
            QVERIFY(rig.machine.valveState() >= CardMachine::Closing);
            QCOMPARE(rig.machine.count(), 0);
            QCOMPARE(rig.sent("CloseValveAtCountAndZeroCounter"), armsBefore);
            QCOMPARE(rig.view.count("messgF"), 0);
        }
    }

    // Once the chamber has been emptied the valve stays shut until the gate closes: with the gate open
    // the feeder runs on up to half a sample behind the valve, and stops there.
    void afterDischarge_gateOpenStopsTheFeederAtHalfASample() {
        SteppedEngineRig rig;
        rig.planRow("3", "10");
        rig.start(CountMode::MultipleBatch);
        QVERIFY(rig.polls(8)); // a still count first: the counts set by hand read as jumps
        QVERIFY(rig.showCount(8));
        QVERIFY(rig.showCount(0));
        QVERIFY(rig.waitFor([&] { return rig.view.sprdOpen(); }));
        QVERIFY(rig.waitFor([&] { return rig.machine.cardSpeed() > 0; })); // runs on behind the valve
        QVERIFY(rig.gate(true));
        QVERIFY(rig.waitFor([&] { return rig.card.Chamber() == 0; }));
        QVERIFY(rig.showCount(2)); // under 10/3
        QVERIFY(rig.polls());
        // Still feeding (slowed down past the band, since it runs).
        QVERIFY(rig.machine.cardSpeed() > 0);
        // 10/2 with the gate open: the envelope stop, taken on the count expected by the next poll (4
        // read and the two a poll that the reads show).
        QVERIFY(rig.showCount(4));
        QVERIFY(rig.waitFor([&] { return rig.machine.cardSpeed() == 0; }));
    }

    // Multiple batch with packet codes and a fast feeder: the next sample completes in the first poll
    // after the valve re-opens. It must still ask for its own packet code.
    void fastNextSample_startsUnverified() {
        CardMachine::Config c = SteppedEngineRig::handDriven();
        c.seedsPerUnitSecond = 0.4; // a feeder that runs, the test at the gate
        SteppedEngineRig rig(c);
        rig.store.idMode = IdMode::PacketCodes;
        rig.planRow("3", "10");
        rig.view.verifyOnClose = true; // the operator scans each matching code at the prompt
        rig.state.bIDFlag = false;
        rig.start(CountMode::MultipleBatch);
        rig.machine.setCount(8); // slowed down, the feeder completes the first sample
        QVERIFY(rig.waitFor([&] { return rig.view.sprdOpen(); }));
        QCOMPARE(rig.view.lastPromptName(), QString("Verify Packet Code !"));
        QVERIFY(rig.waitFor([&] { return rig.machine.cardSpeed() == 0; })); // stopped ahead

        QVERIFY(rig.gate(true));
        QVERIFY(rig.waitFor([&] { return rig.state.bEnvelopFlag.load(); }));
        QVERIFY(rig.state.bIDFlag);
        rig.machine.setCount(9); // one seed short of the next sample
        QVERIFY(rig.polls());
        rig.machine.setGateOpen(false);
        QVERIFY(rig.waitFor([&] { return rig.view.count("samready") == 2; }));
        QCOMPARE(rig.view.args("samready"), QStringList({"Verify Packet Code !", "Verify Packet Code !"}));
    }

    // Brings a multiple-batch count with N = 10 to the overfill warning.
    static void toOverfill(SteppedEngineRig& rig) {
        rig.planRow("3", "10");
        rig.start(CountMode::MultipleBatch);
        QVERIFY(rig.polls(8)); // a still count first: the counts set by hand read as jumps
        QVERIFY(rig.showCount(8));
        QVERIFY(rig.showCount(0));
        QVERIFY(rig.waitFor([&] { return rig.view.sprdOpen(); }));
        QVERIFY(rig.gate(true));
        QVERIFY(rig.showCount(20));
        QVERIFY(rig.gate(false));
        QVERIFY(rig.waitFor([&] { return rig.view.messFrameOpen(); }));
    }

    void overfillRecovery_confirmedStartsNewRowWithAdjustedSpeeds() {
        SteppedEngineRig rig;
        toOverfill(rig);
        if (QTest::currentTestFailed())
            return;
        rig.dialogs->pushAnswer({true, "21", "12"});
        rig.machine.setGateOpen(true);
        QVERIFY(rig.waitFor([&] { return rig.session.rowCount() == 2; }));
        QVERIFY(rig.waitFor([&] { return rig.machine.armedTarget() == 12; }));

        QCOMPARE(rig.dialogs->shown(), QStringList{"Adjust parameters: 30, 10"});
        QVERIFY(!rig.view.messFrameOpen());
        QCOMPARE(rig.store.feedSpeed_h(), QString("21"));
        QCOMPARE(rig.store.feedSpeed_l(), QString("7"));
        QCOMPARE(rig.state.seedsPerPacket.load(), 12);
        QCOMPARE(rig.state.rowCount.load(), 2);
        QCOMPARE(rig.store.Inventory, QString("Empty"));

        const auto first = rig.row(1);
        QVERIFY(first.checked);
        QCOMPARE(first.cells[6], QString("inComplete"));
        QCOMPARE(first.cells[8], QString("Empty"));
        const auto added = rig.row(2);
        QCOMPARE(added.cells[1], QString("B02"));
        QCOMPARE(added.cells[2], QString("P1")); // the replaced row's packet
        QCOMPARE(rig.store.SourceID, QString("B02"));
        QCOMPARE(rig.currentRow(), 2);
        QVERIFY(rig.waitFor([&] { return rig.machine.cardSpeed() == 21 * 5 / 2; }));
        QCOMPARE(rig.machine.count(), 0);
        QVERIFY(!rig.state.countEnded);
    }

    void overfillRecovery_cancelledMarksRowIncompleteAndDumps() {
        SteppedEngineRig rig;
        toOverfill(rig);
        if (QTest::currentTestFailed())
            return;
        rig.machine.setGateOpen(true); // no answer scripted: cancelled
        QVERIFY(rig.waitFor([&] { return rig.state.fCountMode == CountMode::Dumping; }));
        QVERIFY(rig.state.countEnded);
        QVERIFY(rig.view.has("setMore(true)"));
        QVERIFY(rig.view.has("setSampleState(Dumping..., #ff0000)"));
        QCOMPARE(rig.row(1).cells[6], QString("inComplete"));
        QCOMPARE(rig.session.rowCount(), 1);
        QCOMPARE(rig.state.oldfCountMode.load(), CountMode::MultipleBatch);
    }

    // Prepared file, middle band: a low speed above 10 becomes "7" at the slow-down point and stays so.
    void prepared_middleBandLowSpeedBecomesSevenAndStays() {
        SteppedEngineRig rig;
        rig.store.setfeedSpeed_l("12");
        rig.planRow("1", "30");
        rig.planRow("1", "30");
        rig.state.iCurrentNo = 1;
        rig.start(CountMode::PreparedFile);
        QVERIFY(rig.showCount(18));
        QVERIFY(rig.polls());
        QCOMPARE(rig.view.count("setFeedSpeed"), 0);
        QVERIFY(rig.showCount(19));
        QVERIFY(rig.waitFor([&] { return fedAt(rig.view, "7"); }));
        QCOMPARE(rig.store.feedSpeed_l(), QString("7"));
        QVERIFY(!fedAt(rig.view, "12"));

        // The row's only packet: the next row becomes current.
        QVERIFY(rig.showCount(0));
        QVERIFY(rig.waitFor([&] { return rig.currentRow() == 2; }));
        QVERIFY(rig.waitFor([&] { return rig.view.has("setBatchNo(2)"); }));
        QVERIFY(rig.gate(true));
        QVERIFY(rig.gate(false));
        QVERIFY(rig.waitFor([&] { return rig.view.has("setSampleState(Counting..., #008000)"); }));
        const int mark = rig.view.log().size();
        QVERIFY(rig.showCount(19));
        QVERIFY(rig.waitFor([&] { return fedAt(rig.view, "7", mark); }));
        QCOMPARE(rig.store.feedSpeed_l(), QString("7"));
    }
};

QTEST_MAIN(EngineTest)
#include "tst_engine.moc"
