// Whole counts on the simulated machine: the real window, its card over a pseudo-terminal, the
// operator's clicks and the scanner's keys, from the start screen to the dump and the inventory.
#include "StationDriver.h"
#include "core/CountingRules.h"
#include "dialogs/SampleReadyPrompt.h"
#include "store/SettingsStore.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <numeric>

using PB = stationdialogs::PacketButton;

class EndToEndTest : public QObject {
    Q_OBJECT

    static int sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }
    // Each packet got its sample: n packets of at least seeds each. (The station may re-open the valve
    // on a few more seeds than a sample, fed behind it after the discharge; they join the next packet.)
    static bool packetsOf(const std::vector<int>& packets, size_t n, int seeds) {
        if (packets.size() != n)
            return false;
        for (int p : packets)
            if (p < seeds || p > seeds + 3)
                return false;
        return true;
    }

private slots:
    void totalize_noCodes_sourcesCountedUntilTheDump() {
        StationDriver st(StationDriver::operatedMachine(400));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::NoCodes);

        QVERIFY2(st.click(button(f, "ID_bnTOTALIZE")), st.why());
        QCOMPARE(st.keyboardPrompts, QList<QString>({"Operator:"}));
        QCOMPARE(action(f, "operatorToolStripMenuItem")->text(), QString("Operator: tester"));
        QCOMPARE(label(f, "lblCountMode")->text(), QString("Totalize Count"));
        QCOMPARE(st.cells(1), QStringList({"1", "S0001", "Wheat", "", "", ""}));
        QCOMPARE(st.colour(1), ResultList::red());
        QCOMPARE(button(f, "btStart")->text(), QString("Start"));
        QVERIFY(f.isOnScreen(button(f, "btStart")));
        QVERIFY(!f.isOnScreen(button(f, "btGoNext")));
        QVERIFY(!f.isOnScreen(button(f, "ID_bnTOTALIZE")));
        QCOMPARE(st.machine().cardSpeed(), 0);

        // Start: the feeder runs at the high speed.
        QVERIFY2(st.click(button(f, "btStart")), st.why());
        QCOMPARE(button(f, "btStart")->text(), QString("Pause"));
        QVERIFY(f.isOnScreen(button(f, "btGoNext")));
        QCOMPARE(st.sampleState(), QString("Counting..."));
        QVERIFY2(st.waitFor([&] { return st.countShown().toInt() >= 20; }), st.why());

        // Next Count: row 1 finished with its count, row 2 counting at once.
        QVERIFY2(st.click(button(f, "btGoNext")), st.why());
        const QString first = st.cells(1).value(4);
        QVERIFY(first.toInt() >= 20);
        QVERIFY(st.checked(1));
        QCOMPARE(st.colour(1), ResultList::green());
        QCOMPARE(st.remainderOf("S0001"), first);
        QCOMPARE(st.cells(2).value(1), QString("S0002"));
        QCOMPARE(st.colour(2), ResultList::red());
        QVERIFY2(st.waitFor([&] { return st.countShown().toInt() >= 10; }), st.why());

        // Pause, then Done: row 2 keeps what was counted.
        QVERIFY2(st.click(button(f, "btStart")), st.why());
        QCOMPARE(button(f, "btStart")->text(), QString("Start"));
        QVERIFY(!f.isOnScreen(button(f, "btGoNext")));
        QCOMPARE(st.machine().cardSpeed(), 0);
        QVERIFY2(st.waitFor([&] { return st.countShown() == QString::number(st.machine().count()); }), st.why());
        const QString second = st.countShown();
        QVERIFY2(st.click(button(f, "btDone")), st.why());
        QCOMPARE(st.cells(2).value(4), second);
        QVERIFY(st.checked(2));
        QCOMPARE(st.remainderOf("S0002"), second);
        QCOMPARE(st.countShown(), QString("0"));
        QCOMPARE(st.sampleState(), QString("Waiting"));
        QCOMPARE(st.machine().count(), 0);

        // Start after Done adds row S0003; with nothing counted, Done removes it again.
        st.machine().setHopperSeeds(0);
        QVERIFY2(st.click(button(f, "btStart")), st.why());
        QCOMPARE(st.cells(3).value(1), QString("S0003"));
        QCOMPARE(st.state().rowCount.load(), 3);
        QVERIFY2(st.waitForCountReads(3), st.why()); // the engine polls an empty feeder
        QVERIFY2(st.click(button(f, "btDone")), st.why());
        QVERIFY(st.cells(3).isEmpty());
        QCOMPARE(st.rowCount(), 2);
        QCOMPARE(st.state().rowCount.load(), 2);
        QVERIFY(st.remainderOf("S0003").isEmpty());

        // The dump empties the feeder and records no remainder.
        QVERIFY2(st.click(button(f, "btDump")), st.why());
        QVERIFY2(st.waitForDumpEnd(), st.why());
        QCOMPARE(st.state().fCountMode.load(), CountMode::Totalize);
        QVERIFY(button(f, "btStart")->isEnabled());
        QCOMPARE(st.machine().cardSpeed(), 0);
        QCOMPARE(st.remainderOf("S0002"), second);
        QCOMPARE(st.sandbox().warningTexts(), st.sandbox().noUpsWarnings()); // at start-up only
        QCOMPARE(st.messages().size(), 2);
    }

    void totalize_scannedSourceCodes_rowsFromTheCodes() {
        StationDriver st(StationDriver::operatedMachine(400));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::SourceCodes);
        st.store().SourceBarcode = {2, 1, 2, 0, 0}; // source ID; crop

        QVERIFY2(st.click(button(f, "ID_bnTOTALIZE")), st.why());
        QVERIFY(f.isOnScreen(lineEdit(f, "tbIDinput")));
        QVERIFY(f.isOnScreen(label(f, "lblID")));
        QCOMPARE(label(f, "lblID")->text(), QString("Source Code:"));
        QVERIFY(!f.isOnScreen(button(f, "btStart")));
        QCOMPARE(st.rowCount(), 0);

        // A code that does not fit the layout is refused and nothing starts.
        const int before = int(st.messages().size());
        QVERIFY2(st.scan("SRC1"), st.why());
        QCOMPARE(st.messages().value(before),
                 QStringList({"BarCode format does not match ! Please Exit Program !"}));
        QCOMPARE(st.rowCount(), 0);
        QVERIFY(st.state().countEnded);

        QVERIFY2(st.scan("SRC1;Corn"), st.why());
        QCOMPARE(st.cells(1), QStringList({"1", "SRC1", "Corn", "", "", ""}));
        QVERIFY(!st.state().countEnded);
        QVERIFY(!lineEdit(f, "tbIDinput")->isEnabled());
        QVERIFY(f.isOnScreen(button(f, "btStart")));
        QCOMPARE(button(f, "btStart")->text(), QString("Pause"));
        QVERIFY2(st.waitFor([&] { return st.countShown().toInt() >= 15; }), st.why());
        QVERIFY2(st.click(button(f, "btDone")), st.why());
        const QString first = st.cells(1).value(4);
        QVERIFY(first.toInt() >= 15);
        QCOMPARE(st.remainderOf("SRC1"), first);
        QVERIFY(f.isOnScreen(lineEdit(f, "tbIDinput")) && lineEdit(f, "tbIDinput")->isEnabled() && lineEdit(f, "tbIDinput")->text().isEmpty());

        QVERIFY2(st.scan("SRC2;Rice"), st.why());
        QCOMPARE(st.cells(2).mid(1, 2), QStringList({"SRC2", "Rice"}));
        QVERIFY2(st.waitFor([&] { return st.countShown().toInt() >= 5; }), st.why());
        QVERIFY2(st.click(button(f, "btDone")), st.why());
        QVERIFY(st.checked(2));
        QVERIFY(!st.remainderOf("SRC2").isEmpty());

        QVERIFY2(st.click(button(f, "btDump")), st.why());
        QVERIFY2(st.waitForDumpEnd(), st.why());
        QVERIFY(f.isOnScreen(lineEdit(f, "tbIDinput")) && lineEdit(f, "tbIDinput")->isEnabled());
        QCOMPARE(st.rowCount(), 2);
    }

    void batch_noCodes_singleThenMultiplePlanThroughThePacketForm() {
        StationDriver st(StationDriver::operatedMachine(200));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::NoCodes);

        // One batch of 5 packets of 10 seeds: a single batch.
        st.packetAnswers = {StationDriver::packet(PB::Ok, "5", "10")};
        QVERIFY2(st.click(button(f, "ID_bnBATCH")), st.why());
        QCOMPARE(st.packetPresets.size(), 1);
        QCOMPARE(st.packetPresets[0].sourceId, QString("B01"));
        QCOMPARE(st.packetPresets[0].packetId, QString("P01"));
        QVERIFY(st.packetPresets[0].packetIdLocked);
        QCOMPARE(label(f, "lblCountMode")->text(), QString("SingleBatch Mode"));
        QCOMPARE(st.state().fCountMode.load(), CountMode::SingleBatch);
        QCOMPARE(st.cells(1).mid(0, 5), QStringList({"1", "B01", "P01", "5| 1", "10"}));
        QCOMPARE(st.colour(1), ResultList::red());
        QVERIFY(f.isOnScreen(button(f, "btNext")) && !button(f, "btNext")->isEnabled());
        QVERIFY(button(f, "btDone")->isEnabled());

        QVERIFY2(st.waitForDumpEnd(60000), st.why());
        QVERIFY2(packetsOf(st.packets(), 5, 10), qPrintable(packetsText(st.packets())));
        QVERIFY(st.checked(1));
        QCOMPARE(st.colour(1), ResultList::green());
        QCOMPARE(st.cells(1).value(3), QString("5| 5"));
        QCOMPARE(st.machine().hopperSeeds(), qint64(0));
        QVERIFY(button(f, "btNext")->isEnabled());

        // The operator has emptied the dumped seeds from the chamber; the hopper is filled again.
        QVERIFY2(st.chamberEmptied(), st.why());
        QVERIFY(!st.machine().emptyings().empty());
        const size_t firstPlan = st.packets().size();
        st.machine().setHopperSeeds(100);

        // Next, Next, Ok: three batches of one source each, a multiple batch.
        st.packetAnswers = {StationDriver::packet(PB::Next, "1", "10"),
                            StationDriver::packet(PB::Next, "2", "10"),
                            StationDriver::packet(PB::Ok, "1", "10")};
        QVERIFY2(st.click(button(f, "btNext")), st.why());
        QCOMPARE(st.packetPresets.size(), 4);
        for (int k = 1; k <= 3; ++k) {
            QCOMPARE(st.packetPresets[k].packetId, "P0" + QString::number(k));
            QCOMPARE(st.packetPresets[k].sourceId, "B0" + QString::number(k + 1));
            QCOMPARE(st.cells(k + 1).value(1), "B0" + QString::number(k + 1));
            QCOMPARE(st.cells(k + 1).value(2), "P0" + QString::number(k));
        }
        QCOMPARE(label(f, "lblCountMode")->text(), QString("MultipleBatch Mode"));
        QCOMPARE(st.state().fCountMode.load(), CountMode::MultipleBatch);
        QCOMPARE(st.cells(2).value(3), QString("1| 1"));
        QCOMPARE(st.colour(3), ResultList::blueViolet());

        QVERIFY2(st.waitForDumpEnd(60000), st.why());
        const std::vector<int> all = st.packets();
        QVERIFY2(packetsOf(std::vector<int>(all.begin() + firstPlan, all.end()), 4, 10),
                 qPrintable(packetsText(all)));
        for (int r = 2; r <= 4; ++r) {
            QVERIFY(st.checked(r));
            QCOMPARE(st.colour(r), ResultList::green());
        }
        QCOMPARE(st.remainderOf("B04"),
                 QString::number(100 - sum(std::vector<int>(all.begin() + firstPlan, all.end()))));
        QCOMPARE(st.cells(4).value(8), st.remainderOf("B04"));
        QCOMPARE(st.state().fCountMode.load(), CountMode::MultipleBatch);
        QVERIFY(button(f, "btNext")->isEnabled());
    }

    void batch_packetCodes_prearrangedPlanVerifiedInPromptAndIdBox() {
        StationDriver st(StationDriver::operatedMachine(200));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.machine().setSimulatedOperator(false); // the gate opens once the packet is identified
        st.identification(IdMode::PacketCodes);
        st.store().iBacNo = 2;
        st.store().iPacNo = 2;
        st.store().iNoPac = 30;

        QVERIFY2(st.click(button(f, "ID_bnBATCH")), st.why());
        QVERIFY(f.isOnScreen(lineEdit(f, "tbIDinput")) && lineEdit(f, "tbIDinput")->hasFocus());
        QCOMPARE(label(f, "lblID")->text(), QString("Source Code:"));
        QVERIFY(!f.isOnScreen(button(f, "btNext")));

        QVERIFY2(st.scan("SRC9"), st.why());
        QCOMPARE(st.rowCount(), 2);
        for (int r = 1; r <= 2; ++r)
            QCOMPARE(st.cells(r).mid(1, 4), QStringList({"SRC9", "", "2", "30"}));
        QCOMPARE(label(f, "lblCountMode")->text(), QString("MultipleBatch Mode"));
        QCOMPARE(label(f, "lblID")->text(), QString("Packet Code:"));
        QCOMPARE(st.state().iCodeinput_Flag.load(), 1);
        QCOMPARE(st.colour(1), ResultList::red());
        QVERIFY(!st.state().countEnded);

        // The operator opens the gate once the sample is ready and the valve has shut above it, and
        // shuts it once the engine has taken the discharge: the prompt is down and the engine has
        // made a whole poll more with the gate open (a poll reads the sensor at most twice).
        auto sampleUp = [&] {
            return st.waitFor(
                [&] {
                    return st.machine().sampleReady() && st.samplePrompt() != nullptr &&
                           st.machine().valveState() == CardMachine::Closed;
                },
                20000, "a sample ready behind the shut valve, with its prompt up");
        };
        auto discharge = [&] {
            st.machine().setGateOpen(true);
            if (!st.waitFor([&] { return st.samplePrompt() == nullptr; }, 20000, "the prompt to close") ||
                !st.waitForSensorReads(3))
                return false;
            st.machine().setGateOpen(false);
            return true;
        };
        auto typeInPrompt = [&](const QString& code) {
            auto* prompt = qobject_cast<SampleReadyPrompt*>(st.samplePrompt());
            if (!prompt)
                return st.fail("no sample-ready prompt to type " + code + " into");
            if (!prompt->tbPacket->isVisible())
                return st.fail("the prompt takes no code: " + prompt->lblOPTION->text());
            QTest::keyClicks(prompt->tbPacket, code);
            QTest::keyClick(prompt->tbPacket, Qt::Key_Return);
            if (prompt->lblOPTION->text() != QString("ID Ok,Discharge Sample!"))
                return st.fail("the prompt refused " + code + ": " + prompt->lblOPTION->text());
            return true;
        };

        // Packet 1: scanned into the ID box while it is counted.
        QVERIFY(lineEdit(f, "tbIDinput")->isEnabled());
        QVERIFY2(st.scan("P1;SRC9"), st.why());
        QCOMPARE(st.sampleState(), QString("Barcode Ok"));
        QCOMPARE(st.cells(1).value(2), QString("P1"));
        QVERIFY(!lineEdit(f, "tbIDinput")->isEnabled());
        QVERIFY2(sampleUp(), st.why());
        QVERIFY2(discharge(), st.why());

        // Packet 2: nothing scanned before the sample was ready; the prompt asks for the code.
        QVERIFY2(sampleUp(), st.why());
        QVERIFY2(typeInPrompt("P2;SRC9"), st.why());
        QVERIFY2(discharge(), st.why());
        QVERIFY2(st.waitFor([&] { return st.checked(1); }), st.why());
        QCOMPARE(st.colour(1), ResultList::green());
        QCOMPARE(st.cells(1).value(2), QString("P2"));

        // Row 2. A packet code of another source is refused in the ID box.
        QVERIFY2(st.waitFor([&] { return lineEdit(f, "tbIDinput")->isEnabled() && lineEdit(f, "tbIDinput")->isVisible(); }), st.why());
        const int before = int(st.messages().size());
        QVERIFY2(st.scan("P3;SRC1"), st.why());
        QCOMPARE(st.messages().value(before), QStringList({"ID does not Match! Please Exit Program !"}));
        QVERIFY(!st.state().bIDFlag);
        QVERIFY2(st.scan("P3;SRC9"), st.why());
        QVERIFY2(sampleUp(), st.why());
        QVERIFY2(discharge(), st.why());
        QVERIFY2(sampleUp(), st.why());
        QVERIFY2(typeInPrompt("P4;SRC9"), st.why());
        QVERIFY2(discharge(), st.why());

        QVERIFY2(st.waitForDumpEnd(60000), st.why());
        QVERIFY2(packetsOf(st.packets(), 4, 30), qPrintable(packetsText(st.packets())));
        QVERIFY(st.checked(2));
        QCOMPARE(st.colour(2), ResultList::green());
        // The plan's last sample goes out with nothing counted behind the valve (the feeder stopped at
        // once): its code is recorded all the same.
        QCOMPARE(st.cells(2).value(2), QString("P4"));
        QCOMPARE(st.remainderOf("SRC9"), QString::number(200 - sum(st.packets())));
        QCOMPARE(st.cells(2).value(8), st.remainderOf("SRC9"));
        // Ready for the next source.
        QCOMPARE(label(f, "lblID")->text(), QString("Source Code:"));
        QVERIFY(lineEdit(f, "tbIDinput")->isEnabled());
    }
};

QTEST_MAIN(EndToEndTest)
#include "tst_endtoend.moc"
