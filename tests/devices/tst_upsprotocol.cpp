/*
 * Tests the protocol pieces under the UPS link directly, with no port or clock: classify sorts one
 * line into a LineKind, ReportState takes timed lines and keeps the blip count, the last report
 * time and the last lines read, LineAssembler cuts bytes into lines within a length limit and a
 * queue limit, and PowerWatch decides from the count and time when to arm and when the power is
 * lost. lossAt chains ReportState and PowerWatch the way a watch loop would, so the watch rows can
 * be written as timed lines.
 */
#include "devices/UpsProtocol.h"

#include <QtTest>

using namespace upsprotocol;

// Registers LineKind so QFETCH can carry it in a data column; QList<Timed> is registered below for
// the same reason.
Q_DECLARE_METATYPE(upsprotocol::LineKind)

namespace {

// One line and the time in ms at which it is taken.
struct Timed {
    qint64 ms;
    QByteArray line;
};

// The watch loop over the lines as read: the index of the line on which the power is declared lost,
// -1 when it never is.
int lossAt(const QList<Timed>& lines) {
    ReportState reports;
    PowerWatch watch;
    for (int i = 0; i < lines.size(); ++i) {
        // Only lines that ReportState takes as a message reach the watch; all other lines are
        // skipped.
        if (!reports.take(lines[i].line, lines[i].ms))
            continue;
        // The watch gets the blip count and the time of the last counted report, which is kept in
        // the same units as the ms given to take.
        switch (watch.onMessage(reports.com2_blips, reports.iTotal_sec)) {
        case PowerWatch::Step::Arm:
            // The watch remembers this time and measures later messages against it.
            watch.arm(reports.iTotal_sec);
            break;
        case PowerWatch::Step::Lost:
            // Returns the line's index in the list, counted from 0, not a count of lines.
            return i;
        default:
            break;
        }
    }
    return -1;
}

// Builds n backup reports with enough words to count, spaced gap ms apart from start.
QList<Timed> backupsEvery(qint64 start, qint64 gap, int n) {
    QList<Timed> out;
    for (int i = 0; i < n; ++i)
        out.append({start + i * gap, "*Backup 12 95%\r"});
    return out;
}

} // namespace

Q_DECLARE_METATYPE(QList<Timed>)

// The UPS monitor's lines: what each one is, what the link keeps of them, how bytes become lines, and
// when the watch declares the power lost.
class UpsProtocolTest : public QObject {
    Q_OBJECT
private slots:
    // The rows show the rules. A leading '$' makes a Reply whatever follows. "*Backup" or "*Main"
    // must be the exact first word, matched case-sensitively, and needs two more blank-separated
    // words. Any other word after '*' is OtherReport, and a line without a leading '*' or '$' is
    // Unused.
    void classify_byFirstCharacterAndWords_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<LineKind>("kind");
        QTest::newRow("empty") << QByteArray() << LineKind::Unused;
        QTest::newRow("reply") << QByteArray("$ping OK\r") << LineKind::Reply;
        QTest::newRow("bare dollar") << QByteArray("$") << LineKind::Reply;
        QTest::newRow("backup") << QByteArray("*Backup 12 95%\r") << LineKind::Backup;
        QTest::newRow("backup, more words") << QByteArray("*Backup a b c d") << LineKind::Backup;
        QTest::newRow("backup, one blank") << QByteArray("*Backup 12") << LineKind::Unused;
        QTest::newRow("backup alone") << QByteArray("*Backup\r") << LineKind::Unused;
        QTest::newRow("main") << QByteArray("*Main 230V ok\r") << LineKind::Main;
        QTest::newRow("main, one blank") << QByteArray("*Main 230V") << LineKind::Unused;
        QTest::newRow("other report") << QByteArray("*Battery low now") << LineKind::OtherReport;
        QTest::newRow("word only starts alike") << QByteArray("*Backups 1 2") << LineKind::OtherReport;
        QTest::newRow("other case") << QByteArray("*backup 1 2") << LineKind::OtherReport;
        QTest::newRow("no star") << QByteArray("Backup 1 2") << LineKind::Unused;
        QTest::newRow("binary") << QByteArray("\x00\xff\x7f *", 5) << LineKind::Unused;
        QTest::newRow("carriage return only") << QByteArray("\r") << LineKind::Unused;
    }
    void classify_byFirstCharacterAndWords() {
        QFETCH(QByteArray, line);
        QFETCH(LineKind, kind);
        QCOMPARE(classify(line), kind);
    }

    // A mains report with no backup before it is no message. A reply is a message. A backup with
    // too few words is no message and leaves the count and time unchanged, but readStr still takes
    // every line; readStr_1 keeps the last reply across the lines that follow. Mains after backups
    // resets the count to 0.
    void reports_countBackupsUntilMainAndKeepTheLastReply() {
        ReportState s;
        QVERIFY(!s.take("*Main 230V ok", 10)); // mains that never went away is no message
        QCOMPARE(s.com2_blips, 0);
        QVERIFY(s.take("$getstatus OK", 20));
        QVERIFY(s.take("*Backup 1 99%", 100));
        QVERIFY(s.take("*Backup 2 98%", 600));
        QCOMPARE(s.com2_blips, 2);
        QCOMPARE(s.iTotal_sec, qint64(600));
        QVERIFY(!s.take("*Backup 3", 700)); // too few words: not counted, time kept
        QVERIFY(!s.take("garbage", 800));
        QCOMPARE(s.com2_blips, 2);
        QCOMPARE(s.iTotal_sec, qint64(600));
        QCOMPARE(s.readStr, QByteArray("garbage"));
        QCOMPARE(s.readStr_1, QByteArray("$getstatus OK"));
        QVERIFY(s.take("*Main 230V ok", 900));
        QCOMPARE(s.com2_blips, 0);
        QVERIFY(!s.take("*Main 230V ok", 1000)); // a second one is no news
    }

    // Lines end at the line feed, which is removed; the carriage return stays. partialSinceMs
    // gives the time of the first byte of the unfinished line: 0 for "$pi", and 60 for the "*Ma"
    // that started in the feed at 60. The blank between the two line feeds comes out as an empty
    // line. dropPartial adds one to dropped.
    void lines_splitAtLineFeedKeepingCarriageReturn() {
        LineAssembler rx;
        rx.feed("$pi", 0);
        QVERIFY(!rx.hasLine());
        QVERIFY(rx.hasPartial());
        rx.feed("ng OK\r", 30);
        QCOMPARE(rx.partialSinceMs(), qint64(0)); // the wait runs from the line's first byte
        rx.feed("\n*Backup 1 2\r\n\n*Ma", 60);
        QCOMPARE(rx.takeLine(), QByteArray("$ping OK\r"));
        QCOMPARE(rx.takeLine(), QByteArray("*Backup 1 2\r"));
        QCOMPARE(rx.takeLine(), QByteArray()); // the empty line
        QVERIFY(!rx.hasLine());
        QCOMPARE(rx.partialSinceMs(), qint64(60));
        rx.dropPartial();
        QVERIFY(!rx.hasPartial());
        QCOMPARE(rx.dropped(), 1);
    }

    void lines_overLongLineIsDroppedToItsEnd_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("kept");
        QTest::newRow("at the limit") << kMaxLineBytes << true;
        QTest::newRow("one past") << kMaxLineBytes + 1 << false;
        QTest::newRow("far past") << 100000 << false;
    }
    void lines_overLongLineIsDroppedToItsEnd() {
        QFETCH(int, length);
        QFETCH(bool, kept);
        LineAssembler rx;
        // A long report: were its tail taken for a line of its own, it would count as one.
        QByteArray longLine = "*Backup ";
        // "*Backup " is 8 bytes and the tail is 12, so the filler is length − 20 'x' bytes; at
        // 100000 that is 99980.
        longLine += QByteArray(length - longLine.size() - 12, 'x');
        longLine += "*Backup 1 2 ";
        QCOMPARE(longLine.size(), length);
        // Sent in 100-byte chunks, each stamped with its offset as the time. A line one byte over
        // kMaxLineBytes is dropped as a whole up to its line feed, and the mains line after it is
        // still read intact.
        for (int i = 0; i < longLine.size(); i += 100)
            rx.feed(longLine.mid(i, 100), i);
        rx.feed("\n*Main 230V ok\n", 5000);
        if (kept)
            QCOMPARE(rx.takeLine(), longLine);
        QCOMPARE(rx.takeLine(), QByteArray("*Main 230V ok"));
        QVERIFY(!rx.hasLine());
        QCOMPARE(rx.dropped(), kept ? 0 : 1);
    }

    // kMaxQueuedLines + 6 finished lines with none taken. The oldest six are dropped, so the first
    // line left is "$6".
    void lines_floodKeepsOnlyTheNewest() {
        LineAssembler rx;
        for (int i = 0; i < kMaxQueuedLines + 6; ++i)
            rx.feed("$" + QByteArray::number(i) + "\n", i);
        QCOMPARE(rx.dropped(), 6);
        QCOMPARE(rx.takeLine(), QByteArray("$6"));
    }

    // Loss needs a report more than one second after the armed time: 0 and 1001 give a loss at
    // index 1, while 500 ms steps first pass at 1500. The rows at 3599000 ms and at 2^31 ms expect
    // the same index as from 0. In mainBack, mains at 600 disarms, 700 re-arms, and 2200 is the
    // first report past that, at index 5. In mainWithoutBackup, arming is at 1000 and 2000 is
    // exactly one second, so there is no loss. The short reports are no messages, so nothing past
    // 0 is tested.
    void watch_declaresLossOnlyPastOneSecondOfReports_data() {
        QTest::addColumn<QList<Timed>>("lines");
        QTest::addColumn<int>("lostAt");
        QTest::newRow("every 500 ms: the fourth, not the third") << backupsEvery(0, 500, 6) << 3;
        QTest::newRow("three reports, then silence") << backupsEvery(0, 500, 3) << -1;
        QTest::newRow("a single report, then silence") << backupsEvery(0, 500, 1) << -1;
        QTest::newRow("just past one second") << backupsEvery(0, 1001, 2) << 1;
        QTest::newRow("in the last second of an hour") << backupsEvery(3599000, 500, 5) << 3;
        QTest::newRow("across 2^31 ms of uptime") << backupsEvery(qint64(1) << 31, 500, 5) << 3;

        QList<Timed> mainBack = {{0, "*Backup 1 2"}, {600, "*Main 230V ok"}};
        mainBack += backupsEvery(700, 500, 4); // arms again from 700: 1700 is exactly one second
        QTest::newRow("mains back after 600 ms, then a new outage") << mainBack << 5;

        QList<Timed> mainWithoutBackup = {{0, "*Main 230V ok"}, {500, "*Main 230V ok"}};
        mainWithoutBackup += backupsEvery(1000, 500, 3);
        QTest::newRow("main with no backup before it changes nothing") << mainWithoutBackup << -1;

        // Other messages while armed test again with the last report's time, which has not moved.
        QList<Timed> replies = {{0, "*Backup 1 2"}, {500, "*Backup 1 2"}, {1600, "$getstatus OK"},
                                {1700, "*Backup 1 2"}};
        QTest::newRow("a reply while armed does not count as a report") << replies << 3;

        QList<Timed> shortReports = {{0, "*Backup 1 2"}, {1500, "*Backup 1"}, {2000, "*Backup"}};
        QTest::newRow("reports of too few words are no reports") << shortReports << -1;
    }
    // lostAt is a line index as returned by lossAt, with -1 meaning no loss.
    void watch_declaresLossOnlyPastOneSecondOfReports() {
        QFETCH(QList<Timed>, lines);
        QFETCH(int, lostAt);
        QCOMPARE(lossAt(lines), lostAt);
    }
};

QTEST_GUILESS_MAIN(UpsProtocolTest)
#include "tst_upsprotocol.moc"
