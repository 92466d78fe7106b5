#include "core/FeedRate.h"

#include <QtTest>
#include <cmath>

namespace {
// Reads every stepMs of a feeder putting perMs seeds a millisecond past the sensor, from count 0 at
// time 0; the counts are whole seeds, as the card gives them.
void readEvenly(FeedRate& rate, double perMs, qint64 fromMs, qint64 toMs, qint64 stepMs, double startCount = 0) {
    for (qint64 t = fromMs; t <= toMs; t += stepMs)
        rate.countRead(int(std::floor(startCount + perMs * double(t - fromMs) + 1e-9)), t);
}
} // namespace

class FeedRateTest : public QObject {
    Q_OBJECT
private slots:
    // Whole seeds over short reads: 5.x seeds a 100 ms read shows 5 or 6, one read alone is off by up
    // to a fifth; the pool of reads at one speed is off by one seed over the whole pool.
    void rate_pooledOverTheReadsAtOneSpeed_data() {
        QTest::addColumn<double>("perMs");
        QTest::addColumn<int>("stepMs");
        QTest::newRow("50 a second, reads 100 ms apart") << 0.054 << 100;
        QTest::newRow("50 a second, reads 150 ms apart") << 0.047 << 150;
        QTest::newRow("20 a second, reads 100 ms apart") << 0.021 << 100;
        QTest::newRow("200 a second, reads 100 ms apart") << 0.197 << 100;
    }
    void rate_pooledOverTheReadsAtOneSpeed() {
        QFETCH(double, perMs);
        QFETCH(int, stepMs);
        FeedRate rate;
        rate.speedSent(50, 0);
        readEvenly(rate, perMs, 0, 1000, stepMs);
        const double pooledMs = double((1000 / stepMs) * stepMs);
        QVERIFY2(std::abs(rate.seedsPerMs() - perMs) <= 1.0 / pooledMs,
                 qPrintable(QString::number(rate.seedsPerMs())));
        QCOMPARE(rate.lastIntervalMs(), qint64(stepMs));
        // Seeds expected since the last read.
        const qint64 last = (1000 / stepMs) * stepMs;
        QCOMPARE(rate.seedsSinceRead(last + 100), int(std::lround(rate.seedsPerMs() * 100)));
        QCOMPARE(rate.seedsSinceRead(last - 10), 0);
    }

    // A new speed: at once the rate learnt before, per unit of speed; then what the reads at the new
    // speed show, wholly once they span the settling time. A stop expects nothing.
    void rate_newSpeedStartsFromTheRateLearntAndSettles() {
        FeedRate rate;
        rate.speedSent(50, 0);
        readEvenly(rate, 0.05, 0, 1000, 100); // one seed a second for each unit
        QCOMPARE(rate.seedsPerMs(), 0.05);
        rate.speedSent(20, 1000);
        QCOMPARE(rate.seedsPerMs(), 0.02);
        // The feeder at 20 is a little faster than its share: 0.03 seeds a millisecond.
        readEvenly(rate, 0.03, 1000, 1100, 100, 50);
        QVERIFY(rate.seedsPerMs() > 0.02 && rate.seedsPerMs() < 0.03);
        readEvenly(rate, 0.03, 1200, 1300, 100, 56);
        QCOMPARE(rate.seedsPerMs(), 0.03);
        rate.speedSent(0, 1300);
        QCOMPARE(rate.seedsPerMs(), 0.0);
        QCOMPARE(rate.seedsSinceRead(2000), 0);
        // Back at 50: what the reads at 50 showed.
        rate.speedSent(50, 2000);
        QCOMPARE(rate.seedsPerMs(), 0.05);
    }

    // When the count is expected past a threshold: whole seeds read, the feeder taken half-way to the next.
    void msUntilPast_fromTheLastReadAtTheRate_data() {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<qint64>("ms");
        // Read 50 at 1000 (the feeder half-way to 51), 0.05 seeds a millisecond: reading 63 and half-way
        // to 64, 13 seeds on, at 1260.
        QTest::newRow("from the read") << 62 << qint64(1000) << qint64(260);
        QTest::newRow("an exchange later") << 62 << qint64(1050) << qint64(210);
        QTest::newRow("past it already") << 52 << qint64(1100) << qint64(0);
        QTest::newRow("the threshold read") << 50 << qint64(1000) << qint64(20);
    }
    void msUntilPast_fromTheLastReadAtTheRate() {
        QFETCH(int, threshold);
        QFETCH(qint64, nowMs);
        QFETCH(qint64, ms);
        FeedRate rate;
        QCOMPARE(rate.msUntilPast(threshold, 0), qint64(-1));
        rate.speedSent(50, 0);
        readEvenly(rate, 0.05, 0, 1000, 100);
        QCOMPARE(rate.msUntilPast(threshold, nowMs), ms);
        rate.speedSent(0, nowMs);
        QCOMPARE(rate.msUntilPast(threshold, nowMs), qint64(-1));
    }

    // What is no rate: the interval across which the speed changed, a count that fell (the card
    // restarted it on a packet), a count set upwards, and reads before any speed was sent.
    void rate_leavesOutWhatIsNoFeedRate() {
        FeedRate rate;
        rate.countRead(0, 0);
        rate.countRead(40, 100); // no speed known: nothing learnt
        QCOMPARE(rate.seedsPerMs(), 0.0);
        rate.speedSent(50, 150);
        rate.countRead(60, 200); // the speed changed within the interval
        QCOMPARE(rate.seedsPerMs(), 0.0);
        readEvenly(rate, 0.05, 300, 700, 100, 65);
        QCOMPARE(rate.seedsPerMs(), 0.05);
        rate.countRead(3, 800);   // the card closed on a packet and counts from 0
        rate.countRead(8, 900);
        rate.countRead(300, 1000); // set by hand
        rate.countRead(305, 1100);
        QCOMPARE(rate.seedsPerMs(), 0.05);
        QCOMPARE(rate.lastIntervalMs(), qint64(100));
    }

    // A speed the card did not confirm may be running or not: the reads that follow are no rate for
    // either speed until one is confirmed (a refused slow-down would teach the high speed's pool the low
    // speed's rate, and the stops behind the shut valve would come late).
    void rate_noneWhileASpeedIsUnconfirmed() {
        FeedRate rate;
        rate.speedSent(200, 0);
        readEvenly(rate, 0.2, 0, 400, 100);
        QCOMPARE(rate.seedsPerMs(), 0.2);
        rate.speedUnsure(); // "20" went out, no reply: the card runs at 20 after all
        readEvenly(rate, 0.02, 500, 900, 100, 82);
        QCOMPARE(rate.seedsPerMs(), 0.2);
        rate.speedSent(20, 950); // confirmed now: its own reads from here on
        readEvenly(rate, 0.02, 1000, 1400, 100, 91);
        QVERIFY2(std::abs(rate.seedsPerMsAt(200) - 0.2) < 0.001, qPrintable(QString::number(rate.seedsPerMsAt(200))));
        QVERIFY2(std::abs(rate.seedsPerMs() - 0.02) < 0.001, qPrintable(QString::number(rate.seedsPerMs())));
        // The same speed confirmed again after a doubt counts from the confirmation.
        rate.speedUnsure();
        rate.countRead(200, 1500); // a jump no feeder makes, while unsure
        rate.speedSent(20, 1550);
        readEvenly(rate, 0.02, 1600, 2000, 100, 201);
        QVERIFY2(std::abs(rate.seedsPerMs() - 0.02) < 0.001, qPrintable(QString::number(rate.seedsPerMs())));
    }

    // The pool reaches back a second at most: a feeder that slows at one speed (a hopper running low)
    // is followed within it.
    void rate_followsAFeederThatChangesAtOneSpeed() {
        FeedRate rate;
        rate.speedSent(50, 0);
        readEvenly(rate, 0.05, 0, 2000, 100);
        readEvenly(rate, 0.025, 2100, 3100, 100, 102.5);
        QVERIFY2(std::abs(rate.seedsPerMs() - 0.025) < 0.002, qPrintable(QString::number(rate.seedsPerMs())));
    }
};

QTEST_APPLESS_MAIN(FeedRateTest)
#include "tst_feedrate.moc"
