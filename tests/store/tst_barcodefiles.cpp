/*
 * Checks the store's reads and writes of the barcode layout file and the count mode file. Each
 * test first fills the fields with values no file gives. After a read, the test can tell what the
 * read set from what it left alone. A failed read shows one message box and leaves both the fields
 * it could not take and the file on disk unchanged. A missing file is created and read back. The
 * count mode tests also follow values refused at read time through later saves and a fresh read.
 * Which lines and which failures are taken comes entirely from these rows, so a change to the
 * parsing rules shows up here first.
 */
#include "StoreTestFiles.h"

#include <QtTest>

namespace {
// The files' names inside the sandbox settings folder.
const QString kBarcode = "barcode format.txt";
const QString kCountMode = "count mode.txt";

// Copies the fixed-size layout arrays, five source slots and six packet slots, into QList<int> so
// they compare against the rows' list columns.
QList<int> list(const auto& a) {
    return QList<int>(a.begin(), a.end());
}

// A store whose layout fields hold values no file gives, to see what a read changed.
void preset(SettingsStore& s) {
    // A 9 in a slot, 8 in a flag, "pre" or -7 marks a field that no read touched. The value 0
    // could not serve as that mark, because files legitimately hold 0.
    s.SourceBarcode = {9, 9, 9, 9, 9};
    s.PacketBarcode = {9, 9, 9, 9, 9, 9};
    s.cDelimited = 8;
    s.initBarcode = 8;
    s.Counter_No = "pre";
    s.idMode = std::nullopt;
    s.iDelaytime = s.iBacNo = s.iPacNo = s.iNoPac = -7;
}

// Only the first character after each '=' is read. This gives an item count of 2 and orders 1, 2,
// 3, 4. Slots past the count are read as 0, so the result is {2,1,2,0,0}.
const QByteArray kSource =
    "SourceBarcode:items=2,SourceIDorder=1,CropNameorder=2,locationorder=3,Commentorder=4";
// The item count is 3, so the first three orders 1, 2 and 4 are kept and the rest are 0, giving
// {3,1,2,4,0,0}.
const QByteArray kPacket = "PacketBarcode:items=3,PacketIDorder=1,SourceIDorder=2,Number_perpacketOrder=4,"
                           "Locationorder=0,Commentorder=0";
} // namespace

class BarcodeFilesTest : public QObject {
    Q_OBJECT
private slots:
    // Start-up sets the delimiter, init flag and counter before reading. The created file's last
    // three lines carry exactly those values. The two layout lines get fixed defaults, so the 9s
    // are replaced by 0s and the packet slots by {1,1,0,0,0,0}.
    void missingBarcodeFile_isCreatedFromDefaultsAndStartupCounter() {
        StoreSandbox sb;
        SettingsStore s;
        preset(s);
        s.cDelimited = 0;
        s.initBarcode = 0;
        s.Counter_No = " 1"; // what start-up puts in before reading
        QVERIFY(s.readBarcodeFile());
        QCOMPARE(list(s.SourceBarcode), QList<int>({0, 0, 0, 0, 0}));
        QCOMPARE(list(s.PacketBarcode), QList<int>({1, 1, 0, 0, 0, 0}));
        QCOMPARE(
            sb.read(kBarcode),
            crlf(expected::barcodeHeader() +
                 QStringList{"SourceBarcode:items=0,SourceIDorder=0,CropNameorder=0,locationorder=0,"
                             "Commentorder=0",
                             "PacketBarcode:items=1,PacketIDorder=1,SourceIDorder=0,Number_perpacketOrder=0,"
                             "Locationorder=0,Commentorder=0",
                             "Delimited=0", "initBarcode=0", "Counter_No= 1"}));
        QCOMPARE(sb.diagnostics,
                 QStringList{"barcode format.txt are not found, Software will create a default file"});
        QVERIFY(sb.boxes.box().shown.empty());

        // And it reads back to the same values.
        SettingsStore t;
        // The preset is applied again so the read-back values are known to come from the file just
        // created.
        preset(t);
        QVERIFY(t.readBarcodeFile());
        QCOMPARE(list(t.PacketBarcode), QList<int>({1, 1, 0, 0, 0, 0}));
        QCOMPARE(t.cDelimited, 0);
        QCOMPARE(t.Counter_No, QString(" 1"));
    }

    // Lines are taken by position, so their names do not matter. Blank lines and lines starting
    // with '/' are skipped, and a line after the fifth is ignored. The counter keeps everything
    // after the first '=' as text, blanks included.
    void readBarcodeFile_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<int>>("source");
        QTest::addColumn<QList<int>>("packet");
        QTest::addColumn<int>("delimiter");
        QTest::addColumn<int>("init");
        QTest::addColumn<QString>("counter");
        const QByteArray tail = "Delimited=1\r\ninitBarcode=1\r\nCounter_No= 7 \r\n";

        QTest::newRow("slots beyond the item count are 0")
            << QByteArray("//h\r\n" + kSource + "\r\n" + kPacket + "\r\n" + tail) << true
            << QList<int>{2, 1, 2, 0, 0} << QList<int>{3, 1, 2, 4, 0, 0} << 1 << 1 << " 7 ";
        QTest::newRow("LF, blanks and comments between, sixth line ignored")
            << QByteArray("\n" + kSource + "\n\n/c\n" + kPacket +
                          "\nDelimited=3\ninitBarcode=0\nCounter_No=\n"
                          "SourceBarcode:items=4\n")
            << true << QList<int>{2, 1, 2, 0, 0} << QList<int>{3, 1, 2, 4, 0, 0} << 3 << 0 << "";
        QTest::newRow("CR and byte-order mark")
            << QByteArray("\xEF\xBB\xBF//h\r" + kSource + "\r" + kPacket + "\r" +
                          "Delimited=2\rinitBarcode=1\r"
                          "Counter_No=12=3\r")
            << true << QList<int>{2, 1, 2, 0, 0} << QList<int>{3, 1, 2, 4, 0, 0} << 2 << 1 << "12=3";
        // "A=12,B=34,C=56" gives a count of 1 from the '1' and one slot from the '3', so the
        // result is {1,3,0,0,0}. "D=9x" gives 9, "I=10" gives 1, and "N=a=b" gives the counter
        // "a=b".
        QTest::newRow("only the character after '=' counts")
            << QByteArray("A=12,B=34,C=56\r\nP=0\r\nD=9x\r\nI=10\r\nN=a=b\r\n") << true
            << QList<int>{1, 3, 0, 0, 0} << QList<int>{0, 0, 0, 0, 0, 0} << 9 << 1 << "a=b";
        // A count of 5 is more than the five-slot layout can hold after its count. No order is
        // read, so the slots keep 9 and the read still succeeds.
        QTest::newRow("item count above the slots keeps the order numbers")
            << QByteArray("S=5\r\nP=7\r\n") << true << QList<int>{5, 9, 9, 9, 9}
            << QList<int>{7, 9, 9, 9, 9, 9} << 8 << 8 << "pre";
        QTest::newRow("all slots read when the count fills the layout")
            << QByteArray("S=4=1=2=3=4\r\nP=5=1=2=3=4=5\r\n") << true << QList<int>{4, 1, 2, 3, 4}
            << QList<int>{5, 1, 2, 3, 4, 5} << 8 << 8 << "pre";
        // A count of 3 needs three more '=' but finds two. The values read up to that point stay,
        // and the packet line is never reached.
        QTest::newRow("too few '=' keeps what was read before")
            << QByteArray("S=3=1=2\r\nP=0\r\n") << false << QList<int>{3, 1, 2, 9, 9}
            << QList<int>{9, 9, 9, 9, 9, 9} << 8 << 8 << "pre";
        QTest::newRow("letter after '='")
            << QByteArray(kSource + "\r\nP=x\r\n") << false << QList<int>{2, 1, 2, 0, 0}
            << QList<int>{9, 9, 9, 9, 9, 9} << 8 << 8 << "pre";
        QTest::newRow("blank after '='") << QByteArray("S= 1\r\n") << false << QList<int>{9, 9, 9, 9, 9}
                                         << QList<int>{9, 9, 9, 9, 9, 9} << 8 << 8 << "pre";
        QTest::newRow("'=' ends the line")
            << QByteArray("S=0\r\nP=0\r\nDelimited=\r\n") << false << QList<int>{0, 0, 0, 0, 0}
            << QList<int>{0, 0, 0, 0, 0, 0} << 8 << 8 << "pre";
        // The delimiter and init flag are read as 0 before the counter line fails, so only the
        // counter keeps "pre".
        QTest::newRow("counter line without '='")
            << QByteArray("S=0\r\nP=0\r\nD=0\r\nI=0\r\nCounter 3\r\n") << false << QList<int>{0, 0, 0, 0, 0}
            << QList<int>{0, 0, 0, 0, 0, 0} << 0 << 0 << "pre";
        QTest::newRow("non-ASCII digit is not a digit")
            << QByteArray("S=\xD9\xA1\r\n") << false << QList<int>{9, 9, 9, 9, 9}
            << QList<int>{9, 9, 9, 9, 9, 9} << 8 << 8 << "pre";
    }
    // Whether the read succeeds or fails, the file's bytes stay as written.
    void readBarcodeFile() {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        StoreSandbox sb;
        sb.write(kBarcode, body);
        SettingsStore s;
        preset(s);
        QCOMPARE(s.readBarcodeFile(), ok);
        QTEST(list(s.SourceBarcode), "source");
        QTEST(list(s.PacketBarcode), "packet");
        QTEST(s.cDelimited, "delimiter");
        QTEST(s.initBarcode, "init");
        QTEST(s.Counter_No, "counter");
        QCOMPARE(int(sb.boxes.box().shown.size()), ok ? 0 : 1);
        if (!ok) {
            QCOMPARE(sb.boxes.box().shown[0].caption, QString("Read fileDialogue Frame"));
            QVERIFY(!sb.boxes.box().shown[0].text.isEmpty());
        }
        QCOMPARE(sb.read(kBarcode), body);
    }

    // The written file must read back to the same layout, flags and counter, including the
    // counter's leading blank.
    void barcodeFile_writtenValuesReadBack() {
        StoreSandbox sb;
        SettingsStore s;
        s.SourceBarcode = {3, 1, 3, 2, 0};
        s.PacketBarcode = {2, 2, 1, 0, 0, 0};
        s.cDelimited = 3;
        s.initBarcode = 1;
        s.Counter_No = " 12";
        QVERIFY(s.writeBarcodeFile(sb.path(kBarcode)));
        SettingsStore t;
        preset(t);
        QVERIFY(t.readBarcodeFile());
        QCOMPARE(t.SourceBarcode, s.SourceBarcode);
        QCOMPARE(t.PacketBarcode, s.PacketBarcode);
        QCOMPARE(t.cDelimited, 3);
        QCOMPARE(t.initBarcode, 1);
        QCOMPARE(t.Counter_No, QString(" 12"));
    }

    // Neither read creates the folder. Each file adds two diagnostics: the second reports the
    // barcode file's write failure and the third announces the count mode file.
    void missingFolder_failsBothFilesWithoutCreatingIt() {
        StoreSandbox sb;
        sb.removeSettingsFolder();
        SettingsStore s;
        QVERIFY(!s.readBarcodeFile());
        QVERIFY(!s.readCountmode());
        QVERIFY(!QDir(SettingsStore::Path_File()).exists());
        QCOMPARE(sb.diagnostics.size(), 4);
        QVERIFY(sb.diagnostics[1].startsWith("Write barcod format file failed ! "));
        QCOMPARE(sb.diagnostics[2],
                 QString("count mode.txt.txt are not found, Software will create a default file"));
    }

    // The created defaults are mode 0 (no codes), a delay of 250, batch 20, packet 1 and 90 per
    // packet.
    void missingCountMode_isCreatedWithDefaults() {
        StoreSandbox sb;
        SettingsStore s;
        preset(s);
        QVERIFY(s.readCountmode());
        QCOMPARE(s.idMode, std::optional(IdMode::NoCodes));
        QCOMPARE(QList<int>({s.iDelaytime, s.iBacNo, s.iPacNo, s.iNoPac}), QList<int>({250, 20, 1, 90}));
        QCOMPARE(sb.read(kCountMode),
                 crlf(expected::countModeHeader() + QStringList{"CountMode=0", "DelayTime=250", "Batch_No=20",
                                                                "Packet_No=1", "No_Per_Packet=90"}));
    }

    // Numbers may have blanks or a tab around them and a leading '+'. The mode takes only the
    // first character after '=', so "1x" gives mode 1. A refused number falls back to that field's
    // default while later lines are still read. A missing line leaves its field untouched.
    void readCountmode_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<std::optional<IdMode>>("mode");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("all five")
            << QByteArray(
                   "//h\r\nCountMode=2\r\nDelayTime=300\r\nBatch_No=3\r\nPacket_No=4\r\nNo_Per_Packet=50\r\n")
            << true << std::optional(IdMode::PacketCodes) << QList<int>{300, 3, 4, 50};
        QTest::newRow("blanks around numbers, comments between, sixth ignored")
            << QByteArray(
                   "\nCountMode=1x\n/c\nDelayTime= 120 \n\nBatch_No=\t5\nPacket_No=+6\nNo_Per_Packet=+60\n"
                   "Extra=zz\n")
            << true << std::optional(IdMode::SourceCodes) << QList<int>{120, 5, 6, 60};
        QTest::newRow("fewer lines leave the rest")
            << QByteArray("CountMode=0\rDelayTime=10\r") << true << std::optional(IdMode::NoCodes) << QList<int>{10, -7, -7, -7};
        QTest::newRow("delay not an integer, mode read before and count after stay")
            << QByteArray("CountMode=1\r\nDelayTime=2 50\r\nBatch_No=3\r\n") << false << std::optional(IdMode::SourceCodes)
            << QList<int>{250, 3, -7, -7};
        QTest::newRow("empty number") << QByteArray("CountMode=1\r\nDelayTime=\r\n") << false << std::optional(IdMode::SourceCodes)
                                      << QList<int>{250, -7, -7, -7};
        // The value does not fit in an int, so it is refused and the delay falls back to 250.
        QTest::newRow("number too large") << QByteArray("CountMode=1\r\nDelayTime=99999999999\r\n") << false
                                          << std::optional(IdMode::SourceCodes) << QList<int>{250, -7, -7, -7};
        // An empty or unknown mode leaves no mode at all rather than a default.
        QTest::newRow("empty mode") << QByteArray("CountMode=\r\nDelayTime=10\r\n") << false << std::optional<IdMode>()
                                    << QList<int>{10, -7, -7, -7};
        QTest::newRow("mode not 0, 1 or 2")
            << QByteArray("CountMode=3\r\nDelayTime=10\r\nBatch_No=2\r\n") << false << std::optional<IdMode>()
            << QList<int>{10, 2, -7, -7};
        QTest::newRow("mode line without '='")
            << QByteArray("CountMode 1\r\nDelayTime=10\r\n") << false << std::optional<IdMode>() << QList<int>{10, -7, -7, -7};
        QTest::newRow("counts that are not numbers leave only those fields")
            << QByteArray(
                   "CountMode=2\r\nDelayTime=300\r\nBatch_No=abc\r\nPacket_No=4\r\nNo_Per_Packet=5x\r\n")
            << false << std::optional(IdMode::PacketCodes) << QList<int>{300, 20, 4, 90};
        // The delay goes to the card and the counts into the plan: only what the station's own
        // screens accept is taken, anything else gives way to the field's default.
        QTest::newRow("out of range: the defaults")
            << QByteArray(
                   "CountMode=1\r\nDelayTime=100000\r\nBatch_No=1021\r\nPacket_No=-1\r\nNo_Per_Packet=4\r\n")
            << false << std::optional(IdMode::SourceCodes) << QList<int>{250, 20, 1, 90};
        // Together with the out-of-range row these give the accepted ranges. The delay runs from
        // 10 to 1000, the batch from 0 to 1020, the packet from 0 to 200 and the number per packet
        // from 5 to 6500. So 100000, 1021, -1 and 4 all fall back to their defaults.
        QTest::newRow("the lower limits pass")
            << QByteArray("CountMode=0\r\nDelayTime=10\r\nBatch_No=0\r\nPacket_No=0\r\nNo_Per_Packet=5\r\n")
            << true << std::optional(IdMode::NoCodes) << QList<int>{10, 0, 0, 5};
        QTest::newRow("the upper limits pass")
            << QByteArray("CountMode=2\r\nDelayTime=1000\r\nBatch_No=1020\r\nPacket_No=200\r\nNo_Per_Packet="
                          "6500\r\n")
            << true << std::optional(IdMode::PacketCodes) << QList<int>{1000, 1020, 200, 6500};
    }
    // Any failure shows exactly one box with this caption, and the file is left as it was.
    void readCountmode() {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        StoreSandbox sb;
        sb.write(kCountMode, body);
        SettingsStore s;
        preset(s);
        QCOMPARE(s.readCountmode(), ok);
        QTEST(s.idMode, "mode");
        QTEST(QList<int>({s.iDelaytime, s.iBacNo, s.iPacNo, s.iNoPac}), "numbers");
        QCOMPARE(int(sb.boxes.box().shown.size()), ok ? 0 : 1);
        if (!ok)
            QCOMPARE(sb.boxes.box().shown[0].caption, QString("Read File Dialogue Frame"));
        QCOMPARE(sb.read(kCountMode), body);
    }

    // A line of megabytes once went whole into the message box, which took minutes to lay out.
    void longLine_isShownAsAShortExcerpt_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("start");
        QTest::newRow("mode line") << QByteArray("CountMode=")
                                   << QString("CountMode must be 0, 1 or 2: CountMode=xxx");
        QTest::newRow("delay line") << QByteArray("CountMode=1\r\nDelayTime=")
                                    << QString("count mode.txt line 2: DelayTime=xxx");
    }
    void longLine_isShownAsAShortExcerpt() {
        QFETCH(QByteArray, before);
        QFETCH(QString, start);
        StoreSandbox sb;
        // `10 << 20` makes a line of 10485760 'x' characters. The message must still fit in 200
        // characters, starting with the expected words and cut short with "...".
        sb.write(kCountMode, before + QByteArray(10 << 20, 'x') + "\r\n");
        SettingsStore s;
        QVERIFY(!s.readCountmode());
        const QString text = sb.boxes.box().shown.at(0).text;
        QVERIFY2(text.size() <= 200, qPrintable(QString::number(text.size())));
        QVERIFY2(text.startsWith(start), qPrintable(text));
        QVERIFY(text.contains("..."));
    }

    // A save keeps the text of a refused value exactly as it was read, such as " 5x" with its
    // blank. A field the store set itself is written from the store instead.
    void refusedCountModeValues_surviveLaterSaves_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("newDelay"); // 0: the delay is not touched before the save
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<bool>("fixed"); // nothing refused is left in the file
        QTest::newRow("unrelated save keeps the refused counts as written")
            << QByteArray("CountMode=2\r\nDelayTime=300\r\nBatch_No=abc\r\nPacket_No=4\r\nNo_Per_Packet= 5x\r\n")
            << 320
            << QStringList{"CountMode=2", "DelayTime=320", "Batch_No=abc", "Packet_No=4", "No_Per_Packet= 5x"}
            << false;
        QTest::newRow("refused mode is kept")
            << QByteArray("CountMode=7\r\nDelayTime=300\r\nBatch_No=1\r\nPacket_No=4\r\nNo_Per_Packet=5\r\n")
            << 0 << QStringList{"CountMode=7", "DelayTime=300", "Batch_No=1", "Packet_No=4", "No_Per_Packet=5"}
            << false;
        QTest::newRow("a delay saved by the operator replaces the refused one")
            << QByteArray(
                   "CountMode=1\r\nDelayTime=fast\r\nBatch_No=2\r\nPacket_No=3\r\nNo_Per_Packet=40\r\n")
            << 320
            << QStringList{"CountMode=1", "DelayTime=320", "Batch_No=2", "Packet_No=3", "No_Per_Packet=40"}
            << true;
    }
    // The store reads nothing before the refused read, just as at start-up. The new store at the
    // end checks whether the saved file now passes.
    void refusedCountModeValues_surviveLaterSaves() {
        QFETCH(QByteArray, body);
        QFETCH(int, newDelay);
        QFETCH(QStringList, written);
        QFETCH(bool, fixed);
        StoreSandbox sb;
        sb.write(kCountMode, body);
        SettingsStore s; // as at start-up: nothing read yet
        QVERIFY(!s.readCountmode());
        // A value of 0 means the delay stays as it was, so the refused delay text is the one
        // written.
        if (newDelay)
            s.iDelaytime = newDelay; // "Valve delay time" OK
        QVERIFY(s.writeCountmode(sb.path(kCountMode)));
        const QByteArray expectedFile = crlf(expected::countModeHeader() + written);
        QCOMPARE(sb.read(kCountMode), expectedFile);
        // Saving again changes nothing, and the next start-up still reports what is left to fix.
        QVERIFY(s.writeCountmode(sb.path(kCountMode)));
        QCOMPARE(sb.read(kCountMode), expectedFile);
        SettingsStore next;
        QCOMPARE(next.readCountmode(), fixed);
    }

    // A successful read drops the refused text it kept before. After that, the store's own batch
    // number of 0 is what gets saved.
    void refusedCountModeValue_isForgottenByANewRead() {
        StoreSandbox sb;
        sb.write(kCountMode, "CountMode=1\r\nDelayTime=300\r\nBatch_No=abc\r\n");
        SettingsStore s;
        QVERIFY(!s.readCountmode());
        // The maintainer fixes the file; what the store writes from then on is its own value.
        sb.write(kCountMode, "CountMode=1\r\nDelayTime=300\r\nBatch_No=6\r\n");
        QVERIFY(s.readCountmode());
        s.iBacNo = 0;
        QVERIFY(s.writeCountmode(sb.path(kCountMode)));
        QVERIFY(sb.read(kCountMode).contains("\r\nBatch_No=0\r\n"));
    }

    // The path is built with a backslash before the name, and the write lands in the sandbox's own
    // count mode.txt. The store starts from defaults with only the delay changed, so every line of
    // the old file is replaced.
    void writeCountmode_replacesTheFile() {
        StoreSandbox sb;
        sb.write(kCountMode, "CountMode=2\r\nDelayTime=1\r\n");
        SettingsStore s;
        s.defaultCountmode();
        s.iDelaytime = 75;
        QVERIFY(s.writeCountmode(SettingsStore::Path_File() + "\\count mode.txt"));
        QCOMPARE(sb.read(kCountMode),
                 crlf(expected::countModeHeader() + QStringList{"CountMode=0", "DelayTime=75", "Batch_No=20",
                                                                "Packet_No=1", "No_Per_Packet=90"}));
    }
};

// Runs without a GUI, and message boxes are only recorded by the sandbox.
QTEST_GUILESS_MAIN(BarcodeFilesTest)
#include "tst_barcodefiles.moc"
