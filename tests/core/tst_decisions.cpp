/*
 * Tests the decision functions of namespace decide, each a pure verdict on a CycleState snapshot
 * or on plain counts, together with the count-mode conversions. The helper at builds a snapshot
 * from a kind, a count, the seeds per packet N and a set of Fact bits, and ahead adds the seeds
 * expected before a new speed lands. The helper rise runs the rising-count decisions in a fixed
 * order and feeds each stop back into the state the later decisions see. Most slots are
 * data-driven: a slot ending in _data adds named columns and rows, and its namesake fetches one
 * row per run and compares the verdicts.
 */
#include "core/CountMode.h"
#include "core/EngineDecisions.h"
#include "devices/CardLink.h"

#include <QtTest>

// These declarations let QTest::addColumn and QFETCH store the decision types as cells of a test
// data table; a column of an undeclared type does not compile.
Q_DECLARE_METATYPE(CycleState)
Q_DECLARE_METATYPE(decide::Overfill)
Q_DECLARE_METATYPE(decide::Reopen)
Q_DECLARE_METATYPE(decide::BatchStep)

namespace {
// The facts of a poll, combined with |.
enum Fact : unsigned {
    // Each fact is its own bit, so any mix of them can be or-ed into one argument to at; None sets
    // no fact at all.
    None = 0,
    Waits = 1u << 0,   // a sample waits in the chamber
    Open = 1u << 1,    // valve open
    // Open and Shut are separate bits, so a poll with neither set models a valve whose state is
    // not known, as the rows passing None do; no row here sets both.
    Shut = 1u << 2,    // valve closed
    Stopped = 1u << 3, // feed box shows "0"
    Sensor = 1u << 4,  // gate open
    Latch = 1u << 5,   // slow-down latch set
    Last = 1u << 6,    // the plan's last packet was counted
    Done = 1u << 7,    // countEnded
};

// Fills kind, count and n directly and turns each fact bit into its bool field; ahead is not
// touched, so it keeps whatever a default CycleState holds.
CycleState at(BatchKind kind, int count, int n, unsigned facts) {
    CycleState s;
    s.kind = kind;
    s.count = count;
    s.n = n;
    // A masked bit converts to true whenever it is non-zero: for example facts & Open yields 2,
    // which becomes true.
    s.sampleWaits = facts & Waits;
    s.valveOpen = facts & Open;
    s.valveClosed = facts & Shut;
    s.feederStopped = facts & Stopped;
    s.sensorActive = facts & Sensor;
    s.slowLatch = facts & Latch;
    s.lastPacket = facts & Last;
    s.done = facts & Done;
    return s;
}

// The same poll with seeds expected before a speed sent now takes effect.
CycleState ahead(CycleState s, int seeds) {
    // The snapshot is taken by value, so the caller's state stays unchanged and only the returned
    // copy carries the expected seeds.
    s.ahead = seeds;
    return s;
}

// Count rising as the engine steps through it: each stop leaves the feeder at rest (and the latch set)
// for the steps after it.
struct Rising {
    // All four verdicts start false, so a step skipped by the guard in rise reads as a decision
    // not made.
    bool stopAhead = false;
    bool envelope = false;
    bool slowDown = false;
    bool stopAfterLast = false;
};
// Runs stopAhead, then envelopeStop, then slowDown, all under risingStepsApply, and then
// stopAfterLast outside that guard. Because a stop ahead marks the feeder at rest, envelopeStop
// then sees a stopped feeder and, as envelopeStop_needsAllItsConditions shows, cannot also fire.
// slowDown receives both stop flags and is skipped after either one.
Rising rise(CycleState s) {
    Rising r;
    if (decide::risingStepsApply(s)) {
        r.stopAhead = decide::stopAhead(s);
        if (r.stopAhead) {
            // The feeder is marked at rest so that the envelope and slow-down steps judge the poll
            // as the engine would after sending the stop.
            s.feederStopped = true;
            // An existing latch is kept. Otherwise stopAheadLatches decides, and it latches only
            // while a sample waits (see countRising_stopAheadLatchesOnlyWhileTheSampleWaits).
            s.slowLatch = s.slowLatch || decide::stopAheadLatches(s);
        }
        r.envelope = decide::envelopeStop(s);
        if (r.envelope) {
            s.feederStopped = true;
            // An envelope stop always sets the latch, unlike a stop ahead.
            s.slowLatch = true;
        }
        r.slowDown = decide::slowDown(s, r.stopAhead, r.envelope);
    }
    // Judged even when the rising steps do not apply, and on the state as the earlier stops left
    // it; this is how the prepared after-last row yields only this stop.
    r.stopAfterLast = decide::stopAfterLast(s);
    return r;
}

// Short names for the three batch kinds, used by the tables below.
constexpr BatchKind kSingle = BatchKind::Single;
constexpr BatchKind kMultiple = BatchKind::Multiple;
constexpr BatchKind kPrepared = BatchKind::Prepared;
} // namespace

using namespace decide;

// QTEST_MAIN runs each private slot as one test function. A slot named x_data is run first to
// build the rows for the slot named x.
class DecisionsTest : public QObject {
    Q_OBJECT
private slots:
    // Every character from '0' to '8' must map to a mode that converts back to the same character,
    // and the characters tried outside that range must give no mode.
    void countMode_roundTripsThroughItsCharacter() {
        for (char c = '0'; c <= '8'; ++c) {
            const auto mode = countModeFromChar(c);
            QVERIFY2(mode, &c);
            QCOMPARE(toChar(*mode), c);
        }
        for (char c : {'\0', '9', '/', 'a'})
            QVERIFY(!countModeFromChar(c));
        // The remote batch modes run their local twins' packet cycle; the others run none.
        QCOMPARE(batchKind(CountMode::RemoteSingleBatch), std::optional(BatchKind::Single));
        // Only the three batch-like modes give a BatchKind; the totalize, dumping, remote totalize
        // and idle modes give none.
        QCOMPARE(batchKind(CountMode::RemoteMultipleBatch), std::optional(BatchKind::Multiple));
        QCOMPARE(batchKind(CountMode::PreparedFile), std::optional(BatchKind::Prepared));
        for (CountMode m :
             {CountMode::Totalize, CountMode::Dumping, CountMode::RemoteTotalize, CountMode::Idle})
            QVERIFY(!batchKind(m));
        // Before the mode file is read no identification mode holds.
        QCOMPARE(idModeFromChar(QChar(u'2')), std::optional(IdMode::PacketCodes));
        // A null QChar, the state before the mode file is read, yields no identification mode, and
        // so does '3'.
        QVERIFY(!idModeFromChar(QChar()));
        QVERIFY(!idModeFromChar(QChar(u'3')));
    }

    // The first argument is the new count and the second the previous one: an equal count is no
    // change, a higher count is rising, and any lower count, even 2 after 10, is read as a
    // finished packet.
    void countChange_lowerCountIsACompletedPacket() {
        QCOMPARE(countChange(7, 7), CountChange::None);
        QCOMPARE(countChange(8, 7), CountChange::Rising);
        QCOMPARE(countChange(0, 10), CountChange::PacketComplete);
        QCOMPARE(countChange(2, 10), CountChange::PacketComplete);
    }

    // Count rising with N = 10 unless named: which of the stops and the slow-down the poll makes.
    void countRising_stopsAndSlowDown_data() {
        // Column names must match the names given to QFETCH in countRising_stopsAndSlowDown.
        QTest::addColumn<CycleState>("s");
        QTest::addColumn<bool>("stopAhead");
        QTest::addColumn<bool>("envelope");
        QTest::addColumn<bool>("slowDown");
        QTest::addColumn<bool>("stopAfterLast");
        // With N = 10, a count of 3 is not above a third (3.33), so no stop ahead is made and the
        // slow-down fires instead.
        QTest::newRow("a third behind the shut valve: slows, no stop yet")
            << at(kSingle, 3, 10, Waits | Shut) << false << false << true << false;
        // A count of 4 passes a third of 10, so the stop ahead fires, and slowDown is then skipped
        // because a stop was made in the same poll.
        QTest::newRow("above a third: stop ahead")
            << at(kSingle, 4, 10, Waits | Shut) << true << false << false << false;
        QTest::newRow("emptied chamber, gate closed: no stop ahead (the re-open guards), slows")
            << at(kMultiple, 4, 10, Shut) << false << false << true << false;
        QTest::newRow("feeder at rest behind the shut valve: stays at rest (the re-open resumes it)")
            << at(kSingle, 9, 10, Waits | Shut | Stopped) << false << false << false << false;
        QTest::newRow("emptied chamber, feeder at rest behind the shut valve, gate closed: stays at rest")
            << at(kSingle, 7, 8, Shut | Stopped) << false << false << false << false;
        QTest::newRow("prepared file, feeder at rest behind the shut valve: stays at rest")
            << at(kPrepared, 9, 10, Shut | Stopped) << false << false << false << false;
        QTest::newRow("valve open: counting, slows past N-8")
            << at(kSingle, 3, 10, Open) << false << false << true << false;
        // At 2 of 10 with the valve open the count equals N-8 and the feeder stays fast; 3 on the
        // row above slows it.
        QTest::newRow("valve open at N-8 exactly")
            << at(kSingle, 2, 10, Open) << false << false << false << false;
        // The latch blocks a second slow-down even at 9 of 10.
        QTest::newRow("latched: no second slow-down")
            << at(kSingle, 9, 10, Open | Latch) << false << false << false << false;
        QTest::newRow("gate open, half behind the shut valve: envelope stop")
            << at(kMultiple, 5, 10, Shut | Sensor) << false << true << false << false;
        // With N = 50 a count of 25 does not reach this kind's envelope limit; the next row shows
        // 45, that is N-5, does.
        QTest::newRow("N=50, gate open, half behind the shut valve: feeds on")
            << at(kMultiple, 25, 50, Shut | Sensor) << false << false << false << false;
        QTest::newRow("N=50, gate open, N-5 behind the shut valve: envelope stop")
            << at(kMultiple, 45, 50, Shut | Sensor) << false << true << false << false;
        // The envelope stop judges the count plus the seeds ahead: 35 + 10 = 45 reaches the limit,
        // while 35 + 9 = 44 on the next row only slows.
        QTest::newRow("N=50, gate open, 35 read, 10 ahead: envelope stop")
            << ahead(at(kMultiple, 35, 50, Shut | Sensor), 10) << false << true << false << false;
        QTest::newRow("N=50, gate open, 35 read, 9 ahead: slows, no envelope stop yet")
            << ahead(at(kMultiple, 35, 50, Shut | Sensor), 9) << false << false << true << false;
        QTest::newRow("gate open, a third behind the shut valve: no stop, slows past the band")
            << at(kSingle, 4, 10, Shut | Sensor) << false << false << true << false;
        QTest::newRow("gate open, under half")
            << at(kMultiple, 4, 10, Shut | Sensor | Stopped) << false << false << false << false;
        QTest::newRow("prepared file, N=50, gate open, half behind the shut valve: envelope stop")
            << at(kPrepared, 25, 50, Shut | Sensor) << false << true << false << false;
        // A waiting sample with the gate open is not stopped at a third: 20 of 50 passes 16.7, yet
        // the stop ahead only fires at half, 25, on the next row.
        QTest::newRow("N=50, gate open on a waiting sample past a third: it goes out, no stop ahead")
            << at(kMultiple, 20, 50, Waits | Shut | Sensor) << false << false << false << false;
        QTest::newRow("N=50, gate open on a waiting sample, half behind the shut valve: stop ahead")
            << at(kMultiple, 25, 50, Waits | Shut | Sensor) << true << false << false << false;
        QTest::newRow("gate open on a waiting sample, half behind the shut valve: stop ahead")
            << at(kMultiple, 5, 10, Waits | Shut | Sensor) << true << false << false << false;
        QTest::newRow("gate open on a waiting sample: no envelope stop")
            << at(kMultiple, 5, 10, Waits | Shut | Sensor | Stopped) << false << false << false << false;
        QTest::newRow("gate open: a running feeder slows down past the band")
            << at(kSingle, 9, 10, Open | Sensor) << false << false << true << false;
        QTest::newRow("N=50, gate open, 33 behind the shut valve: slows")
            << at(kMultiple, 33, 50, Shut | Sensor) << false << false << true << false;
        QTest::newRow("N=50, gate open, feeder at rest past the band: stays at rest")
            << at(kMultiple, 40, 50, Shut | Sensor | Stopped) << false << false << false << false;
        QTest::newRow("gate open: a prepared file still slows down")
            << at(kPrepared, 9, 10, Open | Sensor) << false << false << true << false;
        // For a prepared file past its last packet the rising steps give nothing, and only the
        // stop after the last packet fires.
        QTest::newRow("prepared file after its last packet: only the stop after last")
            << at(kPrepared, 4, 10, Waits | Shut | Last) << false << false << false << true;
        QTest::newRow("multiple after its last packet")
            << at(kMultiple, 4, 10, Waits | Shut | Last) << true << false << false << true;
        // Compared with the multiple row above, a single batch makes the stop ahead but no stop
        // after its last packet.
        QTest::newRow("single after its last packet: its feeder stopped already")
            << at(kSingle, 4, 10, Waits | Shut | Last) << true << false << false << false;
        QTest::newRow("after the last packet, feeder at rest, past the band but not N/3: stays at rest")
            << at(kMultiple, 3, 10, Waits | Shut | Stopped | Last) << false << false << false << false;
        QTest::newRow("single after its last packet, past the band: stays at rest")
            << at(kSingle, 3, 10, Waits | Shut | Stopped | Last) << false << false << false << false;
        // Judged where the speed will land: the count read plus the seeds expected meanwhile.
        QTest::newRow("N=50, 30 read, 2 ahead: high speed still")
            << ahead(at(kMultiple, 30, 50, Open), 2) << false << false << false << false;
        // With ahead included, 30 + 2 = 32 is the last count still fed fast for this multiple
        // batch of 50, and 30 + 3 = 33 slows.
        QTest::newRow("N=50, 30 read, 3 ahead: slows")
            << ahead(at(kMultiple, 30, 50, Open), 3) << false << false << true << false;
        // 2 read plus 2 ahead makes 4, above a third of 10, so the stop ahead fires before the
        // count itself gets there.
        QTest::newRow("sample waits, 2 read, 2 ahead: stop ahead")
            << ahead(at(kSingle, 2, 10, Waits | Shut), 2) << true << false << false << false;
        // 3 read plus 2 ahead makes 5, half of 10, which is enough for the envelope stop.
        QTest::newRow("gate open, 3 read, 2 ahead: envelope stop")
            << ahead(at(kMultiple, 3, 10, Shut | Sensor), 2) << false << true << false << false;
        // Once the count has ended, the stop after the last packet is no longer made, though the
        // stop ahead still is.
        QTest::newRow("last packet, the count has ended")
            << at(kMultiple, 4, 10, Waits | Shut | Last | Done) << true << false << false << false;
    }
    // QFETCH picks up the current row by column name. rise applies the decisions in their order,
    // so each expectation assumes the ones before it.
    void countRising_stopsAndSlowDown() {
        QFETCH(CycleState, s);
        QFETCH(bool, stopAhead);
        QFETCH(bool, envelope);
        QFETCH(bool, slowDown);
        QFETCH(bool, stopAfterLast);
        const Rising r = rise(s);
        QCOMPARE(r.stopAhead, stopAhead);
        QCOMPARE(r.envelope, envelope);
        QCOMPARE(r.slowDown, slowDown);
        QCOMPARE(r.stopAfterLast, stopAfterLast);
    }

    // The gate open on an emptied chamber with half a sample behind the shut valve, feeder running.
    void envelopeStop_needsAllItsConditions() {
        // All conditions are met here; each later line removes exactly one: a count under half,
        // the gate closed, a waiting sample, an open valve, a feeder already at rest.
        QVERIFY(envelopeStop(at(kMultiple, 5, 10, Shut | Sensor)));
        QVERIFY(!envelopeStop(at(kMultiple, 4, 10, Shut | Sensor)));
        QVERIFY(!envelopeStop(at(kMultiple, 5, 10, Shut)));
        QVERIFY(!envelopeStop(at(kMultiple, 5, 10, Waits | Shut | Sensor)));
        QVERIFY(!envelopeStop(at(kMultiple, 5, 10, Open | Sensor)));
        QVERIFY(!envelopeStop(at(kMultiple, 5, 10, Shut | Sensor | Stopped)));
    }

    void countRising_stopAheadLatchesOnlyWhileTheSampleWaits() {
        // The same stop ahead latches with a sample waiting and does not latch once the chamber is
        // empty.
        QVERIFY(stopAheadLatches(at(kSingle, 4, 10, Waits | Shut)));
        QVERIFY(!stopAheadLatches(at(kSingle, 4, 10, Shut)));
    }

    void slowDown_isSkippedAfterAStopMadeInTheSamePoll() {
        // Tests slowDown directly with the two flags rise passes in: either stop made in the same
        // poll suppresses it.
        const CycleState s = at(kPrepared, 9, 10, Open | Sensor);
        QVERIFY(slowDown(s, false, false));
        QVERIFY(!slowDown(s, true, false));
        QVERIFY(!slowDown(s, false, true));
    }

    // The slow-down bands by kind of batch: the last count still fed at the high speed.
    void slowDown_bands_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("lastFull");
        // Each row gives the highest count still fed at high speed for its kind and N, for example
        // 17 for a single batch of 25.
        QTest::newRow("single N=25") << int(kSingle) << 25 << 17;
        QTest::newRow("single N=49") << int(kSingle) << 49 << 37;
        QTest::newRow("multiple N=25") << int(kMultiple) << 25 << 13;
        QTest::newRow("multiple N=20") << int(kMultiple) << 20 << 12;
        QTest::newRow("prepared N=50") << int(kPrepared) << 50 << 32;
    }
    void slowDown_bands() {
        QFETCH(int, kind);
        QFETCH(int, n);
        QFETCH(int, lastFull);
        const auto k = BatchKind(kind);
        // Checks the band edge from both sides: lastFull keeps the high speed, and lastFull + 1
        // slows.
        QVERIFY(!slowDown(at(k, lastFull, n, Open), false, false));
        QVERIFY(slowDown(at(k, lastFull + 1, n, Open), false, false));
    }

    void preparedLowSpeed_cappedInTheMiddleBandAboveTen() {
        // A prepared batch at 19 of 30 caps a low speed of 12 but not one of 10. The cap does not
        // apply at 33 of 50 or to a multiple batch.
        QVERIFY(capsPreparedLowSpeed(at(kPrepared, 19, 30, Open), 12));
        QVERIFY(!capsPreparedLowSpeed(at(kPrepared, 19, 30, Open), 10));
        QVERIFY(!capsPreparedLowSpeed(at(kPrepared, 33, 50, Open), 12)); // above the middle band
        QVERIFY(!capsPreparedLowSpeed(at(kMultiple, 19, 30, Open), 12));
    }

    // The guard of every poll, N = 10: past N behind the shut valve stops the feeder; the warning
    // comes while a sample waits and more than N + 5 are behind it, or once the card failed to close.
    void overfill_guard_data() {
        // The rows walk the count past N = 10 for each valve state the guard distinguishes.
        QTest::addColumn<CycleState>("s");
        QTest::addColumn<Overfill>("verdict");
        QTest::newRow("N behind the shut valve") << at(kSingle, 10, 10, Waits | Shut) << Overfill::None;
        // One seed past N behind the shut valve is already enough to stop the feeder; the warning
        // only comes at N+6, on the rows below.
        QTest::newRow("N+1 behind it") << at(kSingle, 11, 10, Waits | Shut) << Overfill::Stop;
        QTest::newRow("N+5 behind it") << at(kSingle, 15, 10, Waits | Shut) << Overfill::Stop;
        QTest::newRow("N+6 behind it") << at(kSingle, 16, 10, Waits | Shut) << Overfill::StopAndWarn;
        // With the chamber emptied, even 16 behind the shut valve only stops the feeder; the
        // warning is left to the re-open's own verdict.
        QTest::newRow("N+6 behind it, sample out: the re-open judges")
            << at(kMultiple, 16, 10, Shut) << Overfill::Stop;
        QTest::newRow("valve open at N+5") << at(kSingle, 15, 10, Open) << Overfill::None;
        // With the valve open, 15 passes quietly but 16 stops and warns, because an open valve at
        // N+6 means the card never closed it.
        QTest::newRow("valve open at N+6: the card did not close")
            << at(kSingle, 16, 10, Open) << Overfill::StopAndWarn;
        // An unknown valve state is treated like an open one at N+6 and warns.
        QTest::newRow("valve state unknown at N+6") << at(kSingle, 16, 10, None) << Overfill::StopAndWarn;
        // With N = 0, and on the next row once the count has ended, the guard gives no verdict
        // whatever the count.
        QTest::newRow("no seeds per packet") << at(kSingle, 50, 0, Waits | Shut) << Overfill::None;
        QTest::newRow("count ended") << at(kSingle, 50, 10, Waits | Shut | Done) << Overfill::None;
    }
    void overfill_guard() {
        QFETCH(CycleState, s);
        QFETCH(Overfill, verdict);
        QCOMPARE(overfill(s), verdict);
    }

    // No speed starts the feeder while the seeds behind the shut valve reach the stop-ahead limit, N = 30:
    // a third of a sample while one waits, the envelope limit once it is out; an open valve lets them
    // through, so any start is safe there.
    void feederMayStart_notWhileTheSeedsBehindTheValveReachTheLimit_data() {
        // With N = 30 the rows probe each limit at its edge: 9 and 10 while a sample waits (a
        // third), 24 and 25 once it is out, and a prepared file already barred at 15.
        QTest::addColumn<CycleState>("s");
        QTest::addColumn<bool>("mayStart");
        QTest::newRow("sample waits, 9 behind the valve") << at(kSingle, 9, 30, Waits | Shut) << true;
        QTest::newRow("sample waits, 10 behind the valve") << at(kSingle, 10, 30, Waits | Shut) << false;
        QTest::newRow("sample waits, 14 behind the valve") << at(kMultiple, 14, 30, Waits | Shut) << false;
        QTest::newRow("sample out, 24 behind the valve") << at(kMultiple, 24, 30, Shut) << true;
        QTest::newRow("sample out, 25 behind the valve") << at(kMultiple, 25, 30, Shut) << false;
        QTest::newRow("prepared, sample out, 15 behind the valve") << at(kPrepared, 15, 30, Shut) << false;
        // An open valve lets the seeds pass, so 29 of 30 still allows a start, and N = 0 always
        // allows one.
        QTest::newRow("valve open at 29") << at(kSingle, 29, 30, Open) << true;
        QTest::newRow("no seeds per packet") << at(kSingle, 50, 0, Waits | Shut) << true;
    }
    void feederMayStart_notWhileTheSeedsBehindTheValveReachTheLimit() {
        QFETCH(CycleState, s);
        QFETCH(bool, mayStart);
        QCOMPARE(feederMayStart(s), mayStart);
    }

    // The re-open judges the seeds behind the shut valve: exactly N make the next sample, more make
    // no exact packet (the margin of the guard does not apply: they can never be one packet).
    void reopen_bySeedsBehindTheValve_data() {
        // The rows check the boundaries of reopen(count, n): below N opens, exactly N takes the
        // seeds behind the valve, and above N is an overfill.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("n");
        QTest::addColumn<Reopen>("verdict");
        QTest::newRow("none") << 0 << 10 << Reopen::Open;
        QTest::newRow("N-1") << 9 << 10 << Reopen::Open;
        QTest::newRow("N") << 10 << 10 << Reopen::TakeBehindValve;
        QTest::newRow("N+1") << 11 << 10 << Reopen::Overfill;
        QTest::newRow("N+5") << 15 << 10 << Reopen::Overfill;
        // A zero N, or a count of -1 meaning unknown, falls back to a plain Open.
        QTest::newRow("no seeds per packet") << 5 << 0 << Reopen::Open;
        QTest::newRow("count unknown") << -1 << 10 << Reopen::Open;
    }
    void reopen_bySeedsBehindTheValve() {
        QFETCH(int, count);
        QFETCH(int, n);
        QFETCH(Reopen, verdict);
        QCOMPARE(reopen(count, n), verdict);
    }

    // The feeder runs on through the re-open unless the seeds expected before the card is armed (twice
    // over, for an uneven feed) could fill the packet.
    void reopen_restsOnlyWhenThePacketCouldFill_data() {
        // Rows trace count + 2 × untilArmed against N: 36 + 14 = 50 reaches 50 and rests, 35 + 14
        // = 49 runs on, and 0 + 60 rests.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("untilArmed");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("rests");
        QTest::newRow("half a packet, 7 to come") << 25 << 7 << 50 << false;
        QTest::newRow("35, 7 to come") << 35 << 7 << 50 << false;
        QTest::newRow("36, 7 to come: could fill") << 36 << 7 << 50 << true;
        QTest::newRow("feeder at rest, N-1") << 9 << 0 << 10 << false;
        QTest::newRow("fast feeder, empty") << 0 << 30 << 50 << true;
        // A negative untilArmed, meaning no rate known yet, does not make the feeder rest.
        QTest::newRow("no rate known yet") << 5 << -3 << 10 << false;
    }
    void reopen_restsOnlyWhenThePacketCouldFill() {
        QFETCH(int, count);
        QFETCH(int, untilArmed);
        QFETCH(int, n);
        QFETCH(bool, rests);
        QCOMPARE(reopenRests(count, untilArmed, n), rests);
    }

    // With the gate closed: the step the chamber and the valve call for, and whether the batch ends.
    void batchStep_andFinish_data() {
        // Each row gives one snapshot both to batchStep and to finishDue, so the pair must agree
        // for the same poll.
        QTest::addColumn<CycleState>("s");
        QTest::addColumn<BatchStep>("step");
        QTest::addColumn<bool>("finish");
        QTest::newRow("sample waits") << at(kSingle, 3, 10, Waits | Shut) << BatchStep::None << false;
        // An emptied chamber behind a shut valve calls for the re-open; counting into an open
        // valve calls for resuming the feeder; an unknown valve calls for nothing.
        QTest::newRow("sample out, valve shut") << at(kSingle, 3, 10, Shut) << BatchStep::Reopen << false;
        QTest::newRow("counting into the open valve")
            << at(kMultiple, 3, 10, Open) << BatchStep::ResumeFeeder << false;
        QTest::newRow("valve unknown") << at(kMultiple, 3, 10, None) << BatchStep::None << false;
        // After the last packet, a single batch with its sample out and valve shut takes the
        // LastSampleOut step without finishing, while a prepared file does both.
        QTest::newRow("last sample out, valve shut")
            << at(kSingle, 0, 10, Shut | Last) << BatchStep::LastSampleOut << false;
        QTest::newRow("last sample out, valve open")
            << at(kMultiple, 0, 10, Open | Last) << BatchStep::None << true;
        QTest::newRow("last sample still waits")
            << at(kMultiple, 0, 10, Waits | Shut | Last) << BatchStep::None << false;
        QTest::newRow("prepared: last sample out, valve shut")
            << at(kPrepared, 0, 10, Shut | Last) << BatchStep::LastSampleOut << true;
    }
    void batchStep_andFinish() {
        QFETCH(CycleState, s);
        QFETCH(BatchStep, step);
        QFETCH(bool, finish);
        QCOMPARE(batchStep(s), step);
        QCOMPARE(finishDue(s), finish);
    }

    void lastSampleOut_multipleFinishesSingleOpensFirst() {
        // A multiple batch may finish with its valve shut; a single batch must open it first.
        QVERIFY(finishesWithValveShut(kMultiple));
        QVERIFY(!finishesWithValveShut(kSingle));
    }

    void discharge_resumesOnlyAnIdleFeederBeforeTheLastPacket() {
        // The discharge resumes the feeder only when the valve is open, the feeder is at rest and
        // the last packet has not been counted.
        QVERIFY(dischargeResumes(at(kSingle, 2, 10, Open | Stopped | Sensor)));
        QVERIFY(!dischargeResumes(at(kSingle, 2, 10, Open | Sensor)));
        QVERIFY(!dischargeResumes(at(kSingle, 2, 10, Shut | Stopped | Sensor)));
        QVERIFY(!dischargeResumes(at(kSingle, 0, 10, Open | Stopped | Sensor | Last)));
        // A sample out counts even with nothing counted behind it.
        QVERIFY(sampleWentOut(0, true));
        QVERIFY(sampleWentOut(3, false));
        QVERIFY(!sampleWentOut(0, false));
    }

    void missedClose_onlyWhileCountingIntoTheOpenValve() {
        // Both a closed and a closing valve reported by the card count as a missed close while the
        // state still shows counting into an open valve.
        QVERIFY(missedClose(at(kSingle, 2, 10, Open), CardLink::ValveClosed));
        QVERIFY(missedClose(at(kSingle, 2, 10, Open), CardLink::ValveClosing));
        QVERIFY(!missedClose(at(kSingle, 2, 10, Open), CardLink::ValveOpen));
        // No missed close is reported while a sample waits behind a shut valve, after the last
        // packet, or with N = 0.
        QVERIFY(!missedClose(at(kSingle, 2, 10, Waits | Shut), CardLink::ValveClosed));
        QVERIFY(!missedClose(at(kSingle, 2, 10, Open | Last), CardLink::ValveClosed));
        QVERIFY(!missedClose(at(kSingle, 2, 0, Open), CardLink::ValveClosed));
    }

    void verification_isForgottenOnceItsSampleIsOut() {
        // The verification is forgotten once its sample is out, except for source codes on the
        // plan's first row (0); it is kept while the sample is not out.
        QVERIFY(forgetsVerification(true, IdMode::PacketCodes, 0));
        QVERIFY(!forgetsVerification(true, IdMode::SourceCodes, 0)); // the plan's first row
        QVERIFY(forgetsVerification(true, IdMode::SourceCodes, 1));
        QVERIFY(forgetsVerification(true, std::nullopt, 2));
        QVERIFY(!forgetsVerification(false, IdMode::PacketCodes, 3));
    }

    void samplePrompt_waitsExceptMultipleWithoutCodes() {
        // Of these rows, only a multiple batch without codes, and the single batch called with
        // NoCodes and false, give no wait; an unknown identification mode waits.
        QVERIFY(waitsAfterPrompt(kSingle, IdMode::PacketCodes, true));
        QVERIFY(!waitsAfterPrompt(kSingle, IdMode::NoCodes, false));
        QVERIFY(!waitsAfterPrompt(kMultiple, IdMode::NoCodes, true));
        QVERIFY(waitsAfterPrompt(kMultiple, IdMode::SourceCodes, true));
        QVERIFY(waitsAfterPrompt(kMultiple, std::nullopt, true));
    }

    // The dump's quiet timer, pass after pass on a seconds clock.
    void dump_endsAfterMoreThanThreeQuietSeconds() {
        // One pass of the dump loop: the count read, the clock in seconds, and whether the dump
        // should end on that pass.
        struct Pass {
            int count;
            qint64 now;
            bool ended;
        };
        // Starts quiet at 100, moves at 102, quiet again from 103: 3 s later is not enough, 4 s is.
        const Pass passes[] = {{5, 100, false}, {5, 103, false}, {6, 102, false},
                               {6, 103, false}, {6, 106, false}, {6, 107, true}};
        // dumpPass keeps no state of its own: the caller carries the quiet flag, its start and the
        // last count from one pass to the next, as the loop does.
        bool quietOn = false;
        qint64 since = 0;
        int last = 5;
        // Trace: the quiet time starts at 100, the count moves at 102, quiet starts again at 103,
        // 106 is 3 s and not enough, 107 is 4 s and ends the dump.
        for (const Pass& p : passes) {
            const DumpPass pass = dumpPass(p.count, last, quietOn, since, p.now);
            QCOMPARE(pass.ended, p.ended);
            // moved must be true exactly when the count differs from the previous pass.
            QCOMPARE(pass.moved, p.count != last);
            quietOn = pass.quietOn;
            since = pass.quietSince;
            last = p.count;
        }
        // The quiet start is the first pass after the move, 103, not the moment of the move, 102.
        QCOMPARE(since, qint64(103));
    }
};

QTEST_MAIN(DecisionsTest)
#include "tst_decisions.moc"
