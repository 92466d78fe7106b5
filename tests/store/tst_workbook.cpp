/*
 * Exercises the workbook export and reader. records::saveExcelF writes result rows to a file, and
 * XlsxWorkbookReader opens that file, or a hand-built zip, and reads a sheet into an XlsxSheet
 * whose cells are compared as "row,col=text" lists. Each test slot gets a fresh TempStation from
 * init and a fixed current time, so the footer's date text is predictable; cleanup clears that
 * time before dropping the station. The minizip helpers build foreign or damaged archives for the
 * reader and pull raw worksheet XML out of saved files, so cell types and number text can be
 * checked beneath what the reader reports.
 */
#include "TestSupport.h"

#include "store/CountRecords.h"
#include "store/UsDateTime.h"
#include "store/spreadsheet/XlsxWorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <QtTest>
#include <cstdio>
#include <locale.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace {

// Puts the row number in the first cell. The expected cells in the save tests show the writer
// drops this leading cell, so cells[0] lands in column 1. Rows are checked unless told otherwise.
ResultRow row(int number, const QStringList& cells, bool checked = true) {
    return ResultRow{QStringList{QString::number(number)} + cells, checked, QColor()};
}

const QDateTime kNow(QDate(2026, 7, 3), QTime(14, 5, 7));
const records::WorkbookFooter kFooter{"07", "Ada"};

// Every cell of the sheet as "row,col=text", in row then column order.
QStringList cellList(const XlsxSheet& sheet) {
    QStringList out;
    // Rows and columns are 1-based up to lastRow and lastColumn. Only cells the sheet has are
    // listed, so gaps show as missing entries rather than empty ones.
    for (int r = 1; r <= sheet.lastRow; ++r)
        for (int c = 1; c <= sheet.lastColumn; ++c)
            if (sheet.has(r, c))
                out << QString("%1,%2=%3").arg(r).arg(c).arg(sheet.cell(r, c));
    return out;
}

// Takes an optional reader so a caller can inspect sheet names or flags afterwards; otherwise a
// local one is used. It always reads the active sheet and prints the reader's error when opening
// fails.
bool readBack(const QString& path, XlsxSheet* sheet, XlsxWorkbookReader* reader = nullptr) {
    XlsxWorkbookReader local;
    XlsxWorkbookReader& r = reader ? *reader : local;
    if (!r.open(path)) {
        qWarning() << r.error();
        return false;
    }
    return r.readSheet(r.activeSheet(), sheet);
}

using ZipEntries = QList<std::pair<QString, QByteArray>>;

// Writes a zip of deflated entries, in order.
bool writeZip(const QString& path, const ZipEntries& entries) {
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    // The && chain stops writing entries after the first failure, yet the archive is still closed.
    // The result is false if any step or the close failed.
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        ok = ok &&
             zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The unpacked text of one entry, empty when it cannot be read.
QByteArray entryBytes(const QString& path, const char* name) {
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    QByteArray out;
    if (zip && unzLocateFile(zip, name, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char piece[4096];
        int n = 0;
        // Reads 4096-byte pieces until unzReadCurrentFile returns zero at the end or a negative
        // error. A damaged entry therefore yields whatever was unpacked before the error.
        while ((n = unzReadCurrentFile(zip, piece, sizeof piece)) > 0)
            out.append(piece, n);
        unzCloseCurrentFile(zip);
    }
    if (zip)
        unzClose(zip);
    return out;
}

// Offsets of an entry's local header and central directory record in a zip written by writeZip.
struct EntryHeaders {
    // -1 means that header was not found.
    qsizetype local = -1;
    qsizetype central = -1;
};
EntryHeaders findHeaders(const QByteArray& zip, const QByteArray& name) {
    EntryHeaders h;
    // Every occurrence of the name is tried, because the name follows each of the two headers. A
    // local file header has 30 fixed bytes before the name and a central directory record has 46,
    // so the signature found that far back tells which header an occurrence belongs to.
    for (qsizetype i = zip.indexOf(name); i >= 0; i = zip.indexOf(name, i + 1)) {
        if (i >= 30 && zip.mid(i - 30, 4) == QByteArray("PK\x03\x04", 4))
            h.local = i - 30;
        if (i >= 46 && zip.mid(i - 46, 4) == QByteArray("PK\x01\x02", 4))
            h.central = i - 46;
    }
    return h;
}

// A numeric locale with a decimal comma for this thread: the system's German one, else one built for
// the test (numbers only) in `scratch`. Null with *why when neither can be had.
locale_t commaLocale(const QString& scratch, QString* why) {
    // The system's German locale is preferred; a locale is compiled from a small LC_NUMERIC source
    // only when that one is missing.
    if (locale_t de = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(nullptr)))
        return de;
    const QString source = scratch + "/comma.src";
    QFile src(source);
    if (!src.open(QIODevice::WriteOnly)) {
        *why = "cannot write " + source;
        return nullptr;
    }
    // The decimal point is a comma and the thousands separator a point, so "%.1f" of 0.5 prints
    // "0,5".
    src.write("LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\n"
              "END LC_NUMERIC\n");
    src.close();
    // Only LC_NUMERIC is defined, so localedef warns about the rest and needs -c to write it anyway.
    QProcess localedef;
    localedef.start("localedef", {"-c", "-i", source, "-f", "ANSI_X3.4-1968", scratch + "/comma"});
    // Success is judged by the compiled LC_NUMERIC file existing, not by the exit code. A run that
    // takes longer than 30 seconds counts as a failure.
    if (!localedef.waitForFinished(30000) || !QFile::exists(scratch + "/comma/LC_NUMERIC")) {
        *why = "no de_DE.UTF-8 locale and localedef could not build one";
        return nullptr;
    }
    const QByteArray oldPath = qgetenv("LOCPATH");
    // newlocale looks up locale names under LOCPATH, so it points at the scratch folder for this
    // one load. It is then put back exactly, or unset if it was unset before.
    qputenv("LOCPATH", QFile::encodeName(scratch));
    locale_t comma = newlocale(LC_NUMERIC_MASK, "comma", locale_t(nullptr));
    if (oldPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", oldPath);
    if (!comma)
        *why = "the locale built by localedef does not load";
    return comma;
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
// One target is relative to xl/ and the other is absolute from the package root, so the reader
// must resolve both forms to reach a.xml and b.xml.
const char kRelsXml[] =
    "<?xml version=\"1.0\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "<Relationship Id=\"rId1\" Target=\"worksheets/a.xml\" Type=\"ws\"/>\n"
    "<Relationship Id=\"rId2\" Target=\"/xl/worksheets/b.xml\" Type=\"ws\"/>\n"
    "</Relationships>";
// Index 1 is a rich string whose runs join to "Rich", with the phonetic run left out. Index 2
// carries the _x000D_ escape, which reads back as a carriage return.
const char kStringsXml[] =
    "<?xml version=\"1.0\"?>\n"
    "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n"
    "<si><t>Source</t></si>\n"
    "<si><r><t>Ri</t></r><r><t>ch</t></r><rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>\n"
    "<si><t>a_x000D_b</t></si>\n"
    "</sst>";
// A sheet with no cells, read in the foreign test to show that such a sheet yields an empty
// result.
const char kSheetAXml[] = "<worksheet><sheetData/></worksheet>";
const char kSheetBName[] = "xl/worksheets/b.xml";
// Row 2 is absent. The inline-string cell has no r attribute and takes column 3, the one after B3.
// D3 is a boolean that reads as TRUE, and numbers keep their text, such as 0.1.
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

// The foreign workbook's parts, with `sheetB` as its active sheet (the last entry).
ZipEntries foreignEntries(const QByteArray& sheetB) {
    // The worksheet under test is the last entry. activeTab 1 in the workbook makes Sheet1, and so
    // b.xml, the active sheet.
    return {{"xl/workbook.xml", kWorkbookXml},
            {"xl/_rels/workbook.xml.rels", kRelsXml},
            {"xl/sharedStrings.xml", kStringsXml},
            {"xl/worksheets/a.xml", kSheetAXml},
            {kSheetBName, sheetB}};
}

// A worksheet of `rows` rows of distinct numbers, packing about as well as real ones.
QByteArray numberSheet(int rows) {
    QByteArray xml =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 1; r <= rows; ++r)
        xml += QByteArray("<row r=\"") + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
               "\"><v>" + QByteArray::number((r * 7919) % 100003) + "</v></c></row>";
    return xml + "</sheetData></worksheet>";
}

// How reader_boundsAndChecksWhatItUnpacks alters the written zip before reading it back.
enum class Damage { None, CutShort, SmallerDeclaredSize, FlippedBytes };

} // namespace

// Registers the enum so it can serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Damage)

class TestWorkbook : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test slot, so each slot gets its own station folders and the same fixed
    // time.
    void init() {
        m_station = std::make_unique<TempStation>();
        m_station->makeStandardFolders();
        m_folder = m_station->path("c:\\Ridev Uravav Eved Adivodi\\Counter Data");
        usdate::setFixedNow(kNow);
    }
    void cleanup() {
        // The fixed time is cleared first, so code that runs afterwards sees the real clock again.
        usdate::setFixedNow(QDateTime());
        m_station.reset();
    }

    // Mode '0' with total 2 writes one header row and one row per result, checked or not, with the
    // footer at row total + 4 = 6. The sixth value "12" has no header column and does not appear,
    // and empty cells are not stored, so 3,3 and 3,5 are absent.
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

    // Mode '3' writes only checked rows, so results 1 and 3 become sheet rows 2 and 3. The footer
    // still follows the total argument and lands at 4 + 4 = row 8, with its date in column 5
    // rather than column 4 as in the totalize sheet.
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

    // The leading zeros and the trailing decimal zero survive only because these cells are stored
    // as text.
    void cellsAreTextEvenWhenTheyLookLikeNumbers() {
        const QString file = m_folder + "/N.xlsx";
        QVERIFY(records::saveExcelF(file, {row(1, {"00012", "Corn", "1.50", "0250", ""})}, '0', 1, kFooter));
        XlsxSheet sheet;
        QVERIFY(readBack(file, &sheet));
        QCOMPARE(sheet.cell(2, 1), "00012");
        QCOMPARE(sheet.cell(2, 3), "1.50");
        QCOMPARE(sheet.cell(2, 4), "0250");
    }

    // The count columns hold numbers a lab can add up when they are whole numbers; IDs, texts with
    // leading zeros and partial counts ("2| 1") stay text, and every cell reads back as written.
    void countColumnsAreNumbersWhenWhole() {
        const QString file = m_folder + "/Counts.xlsx";
        QVERIFY(records::saveExcelF(file,
                                    {row(1, {"007", "0012", "5", "20", "1", "", "", "0"}),
                                     row(2, {"S2", "P2", "2| 1", "010", "", "inComplete", "", "Empty"})},
                                    '3', 2, kFooter));
        // The raw worksheet XML is read so that cell types are visible; through the reader, every
        // cell comes back as text either way.
        const QByteArray xml = entryBytes(file, "xl/worksheets/sheet1.xml");
        // A cell counts as a number when its opening tag lacks the shared-string type t="s". A
        // reference that is not found counts as not a number.
        auto isNumber = [&](const char* ref) {
            const qsizetype at = xml.indexOf(QByteArray("<c r=\"") + ref + "\"");
            const qsizetype end = xml.indexOf('>', at);
            return at >= 0 && !xml.mid(at, end - at).contains("t=\"s\"");
        };
        QVERIFY(isNumber("C2"));
        QVERIFY(isNumber("D2"));
        QVERIFY(isNumber("H2"));
        QVERIFY(!isNumber("A2")); // IDs stay text, whatever they look like
        QVERIFY(!isNumber("B2"));
        QVERIFY(!isNumber("E2"));
        QVERIFY(!isNumber("C3"));
        QVERIFY(!isNumber("D3")); // a leading zero would be lost
        XlsxSheet sheet;
        QVERIFY(readBack(file, &sheet));
        // mid(8, 12) skips the eight header cells and takes all twelve data cells, showing that
        // the numeric cells read back with exactly the text written.
        QCOMPARE(cellList(sheet).mid(8, 12),
                 (QStringList{"2,1=007", "2,2=0012", "2,3=5", "2,4=20", "2,5=1", "2,8=0", "3,1=S2", "3,2=P2",
                              "3,3=2| 1", "3,4=010", "3,6=inComplete", "3,8=Empty"}));
    }

    // Mode '5' still writes the zolt sheet but leaves it without any cells, the footer included.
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
        // looksLikeXlsx judges content, not the name: this .xls name passes, while the plain-text
        // .xlsx in reader_refusesWhatIsNoWorkbook fails.
        QVERIFY(XlsxWorkbookReader::looksLikeXlsx(file));
        XlsxSheet sheet;
        QVERIFY(readBack(file, &sheet));
        QCOMPARE(sheet.cell(2, 1), "S1");
    }

    // The station may run under a locale whose decimal mark is a comma; the workbook's numbers (the
    // column width) must still be written with a point, and the caller's locale must be left as it was.
    void savesUnderACommaDecimalLocale() {
        QString why;
        // The locale source and build go into the station folder, which init made fresh for this
        // slot.
        const locale_t comma = commaLocale(m_station->folder(), &why);
        if (!comma)
            QSKIP(qPrintable("no comma-decimal locale: " + why));
        const QString file = m_folder + "/Comma.xlsx";
        QString error;
        char probe[16];
        // uselocale changes only this thread's locale and returns the previous one. The probe
        // proves the comma locale is active during the save, and the locale returned when
        // switching back proves the save left it in place.
        const locale_t before = uselocale(comma);
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        const bool saved =
            records::saveExcelF(file, {row(1, {"S1", "Corn", "", "1", ""})}, '0', 1, kFooter, &error);
        const locale_t during = uselocale(before);
        // Freed only after the thread has switched back, since a locale must not be freed while it
        // is still in use.
        freelocale(comma);
        QCOMPARE(QByteArray(probe), QByteArray("0,5"));
        QCOMPARE(during, comma);
        QVERIFY2(saved, qPrintable(error));

        const QByteArray xml = entryBytes(file, "xl/worksheets/sheet1.xml");
        // The raw XML must hold the width with a decimal point, which the reader then parses back
        // to a value between 12 and 13.
        QVERIFY2(xml.contains("width=\"12."), xml.constData());
        XlsxSheet sheet;
        QVERIFY(readBack(file, &sheet));
        QVERIFY(sheet.columnWidths.value(2) >= 12 && sheet.columnWidths.value(2) < 13);
        QCOMPARE(sheet.cell(2, 1), "S1");
    }

    void failedSave_keepsOldFileAndLeavesNoPartBehind() {
        const QString file = m_folder + "/Keep.xlsx";
        QVERIFY(records::saveExcelF(file, {row(1, {"OLD", "Corn", "", "1", ""})}, '0', 1, kFooter));
        // The listing, hidden files included, is taken before the failing save, so any part left
        // behind would show up as a difference.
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
        // The parent folder does not exist, and the error must name it.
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
        QVERIFY(writeZip(file, foreignEntries(kSheetBXml)));
        XlsxWorkbookReader reader;
        QVERIFY2(reader.open(file), qPrintable(reader.error()));
        QCOMPARE(reader.sheetNames(), (QStringList{"Notes", "Sheet1"}));
        // activeTab="1" counts from 0, so it selects the second sheet.
        QCOMPARE(reader.activeSheet(), 1);
        // The foreign workbook carries no read-only recommendation, unlike the files saveExcelF
        // writes.
        QVERIFY(!reader.readOnlyRecommended());
        XlsxSheet sheet;
        QVERIFY(reader.readSheet(1, &sheet));
        QCOMPARE(sheet.dimension, "A1:D3");
        QCOMPARE(cellList(sheet), (QStringList{"1,1=Source", "1,2=Rich", "1,4=a\rb", "3,1=5", "3,2=0.1",
                                               "3,3=in line", "3,4=TRUE"}));
        // Reading sheet 0 into the same XlsxSheet leaves no cells, so readSheet replaces earlier
        // contents instead of adding to them.
        QVERIFY(reader.readSheet(0, &sheet));
        QVERIFY(sheet.cells.isEmpty());
    }

    void reader_refusesWhatIsNoWorkbook() {
        // The file holds plain tab-separated text despite its .xlsx name, so open must fail with a
        // message and looksLikeXlsx must say no.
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

    // Worksheet parts that are damaged or unpack to far more than a workbook holds are refused with a
    // reason, before they are unpacked whole; an honest large part still reads.
    void reader_boundsAndChecksWhatItUnpacks_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("refusal"); // part of the error; empty: the sheet reads
        QTest::newRow("honest 1.6 MiB sheet") << numberSheet(30000) << Damage::None << QString();
        // 65 << 20 is 65 MiB of blanks, over the 64 MiB bound in the row name. 2 << 20 is 2 MiB of
        // blanks, which would pass on size alone but deflates so small that its packing ratio is
        // refused.
        QTest::newRow("over 64 MiB unpacked") << QByteArray(65 << 20, ' ') << Damage::None << "larger";
        QTest::newRow("packed over the ratio") << QByteArray(2 << 20, ' ') << Damage::None << "larger";
        // The damaged cases use a small 200-row sheet; the expected word tells which check must
        // catch each one.
        QTest::newRow("declared size smaller than the data")
            << numberSheet(200) << Damage::SmallerDeclaredSize << "damaged";
        QTest::newRow("flipped packed bytes") << numberSheet(200) << Damage::FlippedBytes << "damaged";
        QTest::newRow("archive cut short") << numberSheet(200) << Damage::CutShort << "not a workbook";
    }
    void reader_boundsAndChecksWhatItUnpacks() {
        QFETCH(QByteArray, sheet);
        QFETCH(Damage, damage);
        QFETCH(QString, refusal);
        const QString file = m_folder + "/hostile.xlsx";
        QVERIFY(writeZip(file, foreignEntries(sheet)));
        if (damage != Damage::None) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray zip = f.readAll();
            const EntryHeaders h = findHeaders(zip, kSheetBName);
            QVERIFY(h.local >= 0 && h.central >= 0);
            // Local header fields: packed size at offset 18, unpacked size at 22 and extra-field
            // length at 28. The packed data starts after the 30 fixed bytes, the name and the
            // extra field.
            const quint32 packed = qFromLittleEndian<quint32>(zip.constData() + h.local + 18);
            const qsizetype data = h.local + 30 + qsizetype(strlen(kSheetBName)) +
                                   qFromLittleEndian<quint16>(zip.constData() + h.local + 28);
            if (damage == Damage::CutShort) {
                // Cutting halfway into the packed data also drops the central directory, so the
                // file is no longer recognised as a workbook at all.
                zip.truncate(data + packed / 2);
            } else if (damage == Damage::SmallerDeclaredSize) {
                // The unpacked size is halved in both the local header and the central record
                // (offset 24 there), so the two still agree and only the data disagrees with them.
                const quint32 half = qFromLittleEndian<quint32>(zip.constData() + h.local + 22) / 2;
                qToLittleEndian(half, zip.data() + h.local + 22);
                qToLittleEndian(half, zip.data() + h.central + 24);
            } else {
                // Eight bytes starting a third of the way into the packed data are XORed with
                // 0x5a, which corrupts the stream without changing its length.
                for (quint32 i = packed / 3; i < packed / 3 + 8; ++i)
                    zip[data + i] = char(zip[data + i] ^ 0x5a);
            }
            // The file is emptied and rewritten whole with the altered bytes.
            QVERIFY(f.resize(0) && f.seek(0) && f.write(zip) == zip.size());
        }

        XlsxWorkbookReader reader;
        XlsxSheet read;
        const bool ok = reader.open(file) && reader.readSheet(reader.activeSheet(), &read);
        if (refusal.isEmpty()) {
            QVERIFY2(ok, qPrintable(reader.error()));
            // numberSheet writes one row per number, so the honest sheet ends at row 30000 with
            // (30000 * 7919) % 100003 = 62875 in column A.
            QCOMPARE(read.lastRow, 30000);
            QCOMPARE(read.cell(30000, 1), QString::number((30000 * 7919) % 100003));
        } else {
            QVERIFY(!ok);
            QVERIFY2(reader.error().contains(refusal), qPrintable(reader.error()));
        }
    }

    // Column letters count in base 26 with A = 1, so AA = 1 * 26 + 1 = 27 and XFD = 24 * 676 + 6 *
    // 26 + 4 = 16384, the last column; XFE is therefore refused. Row 0 and any text after the
    // digits are refused too.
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
        // r and c are checked only when parsing succeeds; the failure rows promise nothing about
        // them.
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
    // Created by init and destroyed by cleanup around each test slot.
    std::unique_ptr<TempStation> m_station;
    QString m_folder;
};

QTEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
