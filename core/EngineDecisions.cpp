#include "core/EngineDecisions.h"

#include "core/CountingRules.h"
#include "devices/CardLink.h"

#include <algorithm>

namespace decide {

bool risingStepsApply(const CycleState& s) {
    return s.kind != BatchKind::Prepared || (!s.done && !s.lastPacket);
}

bool stopAhead(const CycleState& s) {
    return s.sampleWaits && s.valveClosed && s.count + s.ahead > stopAheadLimit(s) && !s.feederStopped;
}

int stopAheadLimit(const CycleState& s) {
    // With the gate open on the sample, at half a sample: past the stop ahead's N/3, short of the
    // envelope stop's N-5, which a feeder sped up by a host's low speed could pass within a poll.
    return s.sensorActive ? s.n / 2 - 1 : s.n / 3;
}

int envelopeLimit(const CycleState& s) {
    // A prepared file stops at N/2.
    return s.kind == BatchKind::Prepared ? s.n / 2 : std::max(s.n / 2, s.n - kOverfillMargin);
}

bool envelopeStop(const CycleState& s) {
    // At once on the seeds expected by the next chance: the gate may stay open for ever, and the feeder
    // must be at rest before N.
    return s.sensorActive && s.count + s.ahead >= envelopeLimit(s) && !s.sampleWaits && s.valveClosed &&
           !s.feederStopped;
}

bool slowDown(const CycleState& s, bool stoppedAhead, bool envelopeStopped) {
    // With the gate open the seeds gather behind the shut valve and pass the band there just the same:
    // a running feeder slows down (a prepared file unless the envelope stop was made); one at rest is
    // not started by it. Nor is one resting behind the shut valve: the re-open resumes it, at the low
    // speed once past the band (started here, it would feed on towards N behind the valve).
    const bool skip = s.kind == BatchKind::Prepared ? envelopeStopped : s.sensorActive && s.feederStopped;
    const bool restsBehindValve = s.valveClosed && s.feederStopped;
    return !s.slowLatch && !skip && !restsBehindValve && !stoppedAhead && !s.lastPacket &&
           s.count + s.ahead > countrules::slowDownThreshold(s.kind, s.n);
}

bool capsPreparedLowSpeed(const CycleState& s, int lowSpeed) {
    return s.kind == BatchKind::Prepared && countrules::inMiddleBand(s.kind, s.n) && lowSpeed > 10;
}

bool stopAfterLast(const CycleState& s) {
    return s.kind != BatchKind::Single && !s.done && s.lastPacket && s.count > s.n / 3 && s.valveClosed &&
           s.sampleWaits;
}

bool feederMayStart(const CycleState& s) {
    if (s.n <= 0)
        return true;
    if (!s.valveClosed)
        return s.count <= s.n + kOverfillMargin;
    return s.count < (s.sampleWaits ? s.n / 3 : envelopeLimit(s));
}

Overfill overfill(const CycleState& s) {
    if (s.n <= 0 || s.done)
        return Overfill::None;
    // Behind the shut valve N is already too many; through an open valve the card should have closed at N,
    // and a few seeds in flight are allowed for.
    const bool over = s.valveClosed ? s.count > s.n : s.count > s.n + kOverfillMargin;
    if (!over)
        return Overfill::None;
    // While the sample waits the warning comes above the margin; once it is out, the re-open judges
    // (after the gate has closed, so the operator's emptying is not taken for the recovery).
    const bool warn = s.valveClosed ? (s.sampleWaits && s.count > s.n + kOverfillMargin) : true;
    return warn ? Overfill::StopAndWarn : Overfill::Stop;
}

bool missedClose(const CycleState& s, int cardValve) {
    const bool cardShut = cardValve == CardLink::ValveClosing || cardValve == CardLink::ValveClosed;
    return cardShut && s.valveOpen && !s.sampleWaits && !s.lastPacket && s.n > 0;
}

BatchStep batchStep(const CycleState& s) {
    if (s.sampleWaits)
        return BatchStep::None;
    if (s.valveClosed)
        return s.lastPacket ? BatchStep::LastSampleOut : BatchStep::Reopen;
    if (s.valveOpen && !s.lastPacket)
        return BatchStep::ResumeFeeder;
    return BatchStep::None;
}

bool finishDue(const CycleState& s) {
    // Never with the gate open: the dump that follows would feed through it into the last packet.
    if (s.sensorActive)
        return false;
    if (s.kind == BatchKind::Prepared)
        return !s.sampleWaits && s.lastPacket;
    return !s.sampleWaits && s.valveOpen && s.lastPacket;
}

Reopen reopen(int count, int n) {
    if (count > n && n > 0)
        return Reopen::Overfill;
    if (n > 0 && count == n)
        return Reopen::TakeBehindValve;
    return Reopen::Open;
}

bool reopenRests(int count, int seedsUntilArmed, int n) {
    return count + 2 * std::max(0, seedsUntilArmed) >= n;
}

bool dischargeResumes(const CycleState& s) {
    return s.feederStopped && !s.lastPacket && s.valveOpen;
}

bool forgetsVerification(bool envelopeFlag, std::optional<IdMode> id, int currentNo) {
    // Without packet codes the first row has no discharged sample before it to forget.
    return envelopeFlag && (id == IdMode::PacketCodes || currentNo >= 1);
}

bool waitsAfterPrompt(BatchKind kind, std::optional<IdMode> id, bool promptNamed) {
    return promptNamed && !(kind == BatchKind::Multiple && id == IdMode::NoCodes);
}

DumpPass dumpPass(int count, int lastCount, bool quietOn, qint64 quietSince, qint64 nowSec) {
    DumpPass pass;
    if (count != lastCount) {
        pass.moved = true;
        return pass;
    }
    pass.quietOn = true;
    pass.quietSince = quietOn ? quietSince : nowSec;
    pass.ended = countrules::quietLongEnough(pass.quietSince, nowSec);
    return pass;
}

} // namespace decide
