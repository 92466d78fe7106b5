#include "TestSupport.h"

#include "store/CountRecords.h"
#include "store/UsDateTime.h"
#include "store/spreadsheet/XlsxWorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

ResultRow row(int number, const QStringList& cells, bool checked = true) {
    return ResultRow{QStringList{QString::number(number)} + cells, checked, QColor()};
}

const QDateTime kNow(QDate(2026, 7, 3), QTime(14, 5, 7));
const records::WorkbookFooter kFooter{"07", "Ada"};

// Every cell of the sheet as "row,col=text", in row then column order.
QStringList cellList(const XlsxSheet& sheet) {
    QStringList out;
    for (int r = 1; r <= sheet.lastRow; ++r)
        for (int c = 1; c <= sheet.lastColumn; ++c)
            if (sheet.has(r, c))
                out << QString("%1,%2=%3").arg(r).arg(c).arg(sheet.cell(r, c));
    return out;
}

bool readBack(const QString& path, XlsxSheet* sheet, XlsxWorkbookReader* reader = nullptr) {
    XlsxWorkbookReader local;
    XlsxWorkbookReader& r = reader ? *reader : local;
    if (!r.open(path)) {
        qWarning() << r.error();
        return false;
    }
    return r.readSheet(r.activeSheet(), sheet);
}

bool addEntry(QuaZip& zip, const QString& name, const QByteArray& bytes) {
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
        return false;
    f.write(bytes);
    f.close();
    return f.getZipError() == ZIP_OK;
}

// A workbook made by another program.
const char kWorkbookXml[] =
    "<?xml version=\"1.0\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"\n"
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">\n"
    "<bookViews><workbookView activeTab=\"1\"/></bookViews>\n"
    "<sheets><sheet name=\"Notes\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Sheet1\" sheetId=\"2\" "
    "r:id=\"rId2\"/></sheets>\n"
    "</workbook>";
const char kRelsXml[] =
    "<?xml version=\"1.0\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "<Relationship Id=\"rId1\" Target=\"worksheets/a.xml\" Type=\"ws\"/>\n"
    "<Relationship Id=\"rId2\" Target=\"/xl/worksheets/b.xml\" Type=\"ws\"/>\n"
    "</Relationships>";
const char kStringsXml[] =
    "<?xml version=\"1.0\"?>\n"
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
    "<si><t>Source</t></si>\n"
    "<si><r><t>Ri</t></r><r><t>ch</t></r><rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>\n"
    "<si><t>a_x000D_b</t></si>\n"
    "</sst>";
const char kSheetAXml[] = "<worksheet><sheetData/></worksheet>";
const char kSheetBXml[] = "<?xml version=\"1.0\"?>\n"
                          "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
                          "<dimension ref=\"A1:D3\"/>\n"
                          "<sheetData>\n"
                          "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c "
                          "r=\"D1\" t=\"s\"><v>2</v></c></row>\n"
                          "<row r=\"3\"><c r=\"A3\"><v>5</v></c><c r=\"B3\"><v>0.1</v></c><c "
                          "t=\"inlineStr\"><is><t>in line</t></is></c>\n"
                          "<c r=\"D3\" t=\"b\"><v>1</v></c></row>\n"
                          "</sheetData></worksheet>";

} // namespace

class TestWorkbook : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_station = std::make_unique<TempStation>();
        m_station->makeStandardFolders();
        m_folder = m_station->path("c:\\Ridev Uravav Eved Adivodi\\Counter Data");
        usdate::setFixedNow(kNow);
    }
    void cleanup() {
        usdate::setFixedNow(QDateTime());
        m_station.reset();
    }

    void totalize_everyRowTitlesAndFooter() {
        const ResultRows rows = {row(1, {"S0001", "Corn", "A1", "250", "ok", "12"}),
                                 row(2, {"S0002", "Wheat", "", "31", ""}, false)};
        const QString file = m_folder + "/T1.xlsx";
        QString error;
        QVERIFY2(records::saveExcelF(file, rows, '0', 2, kFooter, &error), qPrintable(error));

        XlsxWorkbookReader reader;
        XlsxSheet sheet;
        QVERIFY(readBack(file, &sheet, &reader));
        QCOMPARE(reader.sheetNames(), QStringList{"zolt"});
        QVERIFY(reader.readOnlyRecommended());
        QVERIFY(sheet.columnWidths.contains(2));
        // Width 12 characters; the file stores it with the font's padding.
        QVERIFY2(sheet.columnWidths[2] >= 12 && sheet.columnWidths[2] < 13,
                 qPrintable(QString::number(sheet.columnWidths[2])));
        QVERIFY(!sheet.columnWidths.contains(1));
        QCOMPARE(cellList(sheet), (QStringList{
                                      "1,1=SeedID",
                                      "1,2=SeedName",
                                      "1,3=Location",
                                      "1,4=Number",
                                      "1,5=Remarks",
                                      "2,1=S0001",
                                      "2,2=Corn",
                                      "2,3=A1",
                                      "2,4=250",
                                      "2,5=ok",
                                      // Unchecked totalize rows are saved too.
                                      "3,1=S0002",
                                      "3,2=Wheat",
                                      "3,4=31",
                                      "6,1=Counter_No: 07",
                                      "6,3=Operator ID: Ada",
                                      "6,4=Date: 7/3/2026 14",
                                  }));
    }

    void batch_checkedRowsOnlyFooterStaysAtTotalPlusFour() {
        const ResultRows rows = {
            row(1, {"SRC1", "P01", "5| 5", "20", "L1", "", "", "120"}),
            row(2, {"SRC1", "P02", "5", "20", "L1", "", "", ""}, false),
            row(3, {"SRC2", "P03", "2| 2", "50", "L2", "short", "SUB9", "Empty"}),
            row(4, {"SRC2", "P04", "2", "50", "L2", "", "", ""}, false),
        };
        const QString file = m_folder + "/B1.xlsx";
        QVERIFY(records::saveExcelF(file, rows, '3', 4, kFooter));
        XlsxSheet sheet;
        QVERIFY(readBack(file, &sheet));
        QCOMPARE(sheet.name, "zolt");
        QCOMPARE(cellList(sheet), (QStringList{
                                      "1,1=SourceID",
                                      "1,2=PacketID",
                                      "1,3=PacketNo",
                                      "1,4=No/Packet",
                                      "1,5=Location",
                                      "1,6=Remarks",
                                      "1,7=Subsititute",
                                      "1,8=Remainder",
                                      "2,1=SRC1",
                                      "2,2=P01",
                                      "2,3=5| 5",
                                      "2,4=20",
                                      "2,5=L1",
                                      "2,8=120",
                                      "3,1=SRC2",
                                      "3,2=P03",
                                      "3,3=2| 2",
                                      "3,4=50",
                                      "3,5=L2",
                                      "3,6=short",
                                      "3,7=SUB9",
                                      "3,8=Empty",
                                      "8,1=Counter_No: 07",
                                      "8,3=Operator ID: Ada",
                                      "8,5=Date: 7/3/2026 14",
                                  }));
    }

    void cellsAreTextEvenWhenTheyLookLikeNumbers() {
        const QString file = m_folder + "/N.xlsx";
        QVERIFY(records::saveExcelF(file, {row(1, {"00012", "Corn", "1.50", "0250", ""})}, '0', 1, kFooter));
        XlsxSheet sheet;
        QVERIFY(readBack(file, &sheet));
        QCOMPARE(sheet.cell(2, 1), "00012");
        QCOMPARE(sheet.cell(2, 3), "1.50");
        QCOMPARE(sheet.cell(2, 4), "0250");
    }

    void otherModes_emptySheetNoFooter() {
        const QString file = m_folder + "/R.xlsx";
        QVERIFY(records::saveExcelF(file, {row(1, {"T001", "Corn", "20", ""})}, '5', 1, kFooter));
        XlsxSheet sheet;
        QVERIFY(readBack(file, &sheet));
        QCOMPARE(sheet.name, "zolt");
        QVERIFY(sheet.cells.isEmpty());
    }

    void xlsName_stillWorkbookContent() {
        const QString file = m_folder + "/S1231.xls";
        QVERIFY(records::saveExcelF(file, {row(1, {"S1", "Corn", "", "1", ""})}, '0', 1, kFooter));
        QVERIFY(XlsxWorkbookReader::looksLikeXlsx(file));
        XlsxSheet sheet;
        QVERIFY(readBack(file, &sheet));
        QCOMPARE(sheet.cell(2, 1), "S1");
    }

    void failedSave_keepsOldFileAndLeavesNoPartBehind() {
        const QString file = m_folder + "/Keep.xlsx";
        QVERIFY(records::saveExcelF(file, {row(1, {"OLD", "Corn", "", "1", ""})}, '0', 1, kFooter));
        const QStringList before = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);

        // A cell beyond the workbook format's text limit makes the writer fail half way.
        const ResultRows tooLong = {row(1, {QString(40000, 'x'), "Corn", "", "1", ""})};
        QString error;
        QVERIFY(!records::saveExcelF(file, tooLong, '0', 1, kFooter, &error));
        QVERIFY(!error.isEmpty());
        XlsxSheet sheet;
        QVERIFY(readBack(file, &sheet));
        QCOMPARE(sheet.cell(2, 1), "OLD");
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), before);
    }

    void missingFolder_failsWithReason() {
        QString error;
        QVERIFY(!records::saveExcelF(m_folder + "/gone/X.xlsx", {row(1, {"S1"})}, '0', 1, kFooter, &error));
        QVERIFY(error.contains("gone"));
    }

    void replacesAnExistingWorkbook() {
        const QString file = m_folder + "/Again.xlsx";
        QVERIFY(records::saveExcelF(file, {row(1, {"FIRST", "Corn", "", "1", ""})}, '0', 1, kFooter));
        QVERIFY(records::saveExcelF(file, {row(1, {"SECOND", "Corn", "", "1", ""})}, '0', 1, kFooter));
        XlsxSheet sheet;
        QVERIFY(readBack(file, &sheet));
        QCOMPARE(sheet.cell(2, 1), "SECOND");
    }

    // The reader also serves workbooks made elsewhere: several sheets, an active tab, inline and
    // rich strings, escapes, numbers and booleans.
    void reader_foreignWorkbook() {
        const QString file = m_folder + "/foreign.xlsx";
        {
            QuaZip zip(file);
            QVERIFY(zip.open(QuaZip::mdCreate));
            QVERIFY(addEntry(zip, "xl/workbook.xml", kWorkbookXml));
            QVERIFY(addEntry(zip, "xl/_rels/workbook.xml.rels", kRelsXml));
            QVERIFY(addEntry(zip, "xl/sharedStrings.xml", kStringsXml));
            QVERIFY(addEntry(zip, "xl/worksheets/a.xml", kSheetAXml));
            QVERIFY(addEntry(zip, "xl/worksheets/b.xml", kSheetBXml));
            zip.close();
        }
        XlsxWorkbookReader reader;
        QVERIFY2(reader.open(file), qPrintable(reader.error()));
        QCOMPARE(reader.sheetNames(), (QStringList{"Notes", "Sheet1"}));
        QCOMPARE(reader.activeSheet(), 1);
        QVERIFY(!reader.readOnlyRecommended());
        XlsxSheet sheet;
        QVERIFY(reader.readSheet(1, &sheet));
        QCOMPARE(sheet.dimension, "A1:D3");
        QCOMPARE(cellList(sheet), (QStringList{"1,1=Source", "1,2=Rich", "1,4=a\rb", "3,1=5", "3,2=0.1",
                                               "3,3=in line", "3,4=TRUE"}));
        QVERIFY(reader.readSheet(0, &sheet));
        QVERIFY(sheet.cells.isEmpty());
    }

    void reader_refusesWhatIsNoWorkbook() {
        const QString file = m_folder + "/plain.xlsx";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("SourceID,\tPacketID\r\n");
        f.close();
        XlsxWorkbookReader reader;
        QVERIFY(!reader.open(file));
        QVERIFY(!reader.error().isEmpty());
        QVERIFY(!XlsxWorkbookReader::looksLikeXlsx(file));
    }

    void reader_cellReferences_data() {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("A1") << "A1" << true << 1 << 1;
        QTest::newRow("B12") << "B12" << true << 12 << 2;
        QTest::newRow("AA3") << "AA3" << true << 3 << 27;
        QTest::newRow("XFD1048576") << "XFD1048576" << true << 1048576 << 16384;
        QTest::newRow("lower case") << "h7" << true << 7 << 8;
        QTest::newRow("no row") << "B" << false << 0 << 0;
        QTest::newRow("no column") << "12" << false << 0 << 0;
        QTest::newRow("row 0") << "A0" << false << 0 << 0;
        QTest::newRow("beyond columns") << "XFE1" << false << 0 << 0;
        QTest::newRow("trailing junk") << "A1x" << false << 0 << 0;
    }
    void reader_cellReferences() {
        QFETCH(QString, ref);
        QFETCH(bool, ok);
        int r = 0, c = 0;
        QCOMPARE(XlsxWorkbookReader::parseCellRef(ref, &r, &c), ok);
        if (ok) {
            QFETCH(int, row);
            QFETCH(int, column);
            QCOMPARE(r, row);
            QCOMPARE(c, column);
        }
    }

private:
    std::unique_ptr<TempStation> m_station;
    QString m_folder;
};

QTEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
