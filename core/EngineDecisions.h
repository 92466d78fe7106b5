#pragma once

#include "core/CountMode.h"

#include <QtGlobal>
#include <optional>

// The counting engine's decisions along the packet cycle, as pure functions over what the engine
// knows at that point of a poll. The engine gathers the facts (the card's remembered valve and chamber,
// the feed box, its latches) and carries out the answer; nothing here talks to the card.

// What the engine knows at one point of a batch poll. N/3 and N/2 are whole-number divisions.
struct CycleState {
    BatchKind kind = BatchKind::Single;
    int count = 0;              // the count read in this poll
    int n = 0;                  // seeds per packet of the current row
    bool sampleWaits = false;   // a counted sample waits in the chamber (Chamber 1)
    bool valveOpen = false;     // remembered valve state: open
    bool valveClosed = false;   // remembered valve state: closed (neither while unknown)
    bool feederStopped = false; // the feed box shows "0"
    bool sensorActive = false;  // the envelope sensor reported the gate open
    bool slowLatch = false;     // the feeder was already slowed or stopped for this sample
    bool lastPacket = false;    // the plan's last packet has been counted
    bool done = false;          // countEnded: the count has ended
    // Seeds expected past the sensor, at the feed rate measured, between the count read and the engine's
    // next chance to send a command. A stop ahead or a slow-down due before that chance goes out as the
    // count is expected to pass its threshold (the engine waits for that moment), so it lands on the
    // threshold rather than up to a poll early or late; the envelope stop, a guard, goes out at once.
    int ahead = 0;
};

namespace decide {

enum class CountChange { None, PacketComplete, Rising };

// The card restarts its count when it closes on a sample: a lower count means a packet completed.
inline CountChange countChange(int count, int lastCount) {
    if (count == lastCount)
        return CountChange::None;
    return count < lastCount ? CountChange::PacketComplete : CountChange::Rising;
}

// Count rising, step by step: the engine refreshes the feeder and latch between the steps, since each
// step's stop changes what the next one sees.
// Steps 1-3 apply to a prepared file only while its count runs and before its last packet.
bool risingStepsApply(const CycleState& s);
// More than N/3 behind the shut valve while the sample still waits: the feeder rests until it is out.
// Once the chamber has been emptied the envelope stop (gate open) and the re-open's own guard hold the
// seeds behind the valve under N.
bool stopAhead(const CycleState& s);
// The count the stop ahead waits to pass: N/3, or with the gate seen open on the sample (it goes out in
// this poll) half a sample less one: a stop at N/3 would only make the feeder rest until the re-open.
int stopAheadLimit(const CycleState& s);
// The stop ahead latches the slow-down only while the sample still waits: after the discharge nothing
// would clear the latch before the next sample is counted.
inline bool stopAheadLatches(const CycleState& s) {
    return s.sampleWaits;
}
// The gate is open on an emptied chamber and the seeds behind the shut valve near a packet (from
// envelopeLimit on): N/2 for
// small packets, N-5 from N = 10 up (the valve stays shut for as long as the gate is open; a stop at
// N/2 would stop the feeder for every normal opening of the gate, and exactness needs only that the
// count stays under N, which the re-open's own guard keeps while the card is armed).
bool envelopeStop(const CycleState& s);
int envelopeLimit(const CycleState& s);
// The feeder drops to the low speed past the slow-down band of N, with the gate open too (seeds behind
// the shut valve pass the band all the same), but never starts a feeder at rest while the gate is open
// or behind the shut valve.
// Never after the plan's last packet: its feeder stopped with it, and the low speed would start it again.
bool slowDown(const CycleState& s, bool stoppedAhead, bool envelopeStopped);
// A prepared file's middle band runs at a low speed of 7 at most ("7" replaces anything above 10).
bool capsPreparedLowSpeed(const CycleState& s, int lowSpeed);
// After the plan's last packet the feeder stops once a third of a sample more has come (not a single
// batch: its feeder stopped with the last packet).
bool stopAfterLast(const CycleState& s);

// After the close the feeder runs on behind the shut valve at the high speed towards the stop ahead,
// unless the seeds it would feed before the engine can send the stop (seedsBeforeStop, at that speed)
// would pass the limit: then it goes on as it is.
inline bool speedsUpBehindValve(const CycleState& s, int seedsBeforeStop) {
    return s.count + seedsBeforeStop < stopAheadLimit(s);
}

// Seeds already behind the shut valve at or past the stop-ahead limit (a third of a sample while one
// waits, the envelope limit once it is out): no speed may start the feeder, or they would pile on
// towards a packet the card is not armed for. The re-open lets them through first.
bool feederMayStart(const CycleState& s);

// Whatever happened on the link, the feeder never feeds on past a packet.
enum class Overfill { None, Stop, StopAndWarn };
inline constexpr int kOverfillMargin = 5;
Overfill overfill(const CycleState& s);

// After failed exchanges: the card reports its valve shutting or shut while the engine still counts
// into an open valve with an empty chamber: it closed on a sample unseen.
bool missedClose(const CycleState& s, int cardValve);

// What a poll does once the gate is closed, from the chamber, the valve and the last-packet flag.
enum class BatchStep {
    None,
    Reopen,        // the sample went out: open the valve and arm for the next
    ResumeFeeder,  // counting into an open valve: restart a feeder at rest
    LastSampleOut, // the plan's last sample went out with the valve shut
};
BatchStep batchStep(const CycleState& s);

// The plan is done: its last sample went out and the gate is closed again. Single and multiple batches also wait for the valve to be
// seen open (a single batch opens it at LastSampleOut); a prepared file finishes at once.
bool finishDue(const CycleState& s);
// At LastSampleOut a multiple batch finishes; a single batch opens the valve and finishes next poll.
inline bool finishesWithValveShut(BatchKind kind) {
    return kind == BatchKind::Multiple;
}

// At the re-open, judged by the seeds already behind the shut valve.
enum class Reopen {
    Open,            // fewer than N: open and arm for the next sample
    TakeBehindValve, // exactly N: they are the next sample
    Overfill,        // more than N make no exact packet: the operator empties the chamber
};
Reopen reopen(int count, int n);
// Opening the valve and arming the card take a few exchanges while the feeder runs on. The feeder rests
// through them only when the seeds expected meanwhile (seedsUntilArmed, doubled for an uneven feed)
// could fill the packet before the card is armed to close on it.
bool reopenRests(int count, int seedsUntilArmed, int n);

// Discharge: a feeder at rest resumes once the valve is open, unless the plan's last packet is done.
bool dischargeResumes(const CycleState& s);
// A sample went into the envelope: one waited, or seeds were counted behind the valve.
inline bool sampleWentOut(int count, bool sampleWaited) {
    return count > 0 || sampleWaited;
}

// The verification of a discharged sample must not pass to the next one.
bool forgetsVerification(bool envelopeFlag, std::optional<IdMode> id, int currentNo);

// The sample-ready prompt's 50 ms wait, skipped in a multiple batch without codes.
bool waitsAfterPrompt(BatchKind kind, std::optional<IdMode> id, bool promptNamed);

// The dump's quiet timer, one pass: the count moved (timer off), stood still (timer on since
// quietSince), or stood still for more than 3 whole seconds (the dump has ended).
struct DumpPass {
    bool moved = false;
    bool ended = false;
    bool quietOn = false;
    qint64 quietSince = 0;
};
DumpPass dumpPass(int count, int lastCount, bool quietOn, qint64 quietSince, qint64 nowSec);

} // namespace decide
