/*
 * Checks the count-record writers in records against real files in a temporary station whose clock
 * is pinned to kNow. writeCount builds the shared data file Zolt_Data.txt from a fixed 11-line
 * header, a column title chosen by the count mode and one tab-separated line per checked row,
 * found by its number. saveTextF writes a separate report with right-aligned columns like those of
 * textSaveLine. init and cleanup bracket every test, so each one starts with fresh folders, the
 * fixed time and an empty diagnostics list collected through the storediag sink.
 */
#include "TestSupport.h"

#include "store/CountRecords.h"
#include "store/StoreDiag.h"
#include "store/UsDateTime.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// The row number becomes the first cell, ahead of the given cells; rows are checked unless told
// otherwise.
ResultRow row(int number, const QStringList& cells, bool checked = true) {
    return ResultRow{QStringList{QString::number(number)} + cells, checked, QColor()};
}

// Gives an empty array when the file cannot be opened, so a missing file never matches non-empty
// expected content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Drops one trailing CR LF before splitting, so a file ending in a line end yields no empty last
// entry.
QStringList readLines(const QString& path) {
    QString text = QString::fromUtf8(readAll(path));
    if (text.endsWith("\r\n"))
        text.chop(2);
    return text.split("\r\n");
}

// Pinned clock, so the header's modified-at line and the workbook date cell are predictable.
const QDateTime kNow(QDate(2026, 7, 3), QTime(9, 5, 7));

} // namespace

class TestCountRecords : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test: a new station with its folders, the fixed time, and a sink that
    // appends each diagnostic line to m_diag.
    void init() {
        m_station = std::make_unique<TempStation>();
        m_station->makeStandardFolders();
        usdate::setFixedNow(kNow);
        m_diag.clear();
        storediag::setSink([this](const QString& l) { m_diag << l; });
    }
    // Detaches the sink before the station goes, so no later store call appends to this object,
    // and clears the fixed time with a null QDateTime.
    void cleanup() {
        storediag::setSink(nullptr);
        usdate::setFixedNow(QDateTime());
        m_station.reset();
    }

    // The third argument is the row count; with 0 nothing is written, yet the call still succeeds
    // and the older file keeps its bytes.
    void writeCount_withoutRows_leavesOlderFile() {
        const QString file = SettingsStore::Path_Data() + "/Zolt_Data.txt";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("older results\r\n");
        f.close();

        QVERIFY(records::writeCount({row(1, {"S1", "Corn", "L", "10", ""})}, '0', 0));
        QCOMPARE(readAll(file), QByteArray("older results\r\n"));
    }

    // A totalize count ('0') gives 11 header lines, one title and one line per row. Cells are
    // joined by a comma and a tab, with no byte-order mark and CR LF after every line, the last
    // one included.
    void writeCount_totalize_headerTitleAndDataLinesEndingInEmptyRemark() {
        const ResultRows rows = {row(1, {"S0001", "Corn", "A1", "250", "ok"}),
                                 row(2, {"S0002", "Wheat", "B7", "31", ""})};
        QVERIFY(records::writeCount(rows, '0', 2));

        const QString file = SettingsStore::Path_Data() + "/Zolt_Data.txt";
        const QByteArray bytes = readAll(file);
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.endsWith("\r\n"));
        const QStringList lines = readLines(file);
        QCOMPARE(lines.size(), 11 + 1 + 2);
        QCOMPARE(lines[0], "//----------------------------------------------------------------//");
        QCOMPARE(lines[1], "// \t\tVostrelan Inc                                           //");
        QCOMPARE(lines[2], "//\tStore counting data                                         //");
        // Month/day/year, then a 12-hour clock with no leading zero on the hour, all taken from
        // kNow.
        QCOMPARE(lines[4], "//The file modified at 7/3/2026 9:05:07 AM by Authrized Person             //");
        QCOMPARE(lines[9], "// Delimited: , tab                                                  //");
        QCOMPARE(lines[10], "//---------------------------------------------------------------//");
        QCOMPARE(lines[11], "SOurceID,\tSeed,\tLocation,\tNumber,\tRemark");
        // The remark cell is not written: the line ends with the separator and an empty field.
        QCOMPARE(lines[12], "S0001,\tCorn,\tA1,\t250,\t");
        QCOMPARE(lines[13], "S0002,\tWheat,\tB7,\t31,\t");
    }

    // Batch mode '2' skips the unchecked row 2. The last cell goes in the Remainder column ahead
    // of the cell before it, so "120" precedes the empty substitute and SUB9 comes last.
    void writeCount_batch_checkedRowsOnlyRemainderBeforeSubstitute() {
        const ResultRows rows = {
            row(1, {"SRC1", "P01", "5| 5", "20", "L1", "", "", "120"}),
            row(2, {"SRC1", "P02", "5", "20", "L1", "", "", ""}, false),
            row(3, {"SRC2", "P03", "2| 2", "50", "L2", "short", "SUB9", "Empty"}),
        };
        QVERIFY(records::writeCount(rows, '2', 3));
        const QStringList lines = readLines(SettingsStore::Path_Data() + "/Zolt_Data.txt");
        QCOMPARE(lines.size(), 11 + 1 + 2);
        QCOMPARE(lines[11],
                 "SourceID,\tPacketID,\tPackeyNo,\tNo/Packet,\tLocation,\tRemarks,\tRemainder,\tSubstitute");
        QCOMPARE(lines[12], "SRC1,\tP01,\t5| 5,\t20,\tL1,\t,\t120,\t");
        QCOMPARE(lines[13], "SRC2,\tP03,\t2| 2,\t50,\tL2,\tshort,\tEmpty,\tSUB9");
    }

    // The expected lines come out in number order 1, 2, 12. Missing numbers write nothing, and
    // cells that read 1, 2 or 12 are never taken for row numbers.
    void writeCount_rowsFoundByExactNumber() {
        // Listed out of order, with a gap (row 3 missing) and cells that look like row numbers.
        const ResultRows rows = {row(12, {"S12", "1", "1", "1", "", "", "", ""}),
                                 row(2, {"S2", "12", "2", "2", "", "", "", ""}),
                                 row(1, {"S1", "2", "12", "1", "", "", "", ""})};
        // Mode '1' writes eight cells per line, as mode '2' does.
        QVERIFY(records::writeCount(rows, '1', 12));
        const QStringList lines = readLines(SettingsStore::Path_Data() + "/Zolt_Data.txt");
        QCOMPARE(lines.mid(12), (QStringList{"S1,\t2,\t12,\t1,\t,\t,\t,\t", "S2,\t12,\t2,\t2,\t,\t,\t,\t",
                                             "S12,\t1,\t1,\t1,\t,\t,\t,\t"}));
    }

    // Mode '6' still writes the header and a title that starts like the batch title, but no row
    // lines.
    void writeCount_otherModes_titleWithoutDataLines() {
        const ResultRows rows = {row(1, {"B001", "3", "10", "Empty", ""})};
        QVERIFY(records::writeCount(rows, '6', 1));
        const QStringList lines = readLines(SettingsStore::Path_Data() + "/Zolt_Data.txt");
        QCOMPARE(lines.size(), 12);
        QVERIFY(lines[11].startsWith("SourceID,\tPacketID,"));
    }

    // A rewrite keeps every row the file held: rows recovered at start-up and earlier counts stay, and
    // only the lines written for the same count are replaced (never doubled).
    void writeCount_keepsEveryRowTheFileHeld() {
        // addToCountFile puts R44 in the file before any count is written, so it must survive both
        // rewrites.
        const QString folder = SettingsStore::Path_Data();
        const QString file = folder + "/Zolt_Data.txt";
        QVERIFY(records::addToCountFile(folder, {row(1, {"R44", "Corn", "L", "44", ""})}, '0'));
        // countId ties rows to one count; the lines already written for the same count are
        // replaced, so A1 appears once after both calls.
        auto counted = [](quint64 count, int number, const QString& id, const QString& seeds) {
            ResultRow r = row(number, {id, "Corn", "L", seeds, ""});
            r.countId = count;
            r.seq = quint64(number);
            return r;
        };
        const ResultRow a1 = counted(5, 1, "A1", "31");
        const ResultRow a2 = counted(5, 2, "A2", "12");
        QVERIFY(records::writeCount({a1}, '0', 1));
        QVERIFY(records::writeCount({a1, a2}, '0', 2)); // the same count, one more row
        const QStringList totalize{"SOurceID,\tSeed,\tLocation,\tNumber,\tRemark", "R44,\tCorn,\tL,\t44,\t",
                                   "A1,\tCorn,\tL,\t31,\t", "A2,\tCorn,\tL,\t12,\t"};
        QStringList lines = readLines(file);
        QCOMPARE(lines.mid(11), totalize);
        QCOMPARE(lines[4], "//The file modified at 7/3/2026 9:05:07 AM by Authrized Person             //");

        // A batch count next: under its own title, after everything above.
        ResultRow b1 = row(1, {"SRC", "P1", "2", "50", "L", "", "", "Empty"});
        // A new countId under another mode adds its own title after the totalize lines; writing it
        // twice still leaves a single line.
        b1.countId = 6;
        QVERIFY(records::writeCount({b1}, '2', 1));
        QVERIFY(records::writeCount({b1}, '2', 1));
        lines = readLines(file);
        const QStringList batch{"SourceID,\tPacketID,\tPackeyNo,\tNo/Packet,\tLocation,\tRemarks,\tRemainder,"
                                "\tSubstitute",
                                "SRC,\tP1,\t2,\t50,\tL,\t,\tEmpty,\t"};
        QCOMPARE(lines.mid(11), totalize + batch);
        // Only the 11 header lines contain "//", so this shows the header was not repeated for the
        // second title.
        QCOMPARE(lines.filter("//").size(), 11); // one header
    }

    // With the data folder removed, the write fails and reports exactly one diagnostic line.
    void writeCount_missingFolder_warnsAndFails() {
        QVERIFY(QDir(SettingsStore::Path_Data()).removeRecursively());
        QVERIFY(!records::writeCount({row(1, {"S1", "Corn", "L", "1", ""})}, '0', 1));
        QCOMPARE(m_diag, QStringList{"Warning !"});
    }

    // Widths are 2, 7, 9, 8, 7 and 8 characters, as the exact-widths row shows. Each value is
    // padded on the left, and the cells are joined by commas alone.
    void textSaveLine_rightAlignsToTheWidths_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("line");
        QTest::newRow("short values") << QStringList{"0", "S1", "Corn", "A1", "250", "ok"}
                                      << " 0,     S1,     Corn,      A1,    250,      ok";
        QTest::newRow("empty values")
            << QStringList{"9", "", "", "", "", ""} << " 9,       ,         ,        ,       ,        ";
        QTest::newRow("exact widths")
            << QStringList{"10", "1234567", "123456789", "12345678", "1234567", "12345678"}
            << "10,1234567,123456789,12345678,1234567,12345678";
        // A value longer than its width is written whole; the columns then no longer line up.
        QTest::newRow("long source ID") << QStringList{"3", "SOURCE-2026-0001", "Corn", "A", "1", ""}
                                        << " 3,SOURCE-2026-0001,     Corn,       A,      1,        ";
    }
    void textSaveLine_rightAlignsToTheWidths() {
        QFETCH(QStringList, fields);
        QFETCH(QString, line);
        QCOMPARE(records::textSaveLine(fields), line);
    }

    // saveTextF numbers the lines from 0 whatever the rows' own numbers, writes unchecked rows
    // too, and puts a 12-line header before the column title. path() maps the backslash path into
    // the station.
    void saveTextF_everyRowCheckedOrNot_positionsFromZero() {
        const QString file = m_station->path("c:\\Ridev Uravav Eved Adivodi\\Counter Data\\S1231.txt");
        const ResultRows rows = {
            row(1, {"SRC1", "P01", "5| 5", "20", "L1", "", "", "120"}),
            row(2, {"SOURCE-LONG-ID", "P02", "5", "20", "L1", "", "", ""}, false),
        };
        QVERIFY(records::saveTextF(file, rows, 2));
        const QStringList lines = readLines(file);
        QCOMPARE(lines.size(), 12 + 1 + 2);
        // Says "save" where the header of writeCount says "modified".
        QCOMPARE(lines[4], "//The file save at 7/3/2026 9:05:07 AM by Authrized Person             //");
        QCOMPARE(lines[10], "// fifth column is REmarks                            //");
        QCOMPARE(lines[11], "//---------------------------------------------------------------//");
        QCOMPARE(lines[12], "No,  SeedID,  SeedName,  Location,  Number,  Remarks");
        // Only the five cells after the row number are written; the last two cells are left out.
        QCOMPARE(lines[13], " 0,   SRC1,      P01,    5| 5,     20,      L1");
        QCOMPARE(lines[14], " 1,SOURCE-LONG-ID,      P02,       5,     20,      L1");
    }

    // A path inside a folder that does not exist fails, fills the optional error string and leaves
    // no file.
    void saveTextF_unwritablePlace_failsAndKeepsNothing() {
        QString error;
        const QString file = m_station->folder() + "/no such folder/S1.txt";
        QVERIFY(!records::saveTextF(file, {row(1, {"S1"})}, 1, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(file));
    }

    // The cell shows the hour in 24-hour form with no minutes and no leading zero: 0 at ten past
    // midnight, 23 late in the evening.
    void workbookDateCell_dateThenHourWithoutLeadingZero_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("cell");
        QTest::newRow("morning") << kNow << "Date: 7/3/2026 9";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 31), QTime(0, 10)) << "Date: 12/31/2026 0";
        QTest::newRow("evening") << QDateTime(QDate(2027, 1, 9), QTime(23, 59, 59)) << "Date: 1/9/2027 23";
    }
    void workbookDateCell_dateThenHourWithoutLeadingZero() {
        QFETCH(QDateTime, now);
        QFETCH(QString, cell);
        QCOMPARE(records::workbookDateCell(now), cell);
    }

private:
    // Recreated in init and dropped in cleanup, so each test gets fresh folders.
    std::unique_ptr<TempStation> m_station;
    // Filled by the diagnostics sink set in init.
    QStringList m_diag;
};

QTEST_MAIN(TestCountRecords)
#include "tst_countrecords.moc"
