/*
 * Tests the serial link to a UPS monitor over an in-memory port and a simulated clock, so every
 * wait the link makes is measured in simulated milliseconds instead of real time. Rig connects the
 * link's now and sleep hooks to that clock, and a sleep hands the fake port the new time through
 * runUntil, so bytes queued with arriveAt and replies from the answer function reach the link only
 * as it pauses. Each test sets up arrivals or an answer function, calls the link, then checks the
 * result, how often each command was written and how far the clock moved. The last test runs a
 * UpsWatch over the link, one pass every 100 simulated ms.
 */
#include "FakeSerialPort.h"
#include "devices/UpsLink.h"
#include "devices/UpsWatch.h"

#include <QtTest>

namespace {

// A link on an in-memory port whose clock moves only with the link's own pauses.
struct Rig {
    SimClock clock;
    // Port state is shared between the Rig and the FakeSerialPort that the link owns, so the Rig
    // can still reach it after ups takes the port; each helper below locks its mutex before
    // touching it.
    std::shared_ptr<FakeSerialPort::Shared> port = std::make_shared<FakeSerialPort::Shared>();
    std::unique_ptr<UpsLink> ups;

    Rig() {
        // Members are destroyed in reverse order, so ups and its port go before clock, and this
        // pointer stays valid for the port's whole life.
        port->clock = &clock;
        UpsLink::Timing t;
        // Both hooks capture this, so a Rig must stay where it was built; copying or moving it
        // would leave the lambdas pointing at the old object.
        t.now = [this] { return clock.now(); };
        t.sleep = [this](int ms) { FakeSerialPort::runUntil(*port, clock, clock.now() + ms); };
        ups = std::make_unique<UpsLink>(std::make_unique<FakeSerialPort>(port), "COM2", t);
        // Init_Com2's result is not checked here; tests that need a failed open build their own
        // link.
        ups->Init_Com2();
    }
    // Counts the entries in the port's write record that equal what exactly, so a command written
    // with other bytes or in pieces is not counted.
    int writes(const QByteArray& what) const {
        std::lock_guard l(port->mutex);
        return int(port->written.count(what));
    }
    // The bytes become readable once the simulated clock reaches ms.
    void arriveAt(qint64 ms, const QByteArray& bytes) {
        std::lock_guard l(port->mutex);
        port->scheduled.insert({ms, bytes});
    }
    // Replaces any earlier answer function; an empty result means the port sends nothing back for
    // that write.
    void answer(std::function<QByteArray(const QByteArray&)> fn) {
        std::lock_guard l(port->mutex);
        port->answer = std::move(fn);
    }
};

} // namespace

// The UPS link's commands and reads: answers it takes and refuses, bounded waits, broken lines, and
// the watch over it, all on a simulated clock.
class UpsLinkTest : public QObject {
    Q_OBJECT
private slots:
    // answeredOn is the ping attempt that gets reply, and pings is how many times "Ping\r" must be
    // written. For "third", attempts 1 and 2 get nothing and attempt 3 gets the reply, so the link
    // stops after 3 writes. A reply that lacks its carriage return, has extra text or belongs to
    // another command counts as no answer, so all five attempts are used.
    void ping_answeredOnAnyOfFiveAttempts_data() {
        QTest::addColumn<int>("answeredOn"); // 0: never
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("pings");
        QTest::newRow("first") << 1 << QByteArray("$ping OK\r\n") << true << 1;
        QTest::newRow("third") << 3 << QByteArray("$ping OK\r\n") << true << 3;
        QTest::newRow("fifth") << 5 << QByteArray("$ping OK\r\n") << true << 5;
        QTest::newRow("never") << 0 << QByteArray() << false << 5;
        QTest::newRow("without its carriage return") << 1 << QByteArray("$ping OK\n") << false << 5;
        QTest::newRow("with more text") << 1 << QByteArray("$ping OK\r more\n") << false << 5;
        QTest::newRow("another reply") << 1 << QByteArray("$getstatus OK\r\n") << false << 5;
    }
    void ping_answeredOnAnyOfFiveAttempts() {
        QFETCH(int, answeredOn);
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(int, pings);
        Rig r;
        int n = 0;
        // n counts only pings and starts at 1 on the first, so answeredOn 0 never matches and
        // every ping goes unanswered.
        r.answer([&](const QByteArray& b) { return b == "Ping\r" && ++n == answeredOn ? reply : QByteArray(); });
        QCOMPARE(r.ups->send_Ping(), ok);
        QCOMPARE(r.writes("Ping\r"), pings);
        // The bound is 100 + 5 × 150 = 850 simulated ms over five attempts.
        QVERIFY(r.clock.now() <= 100 + 5 * 150); // about a second at most
    }

    // The test expects the first ping to read the waiting backup report and count it as one blip,
    // and the second ping to find its reply.
    void ping_repliesBehindReportsAreStillFound() {
        Rig r;
        // The monitor is on battery at start-up: a report is waiting before the first answer.
        r.arriveAt(0, "*Backup 1 90%\r\n");
        r.answer([](const QByteArray& b) { return b == "Ping\r" ? QByteArray("$ping OK\r\n") : QByteArray(); });
        QVERIFY(r.ups->send_Ping());
        QCOMPARE(r.writes("Ping\r"), 2);
        QCOMPARE(r.ups->com2_blips(), 1);
    }

    void commands_waitForTheirAnswerWithinBounds_data() {
        QTest::addColumn<bool>("powerOff");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("limitMs");
        // limitMs is the longest wait for each command: 2000 ms for status and 3000 ms for
        // power-off. A status reply may carry text after OK and may follow reports. A power-off
        // command is not answered by another command's reply.
        QTest::newRow("status") << false << QByteArray("$getstatus OK\r\n") << true << 2000;
        QTest::newRow("status with more text") << false << QByteArray("$getstatus OK batt 100%\r\n") << true << 2000;
        QTest::newRow("status behind reports")
            << false << QByteArray("*Backup 1 2\r\n*Main 3 4\r\n$getstatus OK\r\n") << true << 2000;
        QTest::newRow("status refused") << false << QByteArray("$getstatus FAIL\r\n") << false << 2000;
        QTest::newRow("status silent") << false << QByteArray() << false << 2000;
        QTest::newRow("power-off") << true << QByteArray("$poweroff OK\r\n") << true << 3000;
        QTest::newRow("power-off silent") << true << QByteArray() << false << 3000;
        QTest::newRow("power-off other reply") << true << QByteArray("$ping OK\r\n") << false << 3000;
    }
    void commands_waitForTheirAnswerWithinBounds() {
        QFETCH(bool, powerOff);
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(int, limitMs);
        Rig r;
        // Every write gets the same reply, including the empty one in the silent rows.
        r.answer([&](const QByteArray&) { return reply; });
        const bool answered = powerOff ? r.ups->send_poweroff("poweroff time 60\r\n")
                                       : r.ups->send_getstatus("getstatus\r");
        QCOMPARE(answered, ok);
        // These commands are written exactly once, unlike the ping, which is retried.
        QCOMPARE(r.writes(powerOff ? "poweroff time 60\r\n" : "getstatus\r"), 1);
        // Success must come well inside the limit. Failure must use up the whole wait and end
        // within 100 ms after it.
        if (ok)
            QVERIFY(r.clock.now() < 500);
        else
            QVERIFY(r.clock.now() >= limitMs && r.clock.now() <= limitMs + 100);
    }

    // The status reply is consumed by the plain read at 0. During the command only a backup report
    // arrives, and the test expects the send to fail and not to accept the reply it kept from
    // before.
    void commands_anOlderReplyDoesNotAnswer() {
        Rig r;
        r.arriveAt(0, "$getstatus OK\r\n");
        QVERIFY(r.ups->read_Com2());
        r.arriveAt(100, "*Backup 1 2\r\n");
        QVERIFY(!r.ups->send_getstatus("getstatus\r"));
    }

    // The line starts at 0 ms. With its end at 150 ms the read finishes it; at 260 ms the read
    // gives up. The test checks in both cases that the read stops by 200 ms.
    void read_lineWaitsBoundedForItsEnd_data() {
        QTest::addColumn<qint64>("endAt");
        QTest::addColumn<bool>("whole");
        QTest::newRow("end within the wait") << qint64(150) << true;
        QTest::newRow("end too late") << qint64(260) << false;
    }
    void read_lineWaitsBoundedForItsEnd() {
        QFETCH(qint64, endAt);
        QFETCH(bool, whole);
        Rig r;
        r.arriveAt(0, "*Backup 1 ");
        r.arriveAt(endAt, "95%\r\n");
        // The next line follows 1 ms after the first line's end, so it is already queued when the
        // read either takes the first line or gives up on it.
        r.arriveAt(endAt + 1, "*Main 230V ok\r\n");
        QCOMPARE(r.ups->read_Com2(), whole);
        QVERIFY(r.clock.now() <= 200);
        QCOMPARE(r.ups->com2_blips(), whole ? 1 : 0);
        // What came after a dropped start is no line of its own; the next line is read whole.
        r.clock.set(endAt + 5);
        if (!whole) {
            // The late tail arrives as a line of its own. It is kept in readStr with its carriage
            // return and without its line feed, and it counts as no message.
            QVERIFY(!r.ups->read_Com2());
            QCOMPARE(r.ups->readStr(), QByteArray("95%\r"));
        }
        QCOMPARE(r.ups->read_Com2(), whole); // "*Main" counts only after a "*Backup"
        QCOMPARE(r.ups->readStr(), QByteArray("*Main 230V ok\r"));
    }

    // 3000 bytes with no line feed in them (any byte equal to '\n' becomes 'x'), then an empty
    // line, a line of noise, 5000 '*' and one valid backup report.
    void read_garbageAndOverLongLinesAreNoMessages() {
        Rig r;
        QByteArray junk;
        for (int i = 0; i < 3000; ++i)
            junk += char(i * 7 % 256 == '\n' ? 'x' : i * 7 % 256);
        r.arriveAt(0, junk + "\n\n#noise\r\n" + QByteArray(5000, '*') + "\n*Backup 1 2\r\n");
        int messages = 0;
        // Reads at most five times and stops once three lines have been read, so the count does
        // not depend on how the reads divide the flood. The test expects one message, one blip and
        // two dropped lines.
        for (int i = 0; i < 5 && r.ups->linesRead() < 3; ++i)
            messages += r.ups->read_Com2() ? 1 : 0;
        QCOMPARE(messages, 1);
        QCOMPARE(r.ups->com2_blips(), 1);
        QCOMPARE(r.ups->linesDropped(), 2);
    }

    void read_portFaultIsNoMessageAndNothingWaits() {
        Rig r;
        // With nothing waiting, a read returns at once, so the clock stays at 0.
        QVERIFY(!r.ups->read_Com2()); // nothing waiting: no pause either
        QCOMPARE(r.clock.now(), qint64(0));
        {
            std::lock_guard l(r.port->mutex);
            r.port->fault = true;
        }
        // Once the port's fault flag is set, the read, the ping and the power-off command all
        // return false, and a read after close does as well.
        QVERIFY(!r.ups->read_Com2());
        QVERIFY(!r.ups->send_Ping());
        QVERIFY(!r.ups->send_poweroff("poweroff time 60\r\n"));
        r.ups->close();
        QVERIFY(!r.ups->read_Com2());
    }

    // The port refuses to open. The test expects the link to pass the port's own error text out
    // through the error pointer and to stay closed. This link is built with only a port, no name
    // and no timing.
    void open_failureGivesThePortsReason() {
        auto shared = std::make_shared<FakeSerialPort::Shared>();
        shared->opens = false;
        UpsLink ups(std::make_unique<FakeSerialPort>(shared));
        QString error;
        QVERIFY(!ups.Init_Com2(&error));
        QCOMPARE(error, QString("fake: cannot open"));
        QVERIFY(!ups.isOpen());
    }

    // The watch reads one line a pass, every 100 ms, as the station's watch thread does.
    void watch_overTheLink_data() {
        // backups are the arrival times of the backup reports, mainAt is when mains returns, and
        // lostOnLine is the value of linesRead at the pass that declares the loss. For 500 ms
        // reports, the report at 1000 is exactly one second after the first and is not yet a loss;
        // the one at 1500 is, and it is the 4th line read. If mains returns at 600 the watch
        // disarms. Silence after one report never declares a loss.
        QTest::addColumn<QList<qint64>>("backups");
        QTest::addColumn<qint64>("mainAt"); // -1: none
        QTest::addColumn<int>("lostOnLine"); // lines read when declared; 0: never
        QTest::newRow("reports 500 ms apart") << QList<qint64>{0, 500, 1000, 1500, 2000} << qint64(-1) << 4;
        QTest::newRow("mains back after 600 ms") << QList<qint64>{0, 500} << qint64(600) << 0;
        QTest::newRow("one report, then silence") << QList<qint64>{0} << qint64(-1) << 0;
    }
    void watch_overTheLink() {
        QFETCH(QList<qint64>, backups);
        QFETCH(qint64, mainAt);
        QFETCH(int, lostOnLine);
        Rig r;
        for (qint64 t : backups)
            r.arriveAt(t, "*Backup 1 95%\r\n");
        if (mainAt >= 0)
            r.arriveAt(mainAt, "*Main 230V ok\r\n");
        UpsWatch watch(*r.ups);
        int lostOn = 0;
        // Runs up to 5000 simulated ms or until a pass declares the loss. pause(100) moves the
        // clock forward and lets any scheduled bytes arrive.
        while (r.clock.now() < 5000 && lostOn == 0) {
            if (watch.pass())
                lostOn = r.ups->linesRead();
            r.ups->pause(100);
        }
        QCOMPARE(lostOn, lostOnLine);
        // The watch is expected to stay armed in every row without a mains report, and to be
        // disarmed where mains returned.
        QCOMPARE(watch.armed(), mainAt < 0);
    }
};

QTEST_GUILESS_MAIN(UpsLinkTest)
#include "tst_upslink.moc"
