// Prepared workbooks into the result list (openEFile), "Next" loading a further file, and "View Sampled
// Data" handing a saved workbook's rows to its viewer, on a window in a sandbox station.
#include "Controls.h"
#include "app/CountingActions.h"
#include "app/PreparedFileFlow.h"
#include "FormSandbox.h"

#include "app/PreparedFile.h"
#include "dialogs/SampledDataViewer.h"
#include "QueuedOpenDialogs.h"
#include "platform/widgets/Services.h"
#include "store/CountRecords.h"
#include "store/RowLayout.h"
#include "store/SettingsStore.h"
#include "store/spreadsheet/XlsxWorkbookWriter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <deque>

namespace {

// A workbook with one sheet; a double is written as a number, anything else as text.
bool writeBook(const QString& path, const QString& sheet, const QList<QVariantList>& rows) {
    XlsxWorkbookWriter book(path);
    if (!book.addSheet(sheet))
        return false;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            const QVariant& v = rows[r][c];
            if (v.isNull())
                continue;
            const bool ok = v.typeId() == QMetaType::Double ? book.setNumber(r + 1, c + 1, v.toDouble())
                                                            : book.setText(r + 1, c + 1, v.toString());
            if (!ok)
                return false;
        }
    return book.close();
}

const QVariantList kTitles{"SourceID", "PacketID", "PacketNo", "No/Packet", "Location", "Remarks"};

// The list's row cells 1 and on.
QStringList cellsOf(CountSession& s, int number) {
    const CountSession::RowId row = s.findRow(number);
    if (row == CountSession::kNoRow)
        return {"<no row>"};
    QStringList cells;
    for (int c = 1; c < 12; ++c)
        cells << s.cell(row, c);
    while (!cells.isEmpty() && cells.last().isEmpty() && cells.size() > 8)
        cells.removeLast();
    return cells;
}

// Every row of a viewer: "No", then its cells.
QStringList viewerRows(const SampledDataViewer& v) {
    QStringList out;
    for (int i = 0; i < v.lstvSample->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < v.lstvSample->columnCount(); ++c)
            cells << v.lstvSample->topLevelItem(i)->text(c);
        out << cells.join('|');
    }
    return out;
}

} // namespace

class PreparedTest : public QObject {
    Q_OBJECT

    QueuedOpenDialogs* dialogs = nullptr;

private slots:
    void init() {
        auto d = std::make_unique<QueuedOpenDialogs>();
        dialogs = d.get();
        services::setFileDialogs(std::move(d));
    }
    void cleanup() { services::setFileDialogs(nullptr); }

    // Rows are numbered on from the plan's start (T - B + k), take the sheet's columns as text (a number
    // in its plain form) and are padded to the eight cells of the layout; further columns are kept.
    void openEFile_appendsTheActiveSheetsRows_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("batchNo");
        QTest::addColumn<int>("firstNumber");
        QTest::newRow("empty list") << 0 << 0 << 1;
        QTest::newRow("after five finished rows") << 5 << 0 << 6;
    }
    void openEFile_appendsTheActiveSheetsRows() {
        QFETCH(int, total);
        QFETCH(int, batchNo);
        QFETCH(int, firstNumber);
        FormSandbox box;
        auto form = box.makeForm();
        for (int n = 1; n <= total; ++n)
            form->session().addRow(n, {"OLD"});
        form->state().rowCount = total;
        form->state().iBatchNo = batchNo;
        const QString file = box.station().folder() + "/plan.xlsx";
        QVERIFY(writeBook(file, "Sheet1",
                          {kTitles,
                           {"001", "P1", 5.0, 20.0, "North", "first"},
                           {"S2", "P2", "3", 2.5, QVariant(), "six columns"},
                           {"S3", QVariant(), 1.0, 100000.0}}));
        dialogs->files = {file};
        QVERIFY(form->prepared().openPreparedWorkbook("Sheet1"));
        QCOMPARE(dialogs->asked.size(), 1);
        QVERIFY2(dialogs->asked[0].endsWith("/Prepared file"), qPrintable(dialogs->asked[0]));
        QCOMPARE(form->state().rowCount.load(), total + 3);
        QCOMPARE(form->state().iBatchNo.load(), batchNo + 3);
        CountSession& s = form->session();
        QCOMPARE(cellsOf(s, firstNumber), (QStringList{"001", "P1", "5", "20", "North", "first", "", ""}));
        QCOMPARE(cellsOf(s, firstNumber + 1), (QStringList{"S2", "P2", "3", "2.5", "", "six columns", "", ""}));
        QCOMPARE(cellsOf(s, firstNumber + 2), (QStringList{"S3", "", "1", "100000", "", "", "", ""}));
        QVERIFY(!s.isChecked(s.findRow(firstNumber)));
    }

    void openEFile_keepsColumnsBeyondTheLayout() {
        FormSandbox box;
        auto form = box.makeForm();
        const QString file = box.station().folder() + "/wide.xlsx";
        QVERIFY(writeBook(file, "Sheet1",
                          {kTitles + QVariantList{"Sub", "Rem", "Lab", "Plot"},
                           {"S1", "P1", 2.0, 10.0, "", "", "", "", "L7", 12.0}}));
        dialogs->files = {file};
        QVERIFY(form->prepared().openPreparedWorkbook("Sheet1"));
        QCOMPARE(cellsOf(form->session(), 1), (QStringList{"S1", "P1", "2", "10", "", "", "", "", "L7", "12"}));
    }

    // Nothing is added when no workbook was chosen, its active sheet has another name or it is no
    // workbook; a workbook with only its title row loads nothing and is no failure.
    void openEFile_refusals() {
        FormSandbox box;
        auto form = box.makeForm();
        const QString other = box.station().folder() + "/other.xlsx";
        const QString titles = box.station().folder() + "/titles.xlsx";
        const QString text = box.station().folder() + "/text.xlsx";
        QVERIFY(writeBook(other, "Plan", {kTitles, {"S1", "P1", 1.0, 1.0}}));
        QVERIFY(writeBook(titles, "Sheet1", {kTitles}));
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("S1,P1,1,1\r\n") > 0);
        f.close();

        QVERIFY(!form->prepared().openPreparedWorkbook("Sheet1")); // cancelled
        dialogs->files = {other, text};
        QVERIFY(!form->prepared().openPreparedWorkbook("Sheet1"));
        QVERIFY(form->prepared().lastError().isEmpty());
        QVERIFY(!form->prepared().openPreparedWorkbook("Sheet1"));
        QVERIFY2(form->prepared().lastError().contains("not a workbook"), qPrintable(form->prepared().lastError()));
        QCOMPARE(form->state().rowCount.load(), 0);

        dialogs->files = {titles};
        QVERIFY(form->prepared().openPreparedWorkbook("Sheet1"));
        QCOMPARE(form->state().rowCount.load(), 0);
        QCOMPARE(form->state().iBatchNo.load(), 0);
        QCOMPARE(form->session().rows().size(), 0);
    }

    // A finished prepared plan (identification mode '1'): "Next" loads a further file, numbered on, and
    // waits for the first source code.
    void next_loadsAFurtherFile() {
        FormSandbox box;
        auto form = box.makeForm();
        form->cpData().idMode = IdMode::SourceCodes;
        const QString first = box.station().folder() + "/first.xlsx";
        const QString second = box.station().folder() + "/second.xls";
        QVERIFY(writeBook(first, "Sheet1", {kTitles, {"S1", "P1", 1.0, 5.0}, {"S1", "P2", 1.0, 5.0}}));
        QVERIFY(writeBook(second, "Sheet1", {kTitles, {"S9", "P1", 2.0, 7.0}}));
        dialogs->files = {first};
        QVERIFY(form->prepared().openPreparedWorkbook("Sheet1"));
        form->state().fCountMode = CountMode::PreparedFile;
        form->layOutCountingScreen(); // the counting screen, as the set-up builds it
        form->state().countEnded = true;
        // Both rows counted: the plan is finished.
        form->state().iCountBatch = 2;

        box.clearMessages(); // the start-up's, without a card
        dialogs->files = {second};
        form->actions().btNext_Click();
        QCOMPARE(form->state().rowCount.load(), 3);
        QCOMPARE(form->state().iBatchNo.load(), 1);
        QCOMPARE(cellsOf(form->session(), 3), (QStringList{"S9", "P1", "2", "7", "", "", "", ""}));
        QVERIFY(form->isOnScreen(lineEdit(*form, "tbIDinput")));
        QStringList shown;
        for (const QStringList& m : box.messages())
            shown << m.join(" / ");
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join("; ")));

        // A further "Next" whose file is not there leaves the list as it was.
        form->state().iCountBatch = 1;
        form->actions().btNext_Click();
        QCOMPARE(box.messages().last(), QStringList{"Open File failed!"});
        QCOMPARE(form->state().rowCount.load(), 3);
    }

    // A workbook the station saved: its data rows, then the empty rows and the footer down to the last
    // used row; the count columns (written as numbers) read back as the texts they were.
    void viewSampledData_showsTheSavedRowsEmptyRowsAndFooter() {
        FormSandbox box;
        auto form = box.makeForm();
        const QString file = box.station().folder() + "/saved.xlsx";
        auto r = [](int n, const QStringList& cells, bool checked) {
            return ResultRow{QStringList{QString::number(n)} + cells, checked, QColor()};
        };
        QVERIFY(records::saveExcelF(file,
                                    {r(1, {"007", "P1", "5", "20", "N", "", "", "0"}, true),
                                     r(2, {"S2", "P2", "3", "10", "", "", "", "Empty"}, false),
                                     r(3, {"S3", "P3", "2| 1", "10| 4", "", "inComplete", "", "Empty"}, true)},
                                    '2', 3, {"07", "Ada"}));
        dialogs->files = {file};
        QStringList shown;
        int columns = -1;
        form->actionDialogs.sampledViewer = [&](SampledDataViewer& v) {
            shown = viewerRows(v);
            columns = v.lstvSample->columnCount();
        };
        form->prepared().viewSampledData_Click();
        QCOMPARE(columns, 9);
        QCOMPARE(shown.size(), 6); // two rows, three empty, the footer (row 3 + 4)
        QCOMPARE(shown[0], "1|007|P1|5|20|N|||0");
        QCOMPARE(shown[1], "2|S3|P3|2| 1|10| 4||inComplete||Empty");
        QCOMPARE(shown[2], "3||||||||");
        QVERIFY2(shown[5].startsWith("6|Counter_No: 07||Operator ID: Ada||Date: "), qPrintable(shown[5]));
    }

    void viewSampledData_refusesAnotherSheetName() {
        FormSandbox box;
        auto form = box.makeForm();
        const QString file = box.station().folder() + "/renamed.xlsx";
        QVERIFY(writeBook(file, "zolt ", {{"SeedID"}, {"S1"}}));
        dialogs->files = {file};
        QStringList asked;
        form->actionDialogs.question = [&](const QString& a, const QString& b) {
            asked << a << b;
            return true;
        };
        bool viewerShown = false;
        form->actionDialogs.sampledViewer = [&](SampledDataViewer&) { viewerShown = true; };
        form->prepared().viewSampledData_Click();
        QCOMPARE(asked, (QStringList{"Warning !", "Failed open file! Please Exit Program !"}));
        QVERIFY(!viewerShown);
    }

    // One stray cell far out stretches the used range to a whole sheet: such a sheet is refused with
    // its size named, before a row of it is built (once this took half a minute and ended the program).
    void farCell_sheetIsRefusedWithItsSize_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("why");
        QTest::newRow("prepared, XFD1048576")
            << "Sheet1" << 1048576 << 16384 << "far.xlsx has 16384 columns in use; at most 256 can be read.";
        QTest::newRow("prepared, far row")
            << "Sheet1" << 1048576 << 2
            << "far.xlsx has 1048575 rows below its titles; at most 1020 can be read.";
        QTest::newRow("saved, XFD1048576")
            << "zolt" << 1048576 << 16384 << "far.xlsx has 16384 columns in use; at most 64 can be read.";
        QTest::newRow("saved, far row")
            << "zolt" << 1048576 << 2
            << "far.xlsx has 1048575 rows below its titles; at most 4096 can be read.";
    }
    void farCell_sheetIsRefusedWithItsSize() {
        QFETCH(QString, sheet);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, why);
        FormSandbox box;
        auto form = box.makeForm();
        const QString file = box.station().folder() + "/far.xlsx";
        {
            XlsxWorkbookWriter book(file);
            QVERIFY(book.addSheet(sheet));
            for (int c = 0; c < kTitles.size(); ++c)
                QVERIFY(book.setText(1, c + 1, kTitles[c].toString()));
            QVERIFY(book.setText(2, 1, "S1") && book.setNumber(2, 3, 2) && book.setNumber(2, 4, 10));
            QVERIFY(book.setText(row, column, "stray"));
            QVERIFY(book.close());
        }
        dialogs->files = {file};
        if (sheet == "Sheet1") {
            QVERIFY(!form->prepared().openPreparedWorkbook("Sheet1"));
            QCOMPARE(form->prepared().lastError(), why);
            QCOMPARE(form->session().rows().size(), 0);
            return;
        }
        QStringList asked;
        form->actionDialogs.question = [&](const QString& a, const QString& b) {
            asked << a << b;
            return true;
        };
        bool viewerShown = false;
        form->actionDialogs.sampledViewer = [&](SampledDataViewer&) { viewerShown = true; };
        form->prepared().viewSampledData_Click();
        QCOMPARE(asked, (QStringList{"Warning !", why + " Please Exit Program !"}));
        QVERIFY(!viewerShown);
    }

    // Within the limits a far cell costs only its own row: the rows before it stay short.
    void stretchedSheet_rowsHoldOnlyTheirOwnCells() {
        FormSandbox box;
        auto form = box.makeForm();
        const QString file = box.station().folder() + "/wide.xlsx";
        {
            XlsxWorkbookWriter book(file);
            QVERIFY(book.addSheet("Sheet1"));
            QVERIFY(book.setText(2, 1, "S1") && book.setNumber(2, 3, 2) && book.setNumber(2, 4, 10));
            QVERIFY(book.setText(1020, 200, "note"));
            QVERIFY(book.close());
        }
        prepared::SheetRows rows;
        QString why;
        QCOMPARE(prepared::readRows(file, "Sheet1", &rows, &why, {1020, 256}), prepared::Read::Ok);
        QCOMPARE(rows.columns, 200);
        QCOMPARE(rows.rows.size(), 1019);
        QCOMPARE(rows.rows[0], (QStringList{"S1", "", "2", "10"}));
        QVERIFY(rows.rows[1].isEmpty());
        QCOMPARE(rows.rows.last().size(), 200);
        QCOMPARE(rows.rows.last().last(), QString("note"));
    }

    void viewer_layoutByColumnCount_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("totalize") << 5 << QStringList{"No", "Source ID", "Seed", "Location", "Count", "Remarks"};
        QTest::newRow("batch") << 8
                               << QStringList{"No",       "Source ID", "Packet ID",  "Packet No", "No/Packet",
                                              "Location", "Remarks",   "Substitute", "Remainder"};
        QTest::newRow("six columns") << 6 << QStringList{};
    }
    void viewer_layoutByColumnCount() {
        QFETCH(int, columns);
        QFETCH(QStringList, titles);
        SampledDataViewer v(columns, nullptr);
        QStringList shown;
        for (int c = 0; c < v.lstvSample->columnCount(); ++c)
            shown << v.lstvSample->headerItem()->text(c);
        QCOMPARE(shown, titles);
        v.itemListRow(1);
        for (int c = 0; c < columns; ++c)
            v.itemListCol("x");
        QCOMPARE(v.iSum(), 1);
        QCOMPARE(v.lstvSample->topLevelItemCount(), 1);
    }
};

QTEST_MAIN(PreparedTest)
#include "tst_prepared.moc"
