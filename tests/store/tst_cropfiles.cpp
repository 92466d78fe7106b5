/*
 * Tests how SettingsStore reads and writes the crop parameter file and the stored program list
 * inside a StoreSandbox, which redirects the settings folder, collects diagnostics and records
 * message boxes. Reading splits each non-comment line at its first commas into a row of cropParam
 * and counts the rows in m_iSize. Each value is checked against a range, with a default put in its
 * place when it falls outside. Writing either adds rows or replaces the file under a header,
 * depending on a mode number. Each test builds its own sandbox and store, so neither files nor
 * rows carry over between tests.
 */
#include "StoreTestFiles.h"

#include <QtTest>

namespace {
// File names relative to the sandbox's settings folder.
const QString kCrop = "SeedPara_TS.txt";
const QString kStored = "stored program.txt";

// The five crops written into a new crop file after its header, in this order.
QStringList defaultRows() {
    return {"Corn,6,50,250,15,15", "Soybean,5,40,250,12,12", "Canola,1,5,250,1,1", "Wheat,2,30,250,5,5",
            "Sunflower,8,50,250,15,15"};
}

// Copies the first cells columns of row r; asking for seven cells of a crop row shows that the
// seventh is left empty.
QStringList rowCells(const SettingsStore& s, int r, int cells) {
    QStringList out;
    for (int c = 0; c < cells; ++c)
        out << s.cropParam[r][c];
    return out;
}
} // namespace

class CropFilesTest : public QObject {
    Q_OBJECT
private slots:
    // A missing crop file is created with the header and the five default rows, the defaults are
    // loaded, and one diagnostic names the missing file.
    void missingCropFile_isCreatedWithHeaderAndFiveDefaults() {
        StoreSandbox sb;
        SettingsStore s;
        QVERIFY(s.readCropFile(kCrop));
        QCOMPARE(s.m_iSize, 5);
        QCOMPARE(rowCells(s, 4, 7), QStringList({"Sunflower", "8", "50", "250", "15", "15", ""}));
        QCOMPARE(sb.read(kCrop), crlf(expected::cropHeader() + defaultRows()));
        QCOMPARE(sb.diagnostics,
                 QStringList{"SeedPara_TS.txt not found, Software will create a default file"});
    }

    // Without the settings folder the file cannot be created, so the read reports failure, but the
    // defaults loaded for the attempt stay in cropParam.
    void missingCropFileWithoutFolder_failsLikeAReadFailure() {
        StoreSandbox sb;
        sb.removeSettingsFolder();
        SettingsStore s;
        QVERIFY(!s.readCropFile(kCrop));
        QVERIFY(!sb.exists(kCrop));
        QVERIFY(!QDir(SettingsStore::Path_File()).exists()); // never creates the folder
        QCOMPARE(s.m_iSize, 5);                         // the defaults still serve this run
        QVERIFY(sb.diagnostics.last().startsWith("Read crop file failed :"));
    }

    // Line ends may be CR LF, LF or CR alone; lines starting with '/' are comments, and a leading
    // byte-order mark is skipped. A line is cut at its first five commas only, so a sixth comma
    // stays in the last cell and cells keep their blanks. A line with fewer commas, or an empty
    // line, stops the read, and the rows before it stay.
    void readCropFile_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("lastRow");
        QTest::newRow("CR LF") << QByteArray("//c\r\nA,1,20,250,4,5\r\nB,6,70,80,9,10\r\n") << true << 2
                               << QStringList{"B", "6", "70", "80", "9", "10", ""};
        QTest::newRow("LF, no final line end") << QByteArray("A,1,20,250,4,5\nB,6,70,80,9,10") << true << 2
                                               << QStringList{"B", "6", "70", "80", "9", "10", ""};
        QTest::newRow("CR only") << QByteArray("/x\rA,1,20,250,4,5\rB,6,70,80,9,10\r") << true << 2
                                 << QStringList{"B", "6", "70", "80", "9", "10", ""};
        QTest::newRow("byte-order mark before a comment")
            << QByteArray("\xEF\xBB\xBF//c\r\nA,1,20,250,4,5\r\n") << true << 1
            << QStringList{"A", "1", "20", "250", "4", "5", ""};
        QTest::newRow("sixth comma stays in the last cell")
            << QByteArray("A,1,20,250,4,5,6\r\n") << true << 1
            << QStringList{"A", "1", "20", "250", "4", "5,6", ""};
        QTest::newRow("empty cells and blanks kept")
            << QByteArray(" A ,,20,,4, \r\n") << true << 1 << QStringList{" A ", "", "20", "", "4", " ", ""};
        QTest::newRow("four commas fail, earlier rows stay")
            << QByteArray("A,1,20,250,4,5\r\nB,1,20,250,4\r\nC,1,20,250,4,5\r\n") << false << 1
            << QStringList{"A", "1", "20", "250", "4", "5", ""};
        QTest::newRow("empty line fails") << QByteArray("A,1,20,250,4,5\r\n\r\nC,1,20,250,4,5\r\n") << false
                                          << 1 << QStringList{"A", "1", "20", "250", "4", "5", ""};
    }
    void readCropFile() {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(int, rows);
        QFETCH(QStringList, lastRow);
        StoreSandbox sb;
        sb.write(kCrop, body);
        SettingsStore s;
        QCOMPARE(s.readCropFile(kCrop), ok);
        QCOMPARE(s.m_iSize, rows);
        // The seventh cell of a crop row stays empty, since crop lines carry six values.
        if (rows > 0)
            QCOMPARE(rowCells(s, rows - 1, 7), lastRow);
        // A failed read says why, then where the copy of the unread file is.
        QCOMPARE(sb.diagnostics.size(), ok ? 0 : 2);
        if (!ok)
            QVERIFY(sb.diagnostics.first().startsWith("Read crop file failed :"));
        QCOMPARE(sb.read(kCrop), body); // reading never rewrites
    }

    void readCropFile_fiftyRowsFitTheFirstExtraFails_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("ok");
        QTest::newRow("50") << 50 << true;
        QTest::newRow("51") << 51 << false;
    }
    // Fifty rows is the capacity: the 51st line fails the read while the first fifty stay loaded.
    void readCropFile_fiftyRowsFitTheFirstExtraFails() {
        QFETCH(int, lines);
        QFETCH(bool, ok);
        StoreSandbox sb;
        QByteArray body;
        for (int i = 0; i < lines; ++i)
            body += "C" + QByteArray::number(i) + ",1,20,250,4,5\r\n";
        sb.write(kCrop, body);
        SettingsStore s;
        QCOMPARE(s.readCropFile(kCrop), ok);
        QCOMPARE(s.m_iSize, 50);
        QCOMPARE(s.cropParam[49][0], QString("C49"));
    }

    // "Edit Seed Para" rewrites the file from the rows read: the copy keeps the ones after the bad line.
    void readCropFile_failedPartWay_keepsAnUnreadCopy() {
        // The bad line leaves only A loaded. writeCropFile then rewrites the file with that one
        // row, while the .unread copy from the failed read still holds the original bytes, B
        // included.
        StoreSandbox sb;
        const QByteArray body = "// crops\r\nA,1,2,3,4,5\r\nbroken line\r\nB,1,2,3,4,5\r\n";
        sb.write(kCrop, body);
        SettingsStore s;
        QVERIFY(!s.readCropFile(kCrop));
        QCOMPARE(s.m_iSize, 1);
        QVERIFY(s.writeCropFile(sb.path(kCrop), 0));
        QCOMPARE(sb.read(QString(kCrop) + ".unread"), body);
        QVERIFY(sb.diagnostics.contains("Crop file kept as " + sb.path(kCrop) + ".unread"));
        // A good read makes no copy.
        QVERIFY(QFile::remove(sb.path(kCrop) + ".unread"));
        // A fresh store reads the rewritten file with success, so no new copy appears.
        SettingsStore t;
        QVERIFY(t.readCropFile(kCrop));
        QVERIFY(!sb.exists(QString(kCrop) + ".unread"));
    }

    // Read rows go after those already in cropParam: five defaults plus one read row give m_iSize
    // 6, with X at index 5.
    void readCropFile_addsAfterRowsAlreadyThere() {
        StoreSandbox sb;
        sb.write(kCrop, "X,1,20,250,4,5\r\n");
        SettingsStore s;
        s.defaultcropPara();
        QVERIFY(s.readCropFile(kCrop));
        QCOMPARE(s.m_iSize, 6);
        QCOMPARE(s.cropParam[5][0], QString("X"));
    }

    // A directory in place of the file makes the read fail; besides the diagnostic, one message
    // box names the file and the cause.
    void readCropFile_unreadableFileFails() {
        StoreSandbox sb;
        QDir().mkpath(sb.path(kCrop)); // exists, but is not a file
        SettingsStore s;
        QVERIFY(!s.readCropFile(kCrop));
        QVERIFY(sb.diagnostics.last().startsWith("Read crop file failed :"));
        // Like the other settings files, the operator is told which file and why.
        QCOMPARE(int(sb.boxes.box().shown.size()), 1);
        QVERIFY(sb.boxes.box().shown[0].text.startsWith("SeedPara_TS.txt cannot be read: "));
    }

    // Whatever a file says, a value the crop dialogs would not accept never reaches the card.
    void outOfRangeValues_areRefusedWithTheirDefaults_data() {
        // Ranges: sensitivity 1-10, feed speed 3-250, valve close delay 50-250 and both gate gaps
        // 1-20. A refused value is replaced by the default of the crop with that name, or by
        // Corn's values for an unknown name. Each refusal is one line of the message.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QStringList>("said");
        // Refusals make a crop file read return false, yet the rows are still loaded with their
        // replacements.
        QTest::newRow("crop speeds far out, the crop's own default")
            << kCrop << QByteArray("//h\r\nSoybean,5,100000,250,12,12\r\nWheat,2,-40,250,5,5\r\n") << false
            << QStringList{"Wheat", "2", "30", "250", "5", "5", ""}
            << QStringList{"SeedPara_TS.txt line 2: feed speed 100000 is outside 3-250; 40 is used",
                           "SeedPara_TS.txt line 3: feed speed -40 is outside 3-250; 30 is used"};
        QTest::newRow("every field of an unknown crop, just outside")
            << kCrop << QByteArray("Rye,11,2,49,0,21\r\n") << false
            << QStringList{"Rye", "6", "50", "250", "15", "15", ""}
            << QStringList{"SeedPara_TS.txt line 1: sensitivity 11 is outside 1-10; 6 is used",
                           "SeedPara_TS.txt line 1: feed speed 2 is outside 3-250; 50 is used",
                           "SeedPara_TS.txt line 1: valve close delay 49 is outside 50-250; 250 is used",
                           "SeedPara_TS.txt line 1: horizontal gate gap 0 is outside 1-20; 15 is used",
                           "SeedPara_TS.txt line 1: vertical gate gap 21 is outside 1-20; 15 is used"};
        // The limits are inclusive, and " 250 " is accepted with its blanks kept in the cell.
        QTest::newRow("the limits themselves pass")
            << kCrop << QByteArray("Rye,10, 250 ,50,1,20\r\n") << true
            << QStringList{"Rye", "10", " 250 ", "50", "1", "20", ""} << QStringList{};
        // In a stored program row the third and fourth cells are the high and low feed speeds. The
        // low speed is checked after the high one is settled, against 3 up to that high speed.
        // These refusals do not make readStoredPrm return false.
        QTest::newRow("program speeds: the low one follows the high one")
            << kStored << QByteArray("P,6,300,2,250,15,15\r\n") << true
            << QStringList{"P", "6", "50", "16", "250", "15", "15"}
            << QStringList{"stored program.txt line 1: high feed speed 300 is outside 3-250; 50 is used",
                           "stored program.txt line 1: low feed speed 2 is outside 3-50; 16 is used"};
        // Low speed 6 lies inside 3-250 but above the high speed 5, so it is refused too.
        QTest::newRow("program low speed above its high speed")
            << kStored << QByteArray("Canola,1,5,6,250,1,1\r\n") << true
            << QStringList{"Canola", "1", "5", "4", "250", "1", "1"}
            << QStringList{"stored program.txt line 1: low feed speed 6 is outside 3-5; 4 is used"};
    }
    void outOfRangeValues_areRefusedWithTheirDefaults() {
        QFETCH(QString, file);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QStringList, row);
        QFETCH(QStringList, said);
        StoreSandbox sb;
        sb.write(file, body);
        SettingsStore s;
        // Both readers run the range checks; the row's file decides which reader is called.
        QCOMPARE(file == kCrop ? s.readCropFile(file) : s.readStoredPrm(file), ok);
        QCOMPARE(rowCells(s, s.m_iSize - 1, 7), row);
        // All refusals from one read go into a single box.
        const auto& shown = sb.boxes.box().shown;
        QCOMPARE(int(shown.size()), said.isEmpty() ? 0 : 1);
        if (!said.isEmpty()) {
            QCOMPARE(shown[0].text, said.join('\n'));
            QCOMPARE(shown[0].caption, QString("Read File Dialogue Frame"));
        }
        QCOMPARE(sb.read(file), body); // the file stays as the maintainer wrote it
    }

    // Twelve refusals give a box of eight listed lines plus a count of the remaining four.
    void manyRefusedValues_areCountedNotListed() {
        StoreSandbox sb;
        QByteArray body;
        for (int i = 0; i < 12; ++i)
            body += "C" + QByteArray::number(i) + ",6,999,250,15,15\r\n";
        sb.write(kCrop, body);
        SettingsStore s;
        QVERIFY(!s.readCropFile(kCrop));
        const QStringList lines = sb.boxes.box().shown.at(0).text.split('\n');
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines.last(), QString("and 4 more"));
    }

    // Each body holds no data line: no bytes, the header only, or one '/' line whose commas do not
    // make it data.
    void cropFileWithoutCrops_warnsAndCountsWithTheDefaults_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no bytes") << QByteArray();
        QTest::newRow("header only") << crlf(expected::cropHeader());
        QTest::newRow("a comment starting with one slash")
            << QByteArray("/ not data, even with commas,,,,,\r\n");
    }
    // A file without crops is left unchanged: the read fails, the five defaults are used, and one
    // box says so.
    void cropFileWithoutCrops_warnsAndCountsWithTheDefaults() {
        QFETCH(QByteArray, body);
        StoreSandbox sb;
        sb.write(kCrop, body);
        SettingsStore s;
        QVERIFY(!s.readCropFile(kCrop)); // the start-up warns
        QCOMPARE(s.m_iSize, 5);
        QCOMPARE(rowCells(s, 0, 6), QStringList({"Corn", "6", "50", "250", "15", "15"}));
        QCOMPARE(int(sb.boxes.box().shown.size()), 1);
        QCOMPARE(sb.boxes.box().shown[0].text,
                 QString("SeedPara_TS.txt holds no crop; the default crops are used"));
        QCOMPARE(sb.read(kCrop), body);
    }

    // Only the first m_iSize rows are written, each as its first six cells, so the seventh cell
    // never reaches the file.
    void writeCropFile_modes() {
        StoreSandbox sb;
        SettingsStore s;
        s.m_iSize = 2;
        s.cropParam[0] = {"A", "1", "2", "3", "4", "5", "ignored"};
        s.cropParam[1] = {"B", "", "", "", "", "", ""};
        const QStringList rows = {"A,1,2,3,4,5", "B,,,,,"};
        // A missing file gets the header whatever the mode.
        QVERIFY(s.writeCropFile(sb.path(kCrop), 1));
        QCOMPARE(sb.read(kCrop), crlf(expected::cropHeader() + rows));
        // Another mode on an existing file appends the rows, without a header.
        QVERIFY(s.writeCropFile(sb.path(kCrop), 3));
        QCOMPARE(sb.read(kCrop), crlf(expected::cropHeader() + rows + rows));
        // Mode 0 replaces the whole file.
        s.m_iSize = 1;
        QVERIFY(s.writeCropFile(sb.path(kCrop), 0));
        QCOMPARE(sb.read(kCrop), crlf(expected::cropHeader() + QStringList{"A,1,2,3,4,5"}));
    }

    // A drive-letter path with backslashes and Path_File() joined with a backslash both land on
    // the sandbox's crop file.
    void writeCropFile_acceptsTheBackslashPathCallersBuild() {
        StoreSandbox sb;
        SettingsStore s;
        s.defaultcropPara();
        QVERIFY(s.writeCropFile("c:\\Ridev Uravav Eved Adivodi\\Counter File\\SeedPara_TS.txt", 0));
        QVERIFY(s.writeCropFile(SettingsStore::Path_File() + "\\SeedPara_TS.txt", 0));
        QCOMPARE(sb.read(kCrop), crlf(expected::cropHeader() + defaultRows()));
    }

    // An append first ends an unterminated last line with CR LF, so the new row does not join it.
    void appendAfterALastLineWithoutLineEnd_startsANewLine() {
        StoreSandbox sb;
        sb.write(kCrop, "A,1,2,3,4,5");
        SettingsStore s;
        s.m_iSize = 1;
        s.cropParam[0] = {"B", "1", "2", "3", "4", "5", ""};
        QVERIFY(s.writeCropFile(sb.path(kCrop), 1));
        QCOMPARE(sb.read(kCrop), QByteArray("A,1,2,3,4,5\r\nB,1,2,3,4,5\r\n"));
    }

    // FileSizeLimit caps how much a write may store while it lives. The replacement fails, the old
    // file keeps its bytes, and no other file is left in the folder.
    void failedWrite_keepsTheOldFileAndSaysSo() {
        StoreSandbox sb;
        const QByteArray old = "//old\r\nA,1,2,3,4,5\r\n";
        sb.write(kCrop, old);
        SettingsStore s;
        s.defaultcropPara();
        bool ok = true;
        {
            FileSizeLimit limit(200); // the header alone is larger
            ok = s.writeCropFile(sb.path(kCrop), 0);
        }
        QVERIFY(!ok);
        QCOMPARE(sb.read(kCrop), old);
        QCOMPARE(QDir(SettingsStore::Path_File()).entryList(QDir::Files), QStringList{kCrop}); // no leftovers
        QVERIFY(sb.diagnostics.last().startsWith("Write crop file failed ! "));
    }

    // A row longer than the space left makes the append fail with the old bytes intact, not with a
    // half-written line.
    void failedAppend_leavesNoPartLineBehind() {
        StoreSandbox sb;
        const QByteArray old = "//old\r\nOld,1,2,3,4,5,6\r\n";
        sb.write(kStored, old);
        SettingsStore s;
        s.cropParam[0] = {QString(300, 'x'), "1", "2", "3", "4", "5", "6"};
        bool ok = true;
        {
            FileSizeLimit limit(old.size() + 100);
            ok = s.writeStoredPrm(sb.path(kStored), 0);
        }
        QVERIFY(!ok);
        QCOMPARE(sb.read(kStored), old);
    }

    void writeStoredPrm_missingFile_createsHeaderAndRowZeroOnly_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 0") << 0;
        QTest::newRow("mode 1") << 1;
        QTest::newRow("mode 2") << 2;
    }
    // With no file, every mode writes the header and row 0 only, and m_iSize drops to 1 to match.
    void writeStoredPrm_missingFile_createsHeaderAndRowZeroOnly() {
        QFETCH(int, mode);
        StoreSandbox sb;
        SettingsStore s;
        s.m_iSize = 3;
        s.cropParam[0] = {"P1", "5", "60", "20", "250", "12", "12"};
        s.cropParam[1] = {"P2", "5", "60", "20", "250", "12", "12"};
        QVERIFY(s.writeStoredPrm(sb.path(kStored), mode));
        QCOMPARE(s.m_iSize, 1);
        QCOMPARE(sb.read(kStored),
                 crlf(expected::storedProgramListHeader() + QStringList{"P1,5,60,20,250,12,12"}));
    }

    // On an existing file, mode 2 writes nothing, mode 0 appends row 0 without a header, and mode
    // 1 rewrites all m_iSize rows under a fresh header. Empty cells are written as nothing between
    // commas.
    void writeStoredPrm_existingFile() {
        StoreSandbox sb;
        const QByteArray old = crlf({"//head", "Old,1,2,3,4,5,6"});
        sb.write(kStored, old);
        SettingsStore s;
        s.m_iSize = 2;
        s.cropParam[0] = {"New", "1", "", "3", "4", "5", "6"};
        s.cropParam[1] = {"Two", "1", "2", "3", "4", "5", "6"};
        QVERIFY(s.writeStoredPrm(sb.path(kStored), 2)); // writes nothing
        QCOMPARE(sb.read(kStored), old);
        QVERIFY(s.writeStoredPrm(sb.path(kStored), 0)); // appends row 0
        QCOMPARE(sb.read(kStored), old + "New,1,,3,4,5,6\r\n");
        QVERIFY(s.writeStoredPrm(sb.path(kStored), 1)); // rewrites every row
        QCOMPARE(sb.read(kStored),
                 crlf(expected::storedProgramListHeader() + QStringList{"New,1,,3,4,5,6", "Two,1,2,3,4,5,6"}));
        QCOMPARE(s.m_iSize, 2);
    }

    // Writing never creates the settings folder.
    void writeStoredPrm_missingFolderFails() {
        StoreSandbox sb;
        sb.removeSettingsFolder();
        SettingsStore s;
        QVERIFY(!s.writeStoredPrm(sb.path(kStored), 0));
        QVERIFY(!QDir(SettingsStore::Path_File()).exists());
    }

    // A missing stored program file is not created, unlike the crop file, and it gives one
    // diagnostic. Stored rows need six commas: the seventh cell takes the rest of the line, and
    // the five-comma line stops the read after one row.
    void readStoredPrm() {
        StoreSandbox sb;
        SettingsStore s;
        QVERIFY(!s.readStoredPrm(kStored)); // missing: false, nothing created
        QVERIFY(!sb.exists(kStored));
        QCOMPARE(sb.diagnostics.size(), 1);

        sb.write(kStored, crlf({"//h", "P,1,20,5,250,5,6,7", "Q,1,2,3,4,5"}));
        QVERIFY(!s.readStoredPrm(kStored)); // second line has only five commas
        QCOMPARE(s.m_iSize, 1);
        QCOMPARE(rowCells(s, 0, 7), QStringList({"P", "1", "20", "5", "250", "5", "6,7"}));
        QVERIFY(sb.diagnostics.last().startsWith("Read crop file failed :"));
    }

    // Two mode 0 writes, the first of which creates the file with its header, read back as two
    // rows with their empty cells kept.
    void storedProgramList_roundTrip() {
        StoreSandbox sb;
        {
            SettingsStore s;
            s.cropParam[0] = {"First", "6", "50", "10", "250", "15", "15"};
            QVERIFY(s.writeStoredPrm(sb.path(kStored), 0));
            s.cropParam[0] = {"Second", "5", "", "", "250", "12", "12"};
            QVERIFY(s.writeStoredPrm(sb.path(kStored), 0));
        }
        SettingsStore t;
        QVERIFY(t.readStoredPrm(kStored));
        QCOMPARE(t.m_iSize, 2);
        QCOMPARE(rowCells(t, 1, 7), QStringList({"Second", "5", "", "", "250", "12", "12"}));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(CropFilesTest)
#include "tst_cropfiles.moc"
