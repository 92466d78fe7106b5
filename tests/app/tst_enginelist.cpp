// What the engine writes into the result list: packet codes at the discharge, rows that cannot be
// counted, abandoning a source, and the speed cap of small packets.
#include "SteppedEngineRig.h"

#include "core/CountingRules.h"

#include <QtTest>

// Each slot builds its own rig or engine. Rows are added with planRow(packets, seeds per packet)
// and read back by 1-based row number through row(), whose cells index the result columns.
class EngineListTest : public QObject {
    Q_OBJECT
private slots:
    // Multiple batch with packet-code check: one-packet rows, the first row's sample discharged.
    void packetCodeRecord_goesToTheRowWhoseSampleWasDischarged_data() {
        // Each case gives whether the view reports the scan as verified, the code left in the
        // store, and the expected packet cell, remark cell and row colour of row 1.
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("packetCell");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("colour");
        const QString pink = colourName(colours::lightPink());
        const QString green = colourName(colours::green());
        // With nothing scanned, the cell shows "! Not Scanned". An unverified code is shown with a
        // leading "! ". Both cases are marked "not match" in pink.
        QTest::newRow("nothing scanned") << false << ""
                                         << "! Not Scanned"
                                         << "not match" << pink;
        QTest::newRow("other code scanned") << false << "PX9"
                                            << "! PX9"
                                            << "not match" << pink;
        QTest::newRow("verified") << true << "PX9"
                                  << "PX9"
                                  << "" << green;
    }
    void packetCodeRecord_goesToTheRowWhoseSampleWasDischarged() {
        QFETCH(bool, verified);
        QFETCH(QString, scanned);
        QFETCH(QString, packetCell);
        QFETCH(QString, remark);
        QFETCH(QString, colour);
        SteppedEngineRig rig;
        rig.store.idMode = IdMode::PacketCodes;
        rig.planRow("1", "10");
        rig.planRow("1", "10");
        rig.view.verifyOnClose = verified;
        // Rows of this identification mode start without packet IDs.
        rig.state.bIDFlag = false;
        rig.start(CountMode::MultipleBatch);
        // Column 2, the packet-code cells of both rows, is blanked so that only the discharge
        // record can fill it.
        rig.session.setCell(rig.session.findRow(1), 2, "");
        rig.session.setCell(rig.session.findRow(2), 2, "");

        QVERIFY(rig.showCount(6));
        // Row 1 has one packet of 10, so the drop from 6 to 0 closes it and row 2 becomes current,
        // with the "Verify Packet Code !" prompt.
        QVERIFY(rig.showCount(0)); // row 1's only packet: row 2 becomes current
        QVERIFY(rig.waitFor([&] { return rig.currentRow() == 2; }));
        QCOMPARE(rig.view.lastPromptName(), QString("Verify Packet Code !"));
        QVERIFY(rig.polls()); // the poll that saw the close has ended
        rig.store.PacketID = scanned; // what the prompt's scan left in the store

        // The gate opens during row 2's count while row 1's sample waits. bEnvelopFlag shows the
        // record was taken, and it must land on row 1, not on the row being counted.
        QVERIFY(rig.showCount(2));
        QVERIFY(rig.gate(true));
        QVERIFY(rig.waitFor([&] { return rig.state.bEnvelopFlag.load(); }));
        QVERIFY(rig.polls());

        const auto first = rig.row(1);
        QCOMPARE(first.cells[2], packetCell);
        QCOMPARE(first.cells[6], remark);
        QCOMPARE(colourName(first.colour), colour);
        QCOMPARE(rig.row(2).cells[2], QString()); // the row being counted is untouched
        QCOMPARE(rig.currentRow(), 2);            // and current again
    }

    // The gate opened while the first row is counted (valve open, no sample waiting): the mark goes to
    // the current row, there being no earlier row.
    void packetCodeRecord_gateOpenedWhileCountingMarksCurrentRow() {
        SteppedEngineRig rig;
        rig.store.idMode = IdMode::PacketCodes;
        rig.planRow("2", "10");
        // An empty packet ID stands for nothing scanned, giving "! Not Scanned" and "not match" on
        // row 1.
        rig.session.setPacketID("");
        rig.start(CountMode::MultipleBatch);
        QVERIFY(rig.showCount(3));
        QVERIFY(rig.gate(true));
        QVERIFY(rig.waitFor([&] { return rig.row(1).cells[6] == "not match"; }));
        QCOMPARE(rig.row(1).cells[2], QString("! Not Scanned"));
        QCOMPARE(rig.currentRow(), 1);
        // Marking a row does not end the count: row 1 stays current and the counting thread keeps
        // running.
        QVERIFY(rig.engine.running());
    }

    // A next row whose seeds per packet is not a whole number is reported; the counting thread lives on.
    void badRowCells_reportedAndCountingThreadKeepsRunning() {
        SteppedEngineRig rig;
        rig.planRow("1", "10");
        // "ten" cannot be read as a whole number. When row 1's packet closes and row 2 is read,
        // the engine reports it, stops the feeder and ends the count.
        rig.planRow("1", "ten");
        rig.start(CountMode::MultipleBatch);
        QVERIFY(rig.showCount(6));
        QVERIFY(rig.showCount(0));
        QVERIFY(rig.waitFor([&] { return !rig.dialogs->shown().isEmpty(); }));
        QCOMPARE(rig.dialogs->shown(), QStringList{"Row 2: Packet No and No/Packet must be whole numbers !"});
        QVERIFY(rig.waitFor([&] { return rig.state.countEnded.load(); }));
        QVERIFY(rig.view.has("setFeedSpeed(0)"));
        QVERIFY(rig.view.has("setMore(true)"));
        // loopPasses shows the engine loop still turns after the bad row, not just that the thread
        // object exists.
        QVERIFY(rig.loopPasses());
        QVERIFY(rig.engine.running());
        QVERIFY(rig.stop(2000));
    }

    // A row number with no row: nothing is done on a missing current row and the thread lives on.
    void missingNextRow_stopsCountWithoutTouchingRows() {
        SteppedEngineRig rig;
        rig.planRow("1", "10");
        rig.state.iBatchNo = 2;
        // The second plan entry points at row 7, which does not exist. The count ends with no
        // current row (0), and row 1, already finished, stays checked.
        rig.state.planRowNumbers[1] = 7; // no row 7
        rig.start(CountMode::MultipleBatch);
        QVERIFY(rig.showCount(6));
        QVERIFY(rig.showCount(0));
        QVERIFY(rig.waitFor([&] { return rig.state.countEnded.load(); }));
        QCOMPARE(rig.currentRow(), 0);
        QVERIFY(rig.engine.running());
        QVERIFY(rig.row(1).checked);
        QVERIFY(rig.stop(2000));
    }

    // Three plan rows is exactly the source's rows, so the plan is done. Five rows means the plan
    // goes on after this source.
    void noSubstitute_abandonsTheSourcesRemainingRows_data() {
        QTest::addColumn<int>("planRows");
        QTest::newRow("whole plan done") << 3;
        QTest::newRow("plan goes on") << 5;
    }
    void noSubstitute_abandonsTheSourcesRemainingRows() {
        QFETCH(int, planRows);
        SteppedEngineRig rig;
        rig.store.idMode = IdMode::SourceCodes;
        rig.planRow("2", "10");
        rig.planRow("2", "10");
        rig.planRow("2", "10");
        rig.state.fCountMode = CountMode::MultipleBatch;
        rig.state.iBatchNo = planRows;
        rig.state.subBatchNo = 3;
        rig.state.iCurrentNo = 1;
        rig.state.iCountBatch = 0;
        rig.state.packetNoText.set("1");
        rig.state.counterText.set("7");
        // The log is cleared so that its last two entries, checked at the end, come from
        // noSubstitute alone.
        rig.view.clearLog();

        rig.engine.noSubstitute();

        const auto first = rig.row(1);
        // Row 1 is closed with what was counted: 2 packets planned and 1 counted ("2| 1"), 10
        // seeds per packet with the counter at 7 ("10| 7"). Its remainder is "Empty" and it turns
        // purple.
        QCOMPARE(first.cells[3], QString("2| 1"));
        QCOMPARE(first.cells[4], QString("10| 7"));
        QCOMPARE(first.cells[6], QString("inComplete"));
        QCOMPARE(first.cells[8], QString("Empty"));
        QCOMPARE(colourName(first.colour), colourName(colours::purple()));
        QVERIFY(first.checked);
        for (int r : {2, 3}) {
            const auto row = rig.row(r);
            QVERIFY(row.checked);
            QCOMPARE(row.cells[6], QString("Abandon count"));
            QCOMPARE(row.cells[7], QString("No subsitute"));
        }
        QCOMPARE(rig.store.Inventory, QString("Empty"));
        QCOMPARE(rig.store.myInventory.value("S1").strRemainder, QString("Empty"));
        QCOMPARE(rig.state.iCurrentNo.load(), 2);
        QVERIFY(rig.state.countEnded);
        // With the whole plan done, the batch counters go to 0 and setlblIDVH(true) is logged.
        // Otherwise the label asks for the next source code, iBatchNo stays, and iCountBatch goes
        // from 0 to 3, with subBatchNo set to 3 here.
        if (planRows == 3) {
            QVERIFY(rig.view.has("setlblIDVH(true)"));
            QCOMPARE(rig.state.iBatchNo.load(), 0);
            QCOMPARE(rig.state.iCountBatch.load(), 0);
        } else {
            QVERIFY(rig.view.has("setIDLabel(Source Code:)"));
            QCOMPARE(rig.state.iCountBatch.load(), 3);
            QCOMPARE(rig.state.iBatchNo.load(), planRows);
        }
        const QStringList log = rig.view.log();
        QCOMPARE(log.mid(log.size() - 2), QStringList({"setDone(false)", "setDump(true)"}));
    }

    // "Done" without substitute in the batch modes, where iCurrentNo is the position of the row being
    // counted: that row is closed as incomplete, a row finished before it keeps its result, and only the
    // rows after it are abandoned.
    void noSubstitute_keepsCountedRowsInBatchModes_data() {
        // mode is the count mode's character ('1' single batch, '2' multiple batch). rows is the
        // plan size, and counting is the 1-based row being counted.
        QTest::addColumn<char>("mode");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("counting"); // row number being counted
        QTest::newRow("single batch") << '1' << 1 << 1;
        QTest::newRow("multiple batch, second row") << '2' << 3 << 2;
    }
    void noSubstitute_keepsCountedRowsInBatchModes() {
        QFETCH(char, mode);
        QFETCH(int, rows);
        QFETCH(int, counting);
        SteppedEngineRig rig;
        rig.store.idMode = IdMode::SourceCodes;
        for (int r = 1; r <= rows; ++r)
            rig.planRow("2", "10");
        // Rows before the counted one are made to look finished (green and checked) so the test
        // can check they keep their result.
        for (int r = 1; r < counting; ++r) { // finished earlier
            rig.session.makeCurrent(r);
            rig.session.setRowColour(colours::green());
            rig.session.setRowChecked(true);
        }
        makeRowCurrent(rig.session, rig.store, rig.engine, counting);
        rig.state.fCountMode = countModeFromChar(mode).value();
        // iCurrentNo is the zero-based position of the counted row, so row 2 is position 1.
        rig.state.iCurrentNo = counting - 1;
        rig.state.packetNoText.set("1");
        rig.state.counterText.set("4");

        rig.engine.noSubstitute();

        // Earlier rows keep empty remark and reason cells and their green colour. Only rows after
        // the counted one get "Abandon count" and "No subsitute".
        for (int r = 1; r < counting; ++r) {
            const auto row = rig.row(r);
            QCOMPARE(row.cells[6], QString());
            QCOMPARE(row.cells[7], QString());
            QCOMPARE(colourName(row.colour), colourName(colours::green()));
        }
        const auto counted = rig.row(counting);
        QVERIFY(counted.checked);
        QCOMPARE(counted.cells[3], QString("2| 1"));
        QCOMPARE(counted.cells[6], QString("inComplete"));
        QCOMPARE(counted.cells[7], QString());
        QCOMPARE(colourName(counted.colour), colourName(colours::purple()));
        for (int r = counting + 1; r <= rows; ++r) {
            const auto row = rig.row(r);
            QVERIFY(row.checked);
            QCOMPARE(row.cells[6], QString("Abandon count"));
            QCOMPARE(row.cells[7], QString("No subsitute"));
        }
        QCOMPARE(rig.store.myInventory.value("S1").strRemainder, QString("Empty"));
    }

    // Each case gives packet size N, sensitivity and the high speed, then the expected high speed.
    // N=25 is capped and N=26 is not. The expected caps are five times the sensitivity: S6 gives
    // 30, S4 gives 20, S2 gives 10. A speed already at the cap stays, and a sensitivity that is
    // not a number leaves 31.
    void adjustSpeed_capsHighSpeedForSmallPackets_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("sensitivity");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("result");
        QTest::newRow("N=26 unchanged") << 26 << "6"
                                        << "31"
                                        << "31";
        QTest::newRow("N=25 S6 31 -> 30") << 25 << "6"
                                          << "31"
                                          << "30";
        QTest::newRow("N=25 S4 21 -> 20") << 25 << "4"
                                          << "21"
                                          << "20";
        QTest::newRow("N=25 S2 11 -> 10") << 25 << "2"
                                          << "11"
                                          << "10";
        QTest::newRow("N=25 S2 10 stays") << 25 << "2"
                                          << "10"
                                          << "10";
        QTest::newRow("sensitivity not a number") << 25 << ""
                                                  << "31"
                                                  << "31";
    }
    // Builds the engine from its parts without a rig, because only the speed settings in the store
    // are read and written. The low speed of 5 must come out unchanged.
    void adjustSpeed_capsHighSpeedForSmallPackets() {
        QFETCH(int, n);
        QFETCH(QString, sensitivity);
        QFETCH(QString, high);
        QFETCH(QString, result);
        TempStation station;
        CounterCard card; // never opened: adjustSpeed does not talk to the card
        SettingsStore store;
        CountState state;
        RecordingView view(state, nullptr, &store);
        CountSession session(state);
        CountingEngine engine(card, store, state, view, view, session);
        store.setSensi(sensitivity);
        store.setfeedSpeed_h(high);
        store.setfeedSpeed_l("5");
        state.seedsPerPacket = n;
        engine.adjustSpeed();
        QCOMPARE(store.feedSpeed_h(), result);
        QCOMPARE(store.feedSpeed_l(), QString("5"));
    }
};

// QTEST_MAIN supplies main() for the slots, including the data-driven ones. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(EngineListTest)
#include "tst_enginelist.moc"
