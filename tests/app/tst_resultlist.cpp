/*
 * Tests the counting screen's result list and the row-plan logic around it. Each test gets a fresh
 * StationWindow from a FormSandbox, and the sandbox collects every message shown to the operator.
 * Rows are written through CountSession. The tests then check that ResultTableModel, its QTreeView
 * and the accessibility interface show the same cells, colours and check marks. Some changes come
 * from a "Send Thread" worker, and for those the tests check that model signals are still emitted
 * on the application thread. The PlanRows tests cover row lookup, appended rows, sub-batch and
 * pre-arranged plans, packet search, the cell each setter writes in each count mode, and the
 * widgets laid out for each mode.
 */
#include "FormSandbox.h"
#include "app/StationWindow.h"
#include "app/PlanRows.h"
#include "app/ResultList.h"
#include "core/ResultTableModel.h"
#include "platform/UiCall.h"
#include "platform/Worker.h"
#include "store/RowLayout.h"
#include "store/SettingsStore.h"

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

// The batch plan and result list of the counting screen.
class ResultListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FormSandbox> box;
    // The window under test. It is rebuilt in init, so no rows, state or messages carry over
    // between tests.
    std::unique_ptr<StationWindow> form;

    // Rows 1..n of a batch count; packets and seeds cells hold small numbers that look like row numbers.
    void addBatchRows(int n, const QString& source = "SRC") {
        // Numbers continue from state().rowCount, so addBatchRows(2, "A") then addBatchRows(3,
        // "B") gives rows 1..2 of A and 3..5 of B. Row i has packet ID "P<i>", packets i and seeds
        // 13 - i: with 12 rows, row 1 is 1/12, row 2 is 2/11 and row 11 is 11/2.
        for (int i = 1; i <= n; ++i) {
            form->session().addRow(form->state().rowCount + 1,
                                   {source, "P" + QString::number(i), QString::number(i), QString::number(13 - i),
                                    "", "", "", ""});
            // The helper advances the state's row count itself, so later calls and the plan code
            // see the rows it added.
            ++form->state().rowCount;
        }
    }
    CountSession& session() { return form->session(); }
    // Finds a row by the number in its cell 0.
    CountSession::RowId row(int number) { return session().findRow(number); }
    // Column c of the row numbered number. Column 1 is the source, 2 the packet ID, 3 the packets
    // and 4 the seeds per packet.
    QString cell(int number, int c) { return session().cell(row(number), c); }

private slots:
    // Messages are cleared after the form is built, so each test sees only the message boxes its
    // own steps raised.
    void init() {
        box = std::make_unique<FormSandbox>();
        form = box->makeForm();
        box->clearMessages();
    }
    // The form is released before the sandbox that built it.
    void cleanup() {
        form.reset();
        box.reset();
    }

    // The row colours are what the operator reads the plan by: they must reach the screen, not only
    // the item's data.
    void rowColour_isDrawn_data() {
        // One data row for each of the five row colours the list uses.
        QTest::addColumn<QColor>("colour");
        QTest::newRow("being counted") << ResultList::red();
        QTest::newRow("planned") << ResultList::blueViolet();
        QTest::newRow("finished") << ResultList::green();
        QTest::newRow("packet code not matched") << ResultList::lightPink();
        QTest::newRow("incomplete") << ResultList::purple();
    }
    // Uses a bare ResultList on a plain host widget, with no station window. The colour is checked
    // twice: in the model's BackgroundRole, then as a pixel grabbed from the viewport.
    void rowColour_isDrawn() {
        QFETCH(QColor, colour);
        CountState state;
        CountSession rows(state);
        QWidget host;
        ResultList list(rows, &host);
        // Seven titles, so column 6 is a visible section. Its cell holds cells[5], which is "", so
        // only the background is painted there.
        list.setColumns({"No", "Source", "Packet", "Packets", "No/Packet", "Location", "Remarks"});
        const CountSession::RowId counted = rows.addRow(1, {"SRC", "P1", "3", "10", "", "", "", ""});
        rows.addRow(2, {"SRC", "P2", "3", "10", "", "", "", ""});
        rows.setColour(counted, colour);
        const QModelIndex cell6 = list.model().index(0, 6);
        QCOMPARE(cell6.data(Qt::BackgroundRole).value<QBrush>().color(), colour);

        QTreeView* tree = list.widget();
        tree->resize(900, 300);
        host.resize(900, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QRect rowRect = tree->visualRect(list.model().index(0, 0));
        QVERIFY(rowRect.isValid());
        // For example: 40 pixels into section 6, at the vertical centre of row 0.
        const QPoint p(tree->header()->sectionViewportPosition(6) + 40, rowRect.center().y());
        const QImage shot = tree->viewport()->grab().toImage();
        QCOMPARE(QColor(shot.pixel(p)), colour); // an empty cell: only the background there
    }

    // The list on screen shows the session's rows: texts, check marks and titles, also to an
    // accessibility client; the operator's check mark by hand goes back to the session.
    void view_showsTheSessionsRows() {
        // Packet codes in multiple-batch mode give the batch columns. These titles put "PacketID"
        // at header 2, which is checked below.
        form->cpData().idMode = IdMode::PacketCodes;
        form->state().fCountMode = CountMode::MultipleBatch;
        form->hideStartButtons();
        form->layOutCountingScreen();
        addBatchRows(2);
        session().setChecked(row(1), true);
        ResultTableModel& model = form->list().model();
        QCOMPARE(model.rowCount(), 2);
        // Every one of the kColumns columns of both rows must show exactly the session's cell
        // text.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < ResultList::kColumns; ++c)
                QCOMPARE(model.index(r, c).data().toString(), cell(r + 1, c));
        QCOMPARE(model.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("PacketID"));

        // Reads the same list through the accessibility interface, as a screen reader would.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form->list().widget());
        QVERIFY(list && list->tableInterface());
        // The view lays its rows out when events are served.
        QVERIFY(ui::waitUntil([&] { return list->tableInterface()->cellAt(1, 2) != nullptr; }, 5000));
        QAccessibleInterface* packet = list->tableInterface()->cellAt(1, 2);
        QCOMPARE(packet->text(QAccessible::Name), QString("P2"));
        QVERIFY(list->tableInterface()->cellAt(0, 0)->state().checked);

        // Only column 0 takes a check mark, and packet cells are not editable. A check made
        // through the model must be stored in the session and read back from it.
        QVERIFY(model.flags(model.index(1, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(1, 2)) & Qt::ItemIsEditable)); // only the first cell
        QVERIFY(model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(session().isChecked(row(2)));
        QCOMPARE(model.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    // Rows changed by the counting thread reach the list, whose model signals only on the interface
    // thread.
    void countingThreadChanges_reachTheListOnTheInterfaceThread() {
        // The worker thread switches to row 2, colours it red and appends a row. DirectConnection
        // runs the note lambda on whichever thread emits, so signalledOn records the emitting
        // threads.
        form->state().fCountMode = CountMode::MultipleBatch;
        addBatchRows(3);
        form->state().rowCount = 3;
        ResultTableModel& model = form->list().model();
        QList<QThread*> signalledOn;
        auto note = [&] { signalledOn << QThread::currentThread(); };
        connect(&model, &QAbstractItemModel::dataChanged, this, note, Qt::DirectConnection);
        connect(&model, &QAbstractItemModel::rowsInserted, this, note, Qt::DirectConnection);
        // The worker is joined with a 10 second limit. The list is then polled because its updates
        // arrive later through the event loop.
        Worker engine;
        engine.start("Send Thread", [&] {
            session().switchTo(2);
            session().setRowColour(ResultList::red());
            session().appendRow("0", "1", "5");
        });
        QVERIFY(engine.join(10000));
        // Three rows plus the appended one.
        QVERIFY(ui::waitUntil([&] { return model.rowCount() == 4; }, 5000));
        QVERIFY(ui::waitUntil(
            [&] { return model.index(1, 6).data(Qt::BackgroundRole).value<QBrush>().color() == ResultList::red(); },
            5000));
        // The appended row (index 3) repeats row 2's packet ID, because row 2 was current when it
        // was added.
        QCOMPARE(model.index(3, 2).data().toString(), QString("P2"));
        QVERIFY(!signalledOn.isEmpty());
        // Every dataChanged and rowsInserted must have been emitted on the application thread.
        for (QThread* t : signalledOn)
            QCOMPARE(t, qApp->thread());
    }

    // A row switch brings the row into view.
    void rowSwitch_scrollsTheRowIntoView() {
        // Lays 200 rows into a view 200 pixels high, so row 150 (model index 149) starts outside
        // the viewport. After switchTo(150) the test waits until that row's rectangle lies fully
        // inside it.
        CountState state;
        state.fCountMode = CountMode::MultipleBatch;
        CountSession rows(state);
        QWidget host;
        ResultList list(rows, &host);
        list.setColumns(rowlayout::batch().titles);
        for (int i = 1; i <= 200; ++i)
            rows.addRow(i, {"SRC", "P", "1", "5"});
        QTreeView* tree = list.widget();
        tree->resize(600, 200);
        host.resize(600, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QModelIndex target = list.model().index(149, 0);
        QVERIFY(!tree->viewport()->rect().intersects(tree->visualRect(target)));
        QVERIFY(rows.switchTo(150).loaded);
        QVERIFY(ui::waitUntil([&] { return tree->viewport()->rect().contains(tree->visualRect(target)); }, 5000));
    }

    // The packets and seeds cells hold numbers that are also row numbers. Row 2's seeds cell is
    // "11", and row 12's seeds cell is "1". Landing on row 11 for makeCurrent(11), and on row 1
    // for selectRow(1), shows the lookup matched cell 0 and not any cell with that text.
    void lookup_matchesCellZeroExactly() {
        form->state().fCountMode = CountMode::MultipleBatch;
        addBatchRows(12);
        form->rows().selectRow(1);
        QCOMPARE(form->session().currentRowNumber(), 1);
        // Selecting row 1 loads its plan: 1 packet of 12 seeds.
        QCOMPARE(form->state().rowPackets.load(), 1);
        QCOMPARE(form->state().seedsPerPacket.load(), 12);
        QCOMPARE(form->cpData().NoperPacket, QString("12"));
        form->rows().selectRow(2);
        QCOMPARE(form->session().currentRowNumber(), 2);
        form->session().makeCurrent(11);
        QCOMPARE(form->session().currentRowNumber(), 11);
        form->session().makeCurrent(10);
        QCOMPARE(form->session().currentRowNumber(), 10);
        // A successful lookup shows no message.
        QVERIFY(box->messages().isEmpty());
    }

    // After row 2 is armed, selecting the missing row 30 shows one message and leaves no current
    // row. The armed seeds count (11, from row 2) stays as it was.
    void missingRow_isReportedAndLaterCellWritesDoNothing() {
        form->state().fCountMode = CountMode::SingleBatch;
        addBatchRows(3);
        form->rows().selectRow(2);
        const int armedSeeds = form->state().seedsPerPacket;
        form->rows().selectRow(30);
        QCOMPARE(box->messages(), QList<QStringList>({{" Item does not Find!"}}));
        QVERIFY(!form->session().hasCurrentRow());
        QCOMPARE(form->state().seedsPerPacket.load(), armedSeeds);
        // With no current row, each of these setters must leave every cell and check mark of rows
        // 1..3 untouched.
        form->session().setRemark("x");
        form->session().setPacketID("x");
        form->session().setPacketNoCell("x");
        form->session().setRemainder("x");
        form->session().setRowChecked(true);
        form->session().setRowColour(ResultList::purple());
        // Columns 2..8 cover every cell a setter could have written.
        for (int r = 1; r <= 3; ++r) {
            QVERIFY(!session().isChecked(row(r)));
            for (int c = 2; c <= 8; ++c)
                QVERIFY(cell(r, c) != "x");
        }
    }

    // A row whose cells are not whole numbers is not loaded. Made current by the engine (from the
    // counting thread) the engine tells the operator itself, so the list says nothing; made current by a
    // set-up, the list tells once.
    void notWholeNumber_isNotLoaded_andReportedOnce() {
        // Row 2's seeds cell is made "twelve" while row 1 (12 seeds) is loaded.
        form->state().fCountMode = CountMode::MultipleBatch;
        addBatchRows(2);
        form->rows().selectRow(1);
        session().setCell(row(2), 4, "twelve");
        // Set inside the worker after selectRow returns, so the test knows the call came back on
        // that thread before the join.
        std::atomic<bool> returned{false};
        Worker engine;
        engine.start("Send Thread", [&] {
            form->rows().selectRow(2);
            returned = true;
        });
        QVERIFY(engine.join(10000));
        QVERIFY(returned);
        QCOMPARE(box->messages().size(), 0);
        // Row 2 becomes current, but its plan is not loaded.
        QCOMPARE(form->state().seedsPerPacket.load(), 12); // still row 1's plan
        QCOMPARE(form->session().currentRowNumber(), 2);

        // The same row started from the interface thread is reported once. The message names the
        // bad cell text, and the loaded plan is still row 1's.
        form->rows().startRow(2);
        QCOMPARE(box->messages().size(), 1);
        QVERIFY(box->messages()[0][0].contains("twelve"));
        QCOMPARE(form->state().seedsPerPacket.load(), 12);
    }

    // Row 9 is current, and its packet and seed counts are overridden in the settings before the
    // row is appended.
    void newRow_batchModeNumbersTheSourceAfterTheRow() {
        form->state().fCountMode = CountMode::MultipleBatch;
        addBatchRows(9);
        form->rows().selectRow(9);
        form->cpData().PacketNo = "4";
        form->cpData().NoperPacket = "25";
        form->rows().appendRow("0"); // overfill recovery: repeats the current row's plan
        // In batch mode the new row's source is "B" followed by the row number in three digits:
        // row 10 gives "B010", and row 11 gives "B011". The settings' SourceID follows it.
        QCOMPARE(cell(10, 1), QString("B010"));
        QCOMPARE(form->cpData().SourceID, QString("B010"));
        QCOMPARE(cell(10, 2), QString("P9"));
        QCOMPARE(cell(10, 3), QString("4"));
        QCOMPARE(cell(10, 4), QString("25"));
        // The appended row is red and becomes current.
        QCOMPARE(session().colour(row(10)), ResultList::red());
        QCOMPARE(form->session().currentRowNumber(), 10);
        QCOMPARE(form->state().oldfCountMode.load(), CountMode::MultipleBatch);
        QCOMPARE(form->state().rowCount.load(), 9); // the caller counts the row

        form->state().rowCount = 10;
        // With "1" the new row gets an empty packet ID and does not copy P9 as "0" did.
        form->rows().appendRow("1");
        QCOMPARE(cell(11, 1), QString("B011"));
        QCOMPARE(cell(11, 2), QString());
    }

    // With source codes, the plan for source B takes only its unchecked rows. Row 4 is checked, so
    // 2 rows, 3 and 5, go into planRowNumbers, and the first is coloured blue-violet.
    void subBatch_skipsFinishedRowsAndOtherSources() {
        form->cpData().idMode = IdMode::SourceCodes;
        form->state().fCountMode = CountMode::MultipleBatch;
        addBatchRows(2, "A");
        addBatchRows(3, "B");
        form->state().iBatchNo = 5;
        session().setChecked(row(4), true);
        QCOMPARE(form->rows().sourceRows("B"), 2);
        QCOMPARE(form->state().planRowNumbers[0].load(), 3);
        QCOMPARE(form->state().planRowNumbers[1].load(), 5);
        QCOMPARE(session().colour(row(3)), ResultList::blueViolet());
        // Building a plan resets the current plan position to 0.
        QCOMPARE(form->state().iCurrentNo.load(), 0);
        for (int r : {3, 4, 5})
            session().setChecked(row(r), true);
        // Once every B row is checked, no rows are left to plan.
        QCOMPARE(form->rows().sourceRows("B"), 0);
        QCOMPARE(form->rows().sourceRows("b"), 0);
    }

    // Without codes the source text is not used. With 6 rows and iBatchNo 3, the plan is the last
    // three rows, 4..6.
    void subBatch_withoutCodesTakesTheLastRows() {
        form->cpData().idMode = IdMode::NoCodes;
        form->state().fCountMode = CountMode::MultipleBatch;
        addBatchRows(6);
        form->state().iBatchNo = 3;
        QCOMPARE(form->rows().sourceRows("ignored"), 3);
        QCOMPARE(form->state().planRowNumbers[0].load(), 4);
        QCOMPARE(form->state().planRowNumbers[2].load(), 6);
    }

    // Four existing rows and an entry row 5 for the scanned source. Settings ask for 3 batches of
    // 2 packets with 50 seeds each.
    void preArrange_buildsTheSourcesRowsFromTheSettings() {
        form->state().fCountMode = CountMode::MultipleBatch;
        addBatchRows(4, "OLD");
        SettingsStore& cp = form->cpData();
        cp.iBacNo = 3;
        cp.iPacNo = 2;
        cp.iNoPac = 50;
        cp.SourceID = "SRC9";
        // Added straight to the session, so state().rowCount stays at 4 until arrangePlan counts
        // it.
        session().setEntryRow(session().addRow(5, {"SRC9"})); // the entry row of the scanned source
        QVERIFY(form->rows().arrangePlan(CountMode::MultipleBatch));
        // The entry row becomes the first plan row and two rows are added: 4 + 3 = 7 rows,
        // numbered 5, 6 and 7, and the session also holds 7.
        QCOMPARE(form->state().rowCount.load(), 7);
        QCOMPARE(form->state().iBatchNo.load(), 3);
        QCOMPARE(form->state().subBatchNo.load(), 3);
        for (int k = 0; k < 3; ++k) {
            const int r = 5 + k;
            QCOMPARE(form->state().planRowNumbers[size_t(k)].load(), r);
            QCOMPARE(cell(r, 1), QString("SRC9"));
            QCOMPARE(cell(r, 2), QString());
            QCOMPARE(cell(r, 3), QString("2"));
            QCOMPARE(cell(r, 4), QString("50"));
            QCOMPARE(session().colour(row(r)), ResultList::blueViolet());
        }
        // The settings' packet strings are set from the numbers that arranged the plan.
        QCOMPARE(cp.PacketNo, QString("2"));
        QCOMPARE(cp.NoperPacket, QString("50"));
        QCOMPARE(session().rowCount(), 7);
    }

    // With zero batches, the entry row still becomes plan row 1 and is counted.
    void preArrange_withoutBatchesStillCountsTheEntryRow() {
        form->state().fCountMode = CountMode::SingleBatch;
        form->cpData().iBacNo = 0;
        session().setEntryRow(session().addRow(1, {"S"}));
        QVERIFY(form->rows().arrangePlan(CountMode::SingleBatch));
        QCOMPARE(form->state().rowCount.load(), 1);
        QCOMPARE(form->state().planRowNumbers[0].load(), 1);
    }

    // A plan one row over kMaxPlanRows is refused with one message, before any row or counter
    // changes.
    void preArrange_refusesAPlanOverTheLimit() {
        form->state().fCountMode = CountMode::MultipleBatch;
        form->cpData().iBacNo = CountState::kMaxPlanRows + 1;
        session().setEntryRow(session().addRow(1, {"S"}));
        QVERIFY(!form->rows().arrangePlan(CountMode::MultipleBatch));
        QCOMPARE(box->messages().size(), 1);
        QCOMPARE(session().rowCount(), 1);
        QCOMPARE(form->state().rowCount.load(), 0);
        QCOMPARE(form->state().iBatchNo.load(), 0);
    }

    // Packet search in prepared-file mode needs the packet ID, the packet source and an unchecked
    // row to match. On a miss the current row stays at row 3.
    void findPacket_needsPacketIdSourceAndNoCheckMark_data() {
        QTest::addColumn<QString>("packetId");
        QTest::addColumn<QString>("packetSource");
        QTest::addColumn<bool>("firstChecked");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("current");
        QTest::newRow("match") << "P2"
                               << "SRC" << false << 1 << 2;
        QTest::newRow("other source") << "P2"
                                      << "OTHER" << false << 0 << 3;
        QTest::newRow("unknown packet") << "P9"
                                        << "SRC" << false << 0 << 3;
        QTest::newRow("finished row") << "P1"
                                      << "SRC" << true << 0 << 3;
    }
    // The plan lists rows 1..3. findPacketRow(3) searches those three entries.
    void findPacket_needsPacketIdSourceAndNoCheckMark() {
        QFETCH(QString, packetId);
        QFETCH(QString, packetSource);
        QFETCH(bool, firstChecked);
        QFETCH(int, found);
        QFETCH(int, current);
        form->state().fCountMode = CountMode::PreparedFile;
        addBatchRows(3);
        for (int k = 0; k < 3; ++k)
            form->state().planRowNumbers[size_t(k)] = k + 1;
        session().setChecked(row(1), firstChecked);
        form->cpData().PacketID = packetId;
        form->cpData().PacketSID = packetSource;
        QCOMPARE(form->rows().findPacketRow(3), found);
        QCOMPARE(form->session().currentRowNumber(), current);
        // A match on row 2 loads that row's counts: 2 packets of 13 - 2 = 11 seeds.
        if (found) {
            QCOMPARE(form->cpData().iPacNo, 2);
            QCOMPARE(form->cpData().iNoPac, 11);
        }
    }

    // The count argument is 0, yet the search still examines plan entry 0 (row 2) and finds P2
    // there.
    void findPacket_examinesTheFirstEntryEvenForNone() {
        form->state().fCountMode = CountMode::PreparedFile;
        addBatchRows(2);
        form->state().planRowNumbers[0] = 2;
        form->cpData().PacketID = "P2";
        form->cpData().PacketSID = "SRC";
        QCOMPARE(form->rows().findPacketRow(0), 1);
        QCOMPARE(form->session().currentRowNumber(), 2);
    }

    // Modes are given as characters and converted with countModeFromChar. The columns expected for
    // the packet, remark and remainder cells depend on the current and previous mode. Remote
    // totalize puts both the packet and remainder cells in column 3. Totalize writes the remainder
    // to column 9, after the eight cells the row was built with.
    void cellSetters_writeTheCellOfTheMode_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<char>("oldMode");
        QTest::addColumn<int>("packCell");
        QTest::addColumn<int>("remarkCell");
        QTest::addColumn<int>("remainderCell");
        QTest::newRow("batch") << '2' << '2' << 3 << 6 << 8;
        QTest::newRow("prepared after dump") << '4' << '3' << 3 << 6 << 8;
        QTest::newRow("remote totalize") << '5' << '5' << 3 << 6 << 3;
        QTest::newRow("remote batch") << '6' << '7' << 2 << 5 << 4;
        QTest::newRow("totalize appends") << '0' << '0' << 3 << 6 << 9;
    }
    void cellSetters_writeTheCellOfTheMode() {
        QFETCH(char, mode);
        QFETCH(char, oldMode);
        QFETCH(int, packCell);
        QFETCH(int, remarkCell);
        QFETCH(int, remainderCell);
        addBatchRows(1);
        form->session().makeCurrent(1);
        form->state().fCountMode = countModeFromChar(mode).value();
        form->state().oldfCountMode = countModeFromChar(oldMode).value();
        // The engine calls them from its own thread. Some share a cell in some modes: one at a time.
        auto fromEngine = [](const std::function<void()>& fn) {
            Worker engine;
            engine.start("Send Thread", fn);
            return engine.join(5000);
        };
        QVERIFY(fromEngine([&] { form->session().setPacketNoCell("5| 2"); }));
        QCOMPARE(cell(1, packCell), QString("5| 2"));
        QVERIFY(fromEngine([&] { form->session().setRemark("inComplete"); }));
        QCOMPARE(cell(1, remarkCell), QString("inComplete"));
        QVERIFY(fromEngine([&] { form->session().setPacketID("PID"); }));
        // The packet ID lands in column 2 in every mode of the table.
        QCOMPARE(cell(1, 2), QString("PID"));
        QVERIFY(fromEngine([&] {
            form->session().setRemainder("Empty");
            form->session().setRowChecked(true);
            form->session().setRowColour(ResultList::green());
        }));
        QCOMPARE(cell(1, remainderCell), QString("Empty"));
        QVERIFY(session().isChecked(row(1)));
        QCOMPARE(session().colour(row(1)), ResultList::green());
        // The record writers see the same cells.
        const ResultRows rows = form->session().rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].cell(remainderCell), QString("Empty"));
        QVERIFY(rows[0].checked);
        QVERIFY(rows[0].cells.size() >= ResultList::kColumns);
    }

    void countingScreen_perMode_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<IdMode>("idMode");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("onScreen");
        QTest::addColumn<QStringList>("offScreen");
        // The nine titles of both batch modes.
        const QStringList batchCols{"No",       "SourceID", "PacketID",     "Packet No", "No/Packet",
                                    "Location", "Remarks",  "SubstituteID", "Remainder"};
        QTest::newRow("totalize, no codes")
            << '0' << IdMode::NoCodes << QStringList{"No", "SourceID", "Seed", "Location", "Count", "Remarks"}
            << QStringList{"btStart",    "btDone",     "btDump",         "btMore",
                           "btDecrease", "btIncrease", "lblBarcodeTotal"}
            << QStringList{"btGoNext", "btNext", "tbIDinput", "lblBatchNo"};
        QTest::newRow("batch, no codes")
            << '1' << IdMode::NoCodes << batchCols << QStringList{"btNext", "lblBatchNo", "lblPacketNo", "btDone"}
            << QStringList{"tbIDinput", "lblID", "btStart"};
        QTest::newRow("batch, codes")
            << '2' << IdMode::PacketCodes << batchCols << QStringList{"btNext", "tbIDinput", "lblID", "lblPacket"}
            << QStringList{"btStart", "btGoNext"};
        QTest::newRow("remote totalize")
            << '5' << IdMode::NoCodes << QStringList{"No", "SourceID", "Seed", "Count", "Remarks"}
            << QStringList{"tbFeedSpeed", "lblCountNo"} << QStringList{"btExit", "btDone", "btNext"};
        QTest::newRow("remote batch")
            << '7' << IdMode::SourceCodes
            << QStringList{"No", "SourceID", "Packet No", "No/Packet", "Remainder", "Remarks"}
            << QStringList{"lblBatchNo", "lblPacketNo"} << QStringList{"btExit", "btDone"};
    }
    // For each mode and ID mode, lays out the counting screen and checks its column titles and
    // which named widgets are on screen. btDone starts disabled. The feed speed box is enabled
    // only for mode characters before '5'. Clearing the screen empties the titles and hides the
    // list and the mode's widgets.
    void countingScreen_perMode() {
        QFETCH(char, mode);
        QFETCH(IdMode, idMode);
        QFETCH(QStringList, columns);
        QFETCH(QStringList, onScreen);
        QFETCH(QStringList, offScreen);
        form->cpData().idMode = idMode;
        form->state().fCountMode = countModeFromChar(mode).value();
        form->hideStartButtons();
        form->layOutCountingScreen();
        QCOMPARE(form->list().columnTitles(), columns);
        for (const QString& name : onScreen)
            QVERIFY2(form->isOnScreen(form->findChild<QWidget*>(name)), qPrintable(name));
        for (const QString& name : offScreen)
            QVERIFY2(!form->isOnScreen(form->findChild<QWidget*>(name)), qPrintable(name));
        QVERIFY(form->isOnScreen(form->list().widget()));
        QVERIFY(!button(*form, "btDone")->isEnabled());
        QCOMPARE(lineEdit(*form, "tbFeedSpeed")->isEnabled(), mode < '5');

        form->clearCountingScreen();
        QVERIFY(form->list().columnTitles().isEmpty());
        for (const QString& name : onScreen)
            QVERIFY2(!form->isOnScreen(form->findChild<QWidget*>(name)), qPrintable(name));
        QVERIFY(!form->isOnScreen(form->list().widget()));
    }

    // Clearing the session removes every row from it and from the model, and forgets the entry row
    // and the current row. A later setter finds no row and writes nothing.
    void deleteListitem_emptiesTheListAndForgetsTheRows() {
        addBatchRows(3);
        session().setEntryRow(row(3));
        form->session().makeCurrent(2);
        form->session().clear();
        QCOMPARE(session().rowCount(), 0);
        QCOMPARE(form->list().model().rowCount(), 0);
        QCOMPARE(session().entryRow(), CountSession::kNoRow);
        QVERIFY(!form->session().hasCurrentRow());
        form->session().setRemark("after"); // nothing to write to, nothing breaks
    }
};

QTEST_MAIN(ResultListTest)
#include "tst_resultlist.moc"
