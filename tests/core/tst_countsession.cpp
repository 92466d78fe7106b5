#include "core/CountSession.h"
#include "core/CountState.h"
#include "core/CountingRules.h"
#include "platform/UiCall.h"
#include "platform/Worker.h"
#include "store/RowLayout.h"

#include <QtTest>
#include <atomic>

// The count session on its own: rows found by number, the row switch, the named columns of each
// layout, the entry and current rows, and use from two threads at once.
class CountSessionTest : public QObject {
    Q_OBJECT

    // Batch rows 1..n; packets and seeds per packet hold small numbers that look like row numbers.
    static void addBatchRows(CountSession& s, int n) {
        for (int i = 1; i <= n; ++i)
            s.addRow(i, {"SRC", "P" + QString::number(i), QString::number(i), QString::number(13 - i), "", "", "",
                         ""});
    }

private slots:
    void findRow_matchesCellZeroExactly() {
        CountState state;
        CountSession s(state);
        addBatchRows(s, 12);
        for (int n : {1, 2, 10, 12}) {
            QCOMPARE(s.number(s.findRow(n)), n);
            QCOMPARE(s.cell(s.findRow(n), rowlayout::batch().packetId), "P" + QString::number(n));
        }
        QCOMPARE(s.findRow(13), CountSession::kNoRow);
        QCOMPARE(s.findRow(0), CountSession::kNoRow);
    }

    // Each layout's titles name the fields where the layout says they are.
    void columns_nameTheirFieldsPerLayout_data() {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("totalize") << int(rowlayout::Layout::Totalize)
                                  << QStringList{"No", "SourceID", "Seed", "Location", "Count", "Remarks"};
        QTest::newRow("batch") << int(rowlayout::Layout::Batch)
                               << QStringList{"No",       "SourceID", "PacketID",     "Packet No", "No/Packet",
                                              "Location", "Remarks",  "SubstituteID", "Remainder"};
        QTest::newRow("remote totalize") << int(rowlayout::Layout::RemoteTotalize)
                                         << QStringList{"No", "SourceID", "Seed", "Count", "Remarks"};
        QTest::newRow("remote batch") << int(rowlayout::Layout::RemoteBatch)
                                      << QStringList{"No", "SourceID", "Packet No", "No/Packet", "Remainder",
                                                     "Remarks"};
    }
    void columns_nameTheirFieldsPerLayout() {
        QFETCH(int, layout);
        QFETCH(QStringList, titles);
        const rowlayout::Columns& c = rowlayout::columns(rowlayout::Layout(layout));
        QCOMPARE(c.titles, titles);
        const std::pair<int, const char*> fields[] = {
            {c.number, "No"},           {c.sourceId, "SourceID"},        {c.seed, "Seed"},
            {c.packetId, "PacketID"},   {c.packetNo, "Packet No"},       {c.noPerPacket, "No/Packet"},
            {c.location, "Location"},   {c.count, "Count"},              {c.remarks, "Remarks"},
            {c.substituteId, "SubstituteID"}, {c.remainder, "Remainder"}};
        int present = 0;
        for (const auto& [index, title] : fields) {
            if (index < 0) {
                QVERIFY2(!titles.contains(title), title);
                continue;
            }
            QCOMPARE(titles.value(index), QString(title));
            ++present;
        }
        QCOMPARE(present, titles.size());
    }

    void layoutOf_countModes() {
        using rowlayout::Layout;
        const std::pair<char, Layout> table[] = {{'0', Layout::Totalize},       {'1', Layout::Batch},
                                                 {'2', Layout::Batch},          {'3', Layout::Batch},
                                                 {'4', Layout::None},           {'5', Layout::RemoteTotalize},
                                                 {'6', Layout::RemoteBatch},    {'7', Layout::RemoteBatch},
                                                 {'8', Layout::None}};
        for (const auto& [mode, layout] : table)
            QVERIFY2(rowlayout::layoutOf(mode) == layout, QByteArray(1, mode).constData());
    }

    // A row switch makes the row current and loads its plan from the cells of the mode's layout, or
    // leaves the plan as it was.
    void switchTo_loadsThePlanOfTheLayout_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<QStringList>("cells"); // row 2's cells after its number
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("packets");
        QTest::addColumn<int>("seeds");
        const QStringList batch{"SRC", "P2", "4", "25", "", "", "", ""};
        QTest::newRow("batch") << '2' << batch << true << true << 4 << 25;
        QTest::newRow("prepared") << '3' << batch << true << true << 4 << 25;
        QTest::newRow("remote batch") << '7' << QStringList{"B02", "6", "30", "", ""} << true << true << 6 << 30;
        QTest::newRow("remote totalize has no plan")
            << '5' << QStringList{"T001", "crop", "", "Totalize"} << true << false << 1 << 9;
        QTest::newRow("seeds not a whole number")
            << '2' << QStringList{"SRC", "P2", "4", "twelve", "", "", "", ""} << true << false << 1 << 9;
        QTest::newRow("packets empty") << '1' << QStringList{"SRC", "P2", "", "25", "", "", "", ""} << true << false
                                       << 1 << 9;
    }
    void switchTo_loadsThePlanOfTheLayout() {
        QFETCH(char, mode);
        QFETCH(QStringList, cells);
        QFETCH(bool, found);
        QFETCH(bool, loaded);
        QFETCH(int, packets);
        QFETCH(int, seeds);
        CountState state;
        state.fCountMode = countModeFromChar(mode).value();
        state.rowPackets = 1; // the plan of the row counted before
        state.seedsPerPacket = 9;
        CountSession s(state);
        s.addRow(1, {"SRC", "P1", "1", "9"});
        s.addRow(2, cells);
        s.makeCurrent(1);

        const CountSession::RowPlan plan = s.switchTo(2);
        QCOMPARE(plan.found, found);
        QCOMPARE(plan.loaded, loaded);
        QCOMPARE(plan.number, QString("2"));
        QCOMPARE(s.currentRowNumber(), 2);
        QCOMPARE(state.rowPackets.load(), packets);
        QCOMPARE(state.seedsPerPacket.load(), seeds);
        // The screen is asked to bring a loaded row (and a remote totalize row) into view.
        QCOMPARE(s.takeSnapshot().scrollTo != CountSession::kNoRow, loaded || mode == '5');
    }

    void switchTo_missingRowLeavesNoCurrentRowAndThePlan() {
        CountState state;
        state.fCountMode = CountMode::MultipleBatch;
        CountSession s(state);
        addBatchRows(s, 3);
        QVERIFY(s.switchTo(2).loaded);
        const int seeds = state.seedsPerPacket;
        const CountSession::RowPlan plan = s.switchTo(30);
        QVERIFY(!plan.found && !plan.loaded);
        QVERIFY(!s.hasCurrentRow());
        QCOMPARE(state.seedsPerPacket.load(), seeds);
        // Without a current row the current-row setters change nothing.
        s.setRemark("x");
        s.setPacketID("x");
        s.setPacketNoCell("x");
        s.setRemainder("x");
        s.setRowChecked(true);
        s.setRowColour(colours::purple());
        for (const ResultRow& r : s.rows()) {
            QVERIFY(!r.checked);
            QVERIFY(!r.cells.contains("x"));
        }
    }

    // The current-row setters write the cells of the mode; the remainder goes by the mode before the
    // dump that measured it.
    void currentRowSetters_writeTheCellsOfTheMode_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<char>("oldMode");
        QTest::addColumn<int>("packCell");
        QTest::addColumn<int>("remarkCell");
        QTest::addColumn<int>("remainderCell");
        QTest::newRow("batch") << '2' << '2' << 3 << 6 << 8;
        QTest::newRow("dump after prepared") << '4' << '3' << 3 << 6 << 8;
        QTest::newRow("remote totalize") << '5' << '5' << 3 << 6 << 3;
        QTest::newRow("remote batch") << '6' << '7' << 2 << 5 << 4;
        QTest::newRow("totalize appends the remainder") << '0' << '0' << 3 << 6 << 9;
    }
    void currentRowSetters_writeTheCellsOfTheMode() {
        QFETCH(char, mode);
        QFETCH(char, oldMode);
        QFETCH(int, packCell);
        QFETCH(int, remarkCell);
        QFETCH(int, remainderCell);
        CountState state;
        CountSession s(state);
        addBatchRows(s, 2);
        s.makeCurrent(1);
        state.fCountMode = countModeFromChar(mode).value();
        state.oldfCountMode = countModeFromChar(oldMode).value();
        // Some share a cell in some modes: each is checked right after it wrote.
        auto first = [&] { return s.rows().at(0); };
        s.setPacketNoCell("5| 2");
        QCOMPARE(first().cell(packCell), QString("5| 2"));
        s.setRemark("inComplete");
        QCOMPARE(first().cell(remarkCell), QString("inComplete"));
        s.setPacketID("PID");
        QCOMPARE(first().cell(2), QString("PID"));
        s.setRemainder("Empty");
        QCOMPARE(first().cell(remainderCell), QString("Empty"));
        s.setRowChecked(true);
        s.setRowColour(colours::green());
        QVERIFY(first().checked);
        QCOMPARE(first().colour, colours::green());
        const ResultRow other = s.rows().at(1);
        QVERIFY(!other.checked);
        QCOMPARE(other.cells, QStringList({"2", "SRC", "P2", "2", "11", "", "", "", ""}));
    }

    void newRow_repeatsTheCurrentRowsPacketWithTheGivenPlan() {
        CountState state;
        state.fCountMode = CountMode::MultipleBatch;
        CountSession s(state);
        addBatchRows(s, 9);
        state.rowCount = 9;
        s.makeCurrent(9);
        QCOMPARE(s.appendRow("0", "4", "25"), QString("B010"));
        QCOMPARE(s.rows().at(9).cells, QStringList({"10", "B010", "P9", "4", "25", "", "", "", ""}));
        QCOMPARE(s.colour(s.findRow(10)), colours::red());
        QCOMPARE(s.currentRowNumber(), 10);
        QCOMPARE(state.oldfCountMode.load(), CountMode::MultipleBatch);
        QCOMPARE(state.rowCount.load(), 9); // the caller counts the row

        state.rowCount = 10;
        QCOMPARE(s.appendRow("1", "4", "25"), QString("B011"));
        QCOMPARE(s.rows().at(10).cells, QStringList({"11", "B011", "", "", "", "", "", "", ""}));
    }

    // Removing a row forgets it as entry or current row and leaves the other one alone.
    void removeRow_forgetsOnlyTheRemovedRow_data() {
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("entryAfter");
        QTest::addColumn<int>("currentAfter");
        QTest::newRow("the entry row") << 3 << 0 << 2;
        QTest::newRow("the current row") << 2 << 3 << 0;
        QTest::newRow("another row") << 1 << 3 << 2;
    }
    void removeRow_forgetsOnlyTheRemovedRow() {
        QFETCH(int, removed);
        QFETCH(int, entryAfter);
        QFETCH(int, currentAfter);
        CountState state;
        CountSession s(state);
        addBatchRows(s, 3);
        s.setEntryRow(s.findRow(3));
        s.makeCurrent(2);
        const CountSession::RowId gone = s.findRow(removed);
        s.removeRow(gone);
        QCOMPARE(s.rowCount(), 2);
        QCOMPARE(s.number(s.entryRow()), entryAfter);
        QCOMPARE(s.currentRowNumber(), currentAfter);
        // The identity is not given to another row: writes through it change nothing.
        s.addRow(4, {"NEW"});
        s.setCell(gone, 1, "stale");
        for (const ResultRow& r : s.rows())
            QVERIFY(r.cell(1) != "stale");
        s.clear();
        QCOMPARE(s.rowCount(), 0);
        QCOMPARE(s.entryRow(), CountSession::kNoRow);
        QVERIFY(!s.hasCurrentRow());
    }

    // The counting thread switches rows and writes cells while the interface thread adds rows, reads
    // copies and sets check marks: every copy is whole (no row half written) and nothing is lost.
    void twoThreads_useTheSessionAtOnce() {
        CountState state;
        state.fCountMode = CountMode::MultipleBatch;
        CountSession s(state);
        constexpr int kRows = 60;
        addBatchRows(s, kRows);
        std::atomic<int> changesSeen{0};
        // Direct: the signal runs on whichever thread changed the session.
        connect(&s, &CountSession::changed, &s, [&] { ++changesSeen; }, Qt::DirectConnection);

        constexpr int kSwitches = 2000;
        std::atomic<bool> torn{false};
        std::atomic<int> switches{0};
        Worker engine;
        engine.start("Send Thread", [&] {
            for (int round = 0; round < kSwitches && !torn; ++round) {
                const int n = round % kRows + 1;
                if (!s.switchTo(n).loaded)
                    continue;
                // packets and seeds of row n always add up to 13: a torn plan would not.
                if (state.rowPackets + state.seedsPerPacket != 13)
                    torn = true;
                s.setRemark("row " + QString::number(n));
                s.setRowColour(colours::red());
                ++switches;
            }
        });
        constexpr int kAdded = 300;
        int added = 0;
        bool whole = true;
        while (added < kAdded && whole) {
            s.addRow(kRows + 1 + added++, {"OTHER"});
            s.setChecked(s.findRow(added % kRows + 1), true);
            for (const ResultRow& r : s.rows()) {
                const int n = r.cell(0).toInt();
                // A written remark always names its own row.
                if (n <= kRows && !r.cell(6).isEmpty() && r.cell(6) != "row " + r.cell(0))
                    whole = false;
            }
        }
        QVERIFY(engine.join(60000));
        QVERIFY(whole);
        QVERIFY(!torn);
        QCOMPARE(switches.load(), kSwitches);
        QCOMPARE(s.rowCount(), kRows + added);
        QVERIFY(changesSeen > switches);
    }
};

QTEST_GUILESS_MAIN(CountSessionTest)
#include "tst_countsession.moc"
