// Reading workbooks of either format: files made by another spreadsheet program read the same in
// .xlsx and .xls, the sheet the file marks active is the one read, cell values become the texts the
// station shows, and whatever is not a readable workbook is refused with a reason.
#include "TestSupport.h"

#include "store/spreadsheet/CellText.h"
#include "store/workbooks/Ole2.h"
#include "store/workbooks/WorkbookFile.h"
#include "store/workbooks/XlsWorkbookReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList cellList(const XlsxSheet& sheet) {
    QStringList out;
    for (int r = 1; r <= sheet.lastRow; ++r)
        for (int c = 1; c <= sheet.lastColumn; ++c)
            if (sheet.has(r, c))
                out << QString("%1,%2=%3").arg(r).arg(c).arg(sheet.cell(r, c));
    return out;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Overwrites bytes at `offset` past the first occurrence of `pattern`; false when it is not there.
bool patchAfter(QByteArray& bytes, const QByteArray& pattern, qsizetype offset, const QByteArray& with) {
    const qsizetype at = bytes.indexOf(pattern);
    if (at < 0 || at + offset + with.size() > bytes.size())
        return false;
    bytes.replace(at + offset, with.size(), with);
    return true;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class WorkbookReadTest : public QObject {
    Q_OBJECT
private slots:
    // The same workbook saved by a spreadsheet program as .xlsx and as .xls (tests/store/fixtures), and
    // written as an Excel 95 (BIFF5) file by a script: the active sheet is the second tab, and every
    // cell reads the same from all three.
    void otherProgramsWorkbooks_readTheSameInBothFormats_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << QStringLiteral(ZOLT_FIXTURES "/made-by-spreadsheet-app.xlsx");
        QTest::newRow("xls") << QStringLiteral(ZOLT_FIXTURES "/made-by-spreadsheet-app.xls");
        QTest::newRow("xls, Excel 95") << QStringLiteral(ZOLT_FIXTURES "/biff5-by-script.xls");
    }
    void otherProgramsWorkbooks_readTheSameInBothFormats() {
        QFETCH(QString, file);
        QVERIFY(!file.isEmpty());
        XlsxSheet sheet;
        QString error;
        QVERIFY2(workbookfile::readActiveSheet(file, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.name, "Sheet1");
        QCOMPARE(sheet.lastRow, 5);
        QCOMPARE(sheet.lastColumn, 9);
        const QStringList expected{
            "2,1=001",
            "2,2=P1",
            "2,3=5",
            "2,4=100000",
            "2,5=Field 7",
            "2,7=7/3/2026",
            "2,8=7/3/2026 9:05:07 AM",
            "2,9=2:30:00 PM",
            "3,1=S2",
            "3,3=3",
            "3,4=2.5",
            "3,6=late sown",
            "4,1=S3",
            "4,2=P3",
            "4,3=8", // a formula's last result
            "4,4=-0.125",
            "5,1=S4",
            "5,2=TRUE", // boolean constants
            "5,3=FALSE",
            "5,4=TRUE",     // a formula's boolean result
            "5,7=7/4/2026", // a formula's result in a date format
        };
        QCOMPARE(cellList(sheet).mid(9).join(' '), expected.join(' '));
    }

    // Formula results FreeXL does not give, from the sheet's records: a text (which follows the
    // formula in its own record, here in the Excel 95 code page) and an error.
    void xls_formulaTextAndErrorResults() {
        XlsWorkbookReader reader;
        QVERIFY2(reader.open(QStringLiteral(ZOLT_FIXTURES "/biff5-by-script.xls")),
                 qPrintable(reader.error()));
        QCOMPARE(reader.sheetNames(), (QStringList{"Notes", "Sheet1", "Other"}));
        XlsxSheet sheet;
        QVERIFY2(reader.readSheet(2, &sheet), qPrintable(reader.error()));
        QCOMPARE(cellList(sheet), (QStringList{"1,1=third sheet", "2,1=S3-x", "3,1=#DIV/0!",
                                               QString::fromUtf8("4,1=Crème €1")}));
    }

    // FreeXL's own "active" sheet is the selected one ("Notes" in the fixture); the tab the workbook
    // opens on is the WINDOW1 record's.
    void xls_activeTabComesFromTheWorkbookWindow() {
        const QString file = QStringLiteral(ZOLT_FIXTURES "/made-by-spreadsheet-app.xls");
        XlsWorkbookReader reader;
        QVERIFY2(reader.open(file), qPrintable(reader.error()));
        QCOMPARE(reader.sheetNames(), (QStringList{"Notes", "Sheet1", "Other"}));
        QCOMPARE(reader.activeSheet(), 1);
        QCOMPARE(XlsWorkbookReader::activeTabName(fileBytes(file)), std::optional<QString>("Sheet1"));
    }

    void plainNumbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 5.0 << "5";
        QTest::newRow("large whole") << 100000.0 << "100000";
        QTest::newRow("beyond exponent forms") << 1e21 << "1000000000000000000000";
        QTest::newRow("fraction") << 2.5 << "2.5";
        QTest::newRow("shortest") << 0.1 << "0.1";
        QTest::newRow("small") << 1e-7 << "0.0000001";
        QTest::newRow("negative") << -0.125 << "-0.125";
        QTest::newRow("minus zero") << -0.0 << "0";
    }
    void plainNumbers() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(celltext::plainNumber(value), text);
    }

    void dateFormats_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        using K = celltext::DateKind;
        QTest::newRow("number") << "0.00" << int(K::None);
        QTest::newRow("general") << "General" << int(K::None);
        QTest::newRow("month first") << "mm/dd/yyyy" << int(K::Date);
        QTest::newRow("month alone") << "mmm" << int(K::Date);
        QTest::newRow("minutes beside hours") << "hh:mm" << int(K::Time);
        QTest::newRow("elapsed") << "[h]:mm:ss" << int(K::Time);
        QTest::newRow("both") << "yyyy\\-mm\\-dd\\ hh:mm:ss" << int(K::DateTime);
        QTest::newRow("locale and colour ignored") << "[$-409][Red]0.0" << int(K::None);
        QTest::newRow("quoted letters ignored") << "0\" days\"" << int(K::None);
        QTest::newRow("first section only") << "0;\"y\"" << int(K::None);
    }
    void dateFormats() {
        QFETCH(QString, code);
        QFETCH(int, kind);
        QCOMPARE(int(celltext::formatCode(code)), kind);
    }

    void dateSerials() {
        using K = celltext::DateKind;
        QCOMPARE(celltext::serialDate(46206, K::Date, false), "7/3/2026");
        QCOMPARE(celltext::serialDate(46206 - 1462, K::Date, true), "7/3/2026"); // the 1904 system
        QCOMPARE(celltext::serialDate(1, K::Date, false), "1/1/1900");
        QCOMPARE(celltext::serialDate(61, K::Date, false), "3/1/1900"); // past the 29 February that never was
        QCOMPARE(celltext::serialDate(0.99999999, K::Time, false), "12:00:00 AM"); // rounds into the next day
        QCOMPARE(celltext::serialDate(-1, K::Date, false), "-1");
        QCOMPARE(celltext::serialDate(1e9, K::Date, false), "1000000000");
    }

    // Nothing but a clear refusal for what is not a readable workbook, whatever its name says.
    void notAWorkbook_refusedWithAReason_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray xls = fileBytes(QStringLiteral(ZOLT_FIXTURES "/made-by-spreadsheet-app.xls"));
        const QByteArray xlsx = fileBytes(QStringLiteral(ZOLT_FIXTURES "/made-by-spreadsheet-app.xlsx"));
        QTest::newRow("text") << QByteArray("SourceID,PacketID\r\n") << "is not a workbook";
        QTest::newRow("empty") << QByteArray() << "is not a workbook";
        QTest::newRow("zip cut short") << xlsx.left(xlsx.size() / 2) << "";
        QTest::newRow("compound file cut short") << xls.left(1024) << "";
        QTest::newRow("compound header only")
            << QByteArray(ole2::kSignature, 8) + QByteArray(600, '\xff') << "";
        QByteArray noWorkbook = xls;
        // The directory's stream names: "Workbook" renamed, as a compound file of another program.
        const QByteArray name("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
        const qsizetype at = noWorkbook.indexOf(name);
        if (at >= 0)
            noWorkbook.replace(at, 16, QByteArray("X\0o\0r\0k\0b\0o\0o\0k\0", 16));
        QTest::newRow("compound file without a workbook") << noWorkbook << "";
        // A directory entry whose name length runs past its 64-byte field (found by the fuzzer: FreeXL
        // read past the entry).
        QByteArray longName = xls;
        const qsizetype entry = longName.indexOf(name);
        if (entry >= 0) {
            longName[entry + 0x40] = '\xff';
            longName[entry + 0x41] = '\xff';
        }
        QTest::newRow("directory name past its field") << longName << "is damaged";
        // A record whose length runs past the workbook stream (also found by the fuzzer).
        QByteArray longRecord = fileBytes(QStringLiteral(ZOLT_FIXTURES "/biff5-by-script.xls"));
        const qsizetype window = longRecord.indexOf(QByteArray("\x3d\x00\x12\x00", 4));
        if (window >= 0)
            longRecord.replace(window + 2, 2, QByteArray("\xff\xff", 2));
        QTest::newRow("record past the stream") << longRecord << "is damaged";
        // Lengths inside records that FreeXL copies by, past the record (the first found by the fuzzer).
        // BIFF5 LABEL: row, column, format, then the text's length.
        QByteArray longLabel = fileBytes(QStringLiteral(ZOLT_FIXTURES "/biff5-by-script.xls"));
        QVERIFY(patchAfter(longLabel, QByteArray("\x04\x02\x10\x00", 4), 4 + 6, QByteArray("\xff\xff", 2)));
        QTest::newRow("label longer than its record") << longLabel << "is damaged";
        // The same behind an all-zero record, which ends a large workbook stream for FreeXL but not one
        // kept in the mini stream, as this one is (found by the fuzzer).
        QByteArray labelAfterZero = longLabel;
        QVERIFY(patchAfter(labelAfterZero, QByteArray("\x0a\x00\x00\x00\x09\x08", 6), 0, QByteArray(4, '\0')));
        QTest::newRow("long label after an all-zero record") << labelAfterZero << "is damaged";
        // BIFF8 FORMAT: its number, the code's length in characters, then its option byte (two bytes a
        // character).
        QByteArray longFormat = xls;
        QVERIFY(patchAfter(longFormat, QByteArray("\x1e\x04\x0c\x00", 4), 4 + 2, QByteArray("\xff\xff\x01", 3)));
        QTest::newRow("format code longer than its record") << longFormat << "is damaged";
        // The shared strings' first string marked as followed by formatting runs (their count then
        // taken from its text), and the record after the table made its CONTINUE: the runs reach far
        // past it.
        QByteArray longRuns = xls;
        QVERIFY(patchAfter(longRuns, QByteArray("\xfc\x00\xbc\x00", 4), 4 + 8 + 2, QByteArray("\x08", 1)));
        QVERIFY(patchAfter(longRuns, QByteArray("\xff\x00\x0a\x00", 4), 0, QByteArray("\x3c\x00", 2)));
        QTest::newRow("shared-string runs past the next record") << longRuns << "is damaged";
        // The first sheet's used range (DIMENSION) stretched to the format's last row and column, as one
        // stray cell there makes it: FreeXL would lay out every place of it.
        QByteArray stretched = xls;
        QVERIFY(patchAfter(stretched, QByteArray("\x00\x02\x0e\x00", 4), 4 + 4,
                           QByteArray("\x00\x00\x01\x00", 4)));
        QVERIFY(patchAfter(stretched, QByteArray("\x00\x02\x0e\x00", 4), 4 + 10, QByteArray("\x00\x01", 2)));
        QTest::newRow("used range stretched to the last row and column")
            << stretched << "has a sheet whose used range spans 65536 rows and 256 columns";
    }
    void notAWorkbook_refusedWithAReason() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString file = dir.filePath("prepared.xls");
        QVERIFY(writeBytes(file, bytes));
        XlsxSheet sheet;
        QString error;
        QVERIFY(!workbookfile::readActiveSheet(file, &sheet, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // A password-protected .xlsx is a compound file holding an encrypted package.
    void encryptedPackage_isNamedAsSuch() {
        QByteArray xls = fileBytes(QStringLiteral(ZOLT_FIXTURES "/made-by-spreadsheet-app.xls"));
        const QByteArray name("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
        const qsizetype at = xls.indexOf(name);
        QVERIFY(at >= 0);
        // Same length in the directory entry: "EncryptedPackage" needs 32 bytes and its length field.
        QByteArray entry = QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0\0\0", 34);
        xls.replace(at, 34, entry);
        xls[at + 0x40] = 34;
        QVERIFY(XlsWorkbookReader::isEncryptedPackage(xls));
        QTemporaryDir dir;
        const QString file = dir.filePath("locked.xlsx");
        QVERIFY(writeBytes(file, xls));
        XlsxSheet sheet;
        QString error;
        QVERIFY(!workbookfile::readActiveSheet(file, &sheet, &error));
        QVERIFY2(error.contains("password"), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(WorkbookReadTest)
#include "tst_workbookread.moc"
