#include "core/CountingEngine.h"

#include "core/CountSession.h"
#include "core/CountPrompts.h"
#include "core/CountState.h"
#include "core/CountingRules.h"
#include "core/CountingEngineImpl.h"
#include "core/EngineDecisions.h"
#include "core/HostFrames.h"
#include "core/RemoteHost.h"
#include "core/ViewUpdate.h"
#include "devices/CardLink.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>

Q_LOGGING_CATEGORY(lcEngine, "zolt.engine")

namespace {
// Until a window layer installs its own: notices go to the log, parameter changes are declined.
class LoggedDialogs : public EngineDialogs {
public:
    bool adjustParameters(QString&, QString&, const KeepWaiting&) override {
        qCWarning(lcEngine) << "no window to adjust parameters in";
        return false;
    }
    void notice(const QString& text, const KeepWaiting&) override { qCWarning(lcEngine) << text; }
};
} // namespace

CountingEngine::CountingEngine(CardLink& card, SettingsStore& store, CountState& state, ViewUpdate& view,
                               CountPrompts& prompts, CountSession& session)
    : m_card(card), m_store(store), m_s(state), m_view(view), m_prompts(prompts), m_session(session), m_dialogs(std::make_unique<LoggedDialogs>()),
      m_secondsClock([] {
          using namespace std::chrono;
          return static_cast<qint64>(duration_cast<seconds>(steady_clock::now().time_since_epoch()).count());
      }),
      m_msClock([] {
          using namespace std::chrono;
          return static_cast<qint64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
      }) {}

CountingEngine::~CountingEngine() = default;

void CountingEngine::setDialogs(std::unique_ptr<EngineDialogs> dialogs) {
    if (dialogs)
        m_dialogs = std::move(dialogs);
}

void CountingEngine::setRemoteCommandClear(std::function<void()> clear) {
    m_clearRemoteCommand = std::move(clear);
}

void CountingEngine::setSecondsClock(std::function<qint64()> clock) {
    if (clock)
        m_secondsClock = std::move(clock);
}

void CountingEngine::setMillisecondClock(std::function<qint64()> clock) {
    if (clock)
        m_msClock = std::move(clock);
}

qint64 CountingEngine::nowMs() const {
    return m_msClock();
}

void CountingEngine::noteFeedRate(qint64 readAtMs, int count) {
    m_rate.countRead(count, readAtMs);
}

void CountingEngine::noteSpeedSent(int speed, qint64 sentAtMs) {
    m_rate.speedSent(speed, sentAtMs);
}

int CountingEngine::seedsBy(qint64 msFromNow) const {
    return m_rate.seedsSinceRead(nowMs() + std::max<qint64>(0, msFromNow));
}

int CountingEngine::seedsAhead(qint64 nextChanceMs) const {
    // A long gap between reads (a window, a pause) says nothing about the next one.
    return seedsBy(std::clamp<qint64>(nextChanceMs, 0, maxChanceMs()));
}

void CountingEngine::untilPast(int threshold, qint64 nextChanceMs) {
    const qint64 ms = m_rate.msUntilPast(threshold, nowMs());
    if (ms > 0)
        pause(int(std::min<qint64>(ms, std::clamp<qint64>(nextChanceMs, 0, maxChanceMs()))));
}

qint64 CountingEngine::maxChanceMs() const {
    // A slow link (replies late or in pieces) spaces the chances out: a poll is two such exchanges.
    return std::clamp<qint64>(2 * m_readMs + kExchangeMs, kMaxChanceMs, kMaxSlowChanceMs);
}

bool CountingEngine::keepGoing() const {
    return m_s._sendContinue && !m_stopped;
}

bool CountingEngine::withStore(const std::function<void(SettingsStore&)>& fn) {
    if (ui::isUiThread()) {
        fn(m_store);
        return true;
    }
    if (m_stopped)
        return false;
    if (!ui::invoke([&] { fn(m_store); })) {
        m_stopped = true; // the window is closing: the loop ends at its next check
        return false;
    }
    return true;
}

bool CountingEngine::snapshot(Snapshot& snap) {
    return withStore([&](SettingsStore& cp) {
        snap.id = cp.idMode;
        snap.feedH = cp.feedSpeed_h();
        snap.feedL = cp.feedSpeed_l();
        snap.packetNo = cp.PacketNo;
        snap.valveDelayMs = cp.iDelaytime;
    });
}

void CountingEngine::setSleep(std::function<void(int)> sleep) {
    m_sleep = std::move(sleep);
}

void CountingEngine::pause(int ms) {
    if (m_sleep)
        m_sleep(ms);
    else
        ui::sleepMs(ms);
}

bool CountingEngine::feed(const QString& speed) {
    if (speed.trimmed() == QLatin1String("0")) {
        m_view.setFeedSpeed(speed);
        const qint64 at = nowMs();
        const bool stopped = m_card.SetSpeed(speed) == 0;
        if (stopped)
            noteSpeedSent(0, at);
        else
            m_rate.speedUnsure();
        // The engine goes by the box: a stop the card refused is sent again each poll until it is taken.
        m_stopPending = !stopped;
        return stopped;
    }
    // The box shows a speed only once it was sent: the engine reads the box to know the feeder runs.
    if (!resumeFeeder(speed))
        return false;
    m_view.setFeedSpeed(speed);
    return true;
}

bool CountingEngine::rest() {
    if (!feedBoxStopped())
        m_resumeSpeed = m_s.feedSpeedText.get();
    return feed("0");
}

bool CountingEngine::resumeFeeder(const QString& speed) {
    // A hand-over dropped at closing leaves the loop; nothing may start the feeder after that.
    if (m_stopped)
        return false;
    // Never feed a packet the card is not armed for.
    if (m_needsArm && m_s.fCountMode != CountMode::Dumping && !arm(m_s.seedsPerPacket))
        return false;
    // The engine's own starts (a dump started from the screen empties whatever waits anyway; the feed
    // rate is the counting thread's).
    const bool guarded = std::this_thread::get_id() == m_engineThread.load() && batchKind(m_s.fCountMode.load());
    if (guarded && !decide::feederMayStart(feederState())) {
        qCInfo(lcEngine) << "feeder not started:" << m_s.newCount.load() << "seeds wait behind the shut valve";
        return false;
    }
    bool taken = false;
    const bool sent = m_s.feeder.run([&] {
        // The card takes a speed as the request arrives: the exchange's wait comes after. A speed the card
        // did not confirm goes out again: a lost start would leave the screen counting a still feeder.
        for (int attempt = 0; attempt < kCommandTries && !taken; ++attempt) {
            // A failed exchange can take a second, and the feeder ran on behind the valve meanwhile.
            if (attempt > 0 && guarded && !decide::feederMayStart(feederState())) {
                qCInfo(lcEngine) << "speed" << speed << "not sent again: seeds wait behind the shut valve";
                break;
            }
            const qint64 at = nowMs();
            if (m_card.SetSpeed(speed) >= 0) {
                noteSpeedSent(countrules::wholeNumber(speed).value_or(0), at);
                taken = true;
            } else {
                m_rate.speedUnsure();
                if (!keepGoing())
                    break;
            }
        }
    });
    if (sent && !taken)
        qCWarning(lcEngine) << "the card did not confirm speed" << speed;
    return sent;
}

CycleState CountingEngine::feederState() const {
    Poll p;
    p.mode = m_s.fCountMode.load();
    p.kind = batchKind(p.mode).value_or(BatchKind::Single);
    // The seeds counted since the last read count too.
    p.count = m_s.newCount + seedsBy(0);
    p.n = m_s.seedsPerPacket;
    return cycle(p);
}

int CountingEngine::seedsByNextChanceAt(const QString& speed) const {
    const qint64 reach = std::max(kExchangeMs, m_readMs) + std::clamp<qint64>(m_rate.lastIntervalMs(), 0, maxChanceMs());
    return int(std::lround(m_rate.seedsPerMsAt(countrules::wholeNumber(speed).value_or(0)) * double(reach)));
}

void CountingEngine::feedBehindValve(Poll& p, const QString& speed) {
    // Nothing learnt yet (the first packet of a small sample at a high speed leaves no interval at one
    // speed): the speed is not risked behind the shut valve, the feeder goes on as it is.
    const int seeds = m_rate.learnt() ? seedsByNextChanceAt(speed) : p.n;
    if (!decide::speedsUpBehindValve(cycle(p), seeds)) {
        qCDebug(lcEngine) << "speed" << speed << "would pass the stop ahead behind the shut valve";
        return;
    }
    feed(speed);
}

void CountingEngine::getNextItem(int rowNumber) {
    const CountSession::RowPlan plan = m_session.switchTo(rowNumber);
    if (!plan.found) {
        if (keepGoing())
            m_dialogs->notice(" Item does not Find!", [this] { return keepGoing(); });
        return;
    }
    // A row that cannot be loaded is reported where the engine checks it (currentRowUsable).
    if (!plan.loaded)
        return;
    withStore([&](SettingsStore& cp) { cp.NoperPacket = plan.seeds; });
    adjustSpeed();
}

bool CountingEngine::arm(int n) {
    if (m_s.countEnded || !keepGoing())
        return false;
    // The card may miss one request; a few tries, then the feeder stays stopped until it is armed.
    for (int attempt = 0; attempt < kCommandTries; ++attempt) {
        if (m_card.CloseValveAtCountAndZeroCounter(n)) {
            m_needsArm = false;
            return true;
        }
        if (!keepGoing())
            break;
    }
    m_needsArm = true;
    return false;
}

bool CountingEngine::openValve() {
    for (int attempt = 0; attempt < kCommandTries; ++attempt) {
        if (m_card.OpenValve())
            return true;
        if (!keepGoing())
            return false;
    }
    return false;
}

bool CountingEngine::feedBoxStopped() const {
    return m_s.feedSpeedText.get().trimmed() == QLatin1String("0");
}

// What a counting thread starts from, local or remote: no latches, no learnt feed rate, the link as it is.
void CountingEngine::beginRun() {
    m_engineThread = std::this_thread::get_id();
    m_running = true;
    m_stopped = false;
    m_resumeSpeed = "0";
    m_slowLatch = false;
    m_lastPacket = false;
    m_quietOn = false;
    m_sampleRowPos = -1;
    m_codeRecorded = false;
    m_rate.clear();
    noteSpeedSent(countrules::wholeNumber(m_s.feedSpeedText.get()).value_or(0), nowMs());
    // The set-up zeroed the card and started the feeder just before: the first read then gives a rate,
    // or at a high speed the first packet closes before the bands know one. Seeds counted before now
    // make that rate too high, which stops early rather than late.
    noteFeedRate(nowMs(), m_s.oldCount);
    m_doubt = false;
    m_needsArm = false;
    m_stopPending = false;
    m_linkDown = false;
    m_linkHeld = false;
    m_linkReturns = m_card.linkReturns();
    m_countMovedAtMs = nowMs();
    m_readMs = kExchangeMs;
    m_lastCountReadAtMs = nowMs();
}

void CountingEngine::sendRoutine() {
    beginRun();
    m_s._sendContinue = true;
    m_view.setCounter("0");

    while (keepGoing()) {
        if (linkDown()) {
            pause(kLinkWaitMs);
            continue;
        }
        switch (const CountMode mode = m_s.fCountMode.load()) {
        case CountMode::Totalize:
            pollTotalize();
            break;
        case CountMode::SingleBatch:
        case CountMode::MultipleBatch:
        case CountMode::PreparedFile:
            runBatch(mode);
            break;
        case CountMode::Dumping:
            pollDump();
            break;
        default:
            break;
        }
        pause(50);
    }
    closePrompts();
    m_running = false;
}

// A prompt left up when the count ends would wait for a sensor nobody watches any more.
void CountingEngine::closePrompts() {
    if (ui::closing())
        return;
    if (m_prompts.sprdOpen())
        m_prompts.closeSprd();
    if (m_prompts.messFrameOpen())
        m_prompts.closeMessFrame();
}

void CountingEngine::pollTotalize() {
    if (m_s.countEnded)
        return;
    // A read from before the operator zeroed or recorded the count is not shown.
    const quint64 epoch = m_s.countEpoch;
    const int count = m_card.GetCount();
    if (count != -1 && count != m_s.oldCount && m_view.showCount(count, epoch)) {
        m_s.oldCount = count;
        m_s.newCount = count;
    }
}

void CountingEngine::runBatch(CountMode mode) {
    const BatchKind kind = batchKind(mode).value_or(BatchKind::Single);
    while (!m_s.countEnded && keepGoing() && m_s.fCountMode == mode) {
        if (linkDown()) {
            pause(kLinkWaitMs);
            continue;
        }
        Poll p;
        p.mode = mode;
        p.kind = kind;
        if (!snapshot(p.store))
            break;
        p.n = m_s.seedsPerPacket;
        // The next poll follows at once: every exchange already waits for the card, and a pause here would
        // let a short opening of the gate pass between two sensor reads.
        bool leave = kind == BatchKind::Prepared ? pollPrepared(p) : pollBatch(p);
        if (isRemoteBatch(mode) && m_host) {
            if (!leave && keepGoing())
                leave = remoteBatchCommands(p);
            if (m_frames)
                m_frames->flush();
            // A remote single batch rests between polls; a multiple batch polls again at once.
            if (mode == CountMode::RemoteSingleBatch && !leave)
                pause(20);
        }
        if (leave)
            break;
    }
    m_slowLatch = false;
}

// Reads the count of this poll; false when the card did not answer.
bool CountingEngine::readCount(Poll& p) {
    const qint64 at = nowMs();
    p.count = m_card.GetCount();
    if (p.count == -1) {
        m_doubt = true;
        return false;
    }
    m_readMs = nowMs() - at;
    // A slow link spaces the reads out: over a long gap the card may have closed on a sample and its
    // count risen past the last read again, so the valve is read as after a failed exchange.
    if (at - m_lastCountReadAtMs > kLongReadGapMs && batchKind(p.mode) && valveOpen())
        m_doubt = true;
    m_lastCountReadAtMs = at;
    noteFeedRate(at, p.count);
    if (p.count != m_s.newCount.load())
        m_countMovedAtMs = at;
    m_s.newCount = p.count;
    // A close found after a silence was taken with the operator: what this poll read before is stale.
    if (m_doubt && resynchronise(p))
        return false;
    watchFeeder();
    stopAgain();
    // Every batch kind: seeds fed behind the shut valve must not pass a packet.
    overfillGuard(p);
    return true;
}

// After exchanges failed the card may have closed on a sample and restarted its count unseen: the
// count alone does not tell (it may have risen past its old value again). The valve tells.
bool CountingEngine::resynchronise(Poll& p) {
    const int valve = m_card.GetValveState();
    if (valve == CardLink::ValveUnknown)
        return false; // still no answer: try again next poll
    m_doubt = false;
    if (!decide::missedClose(cycle(p), valve))
        return false;
    qCWarning(lcEngine) << "the card closed on a sample while it did not answer; count now" << p.count;
    closedUnseen(p);
    return true;
}

// The card closed on a sample while it did not answer, and the operator may or may not have emptied
// the chamber meanwhile: nothing on the card tells. The feeder rests and the operator is asked to make
// sure the packet is out before the count goes on; the seeds behind the valve then start the next one.
void CountingEngine::closedUnseen(Poll& p) {
    const int packet = packetDisplay();
    const int row = m_s.iCurrentNo + 1;
    // The close may have come after this poll's count was read: the count read now is the one the card
    // restarted, or the next poll would take the same close for another packet.
    const qint64 at = nowMs();
    if (const int now = m_card.GetCount(); now >= 0) {
        noteFeedRate(at, now);
        p.count = now;
        m_s.newCount = now;
    }
    packetComplete(p);
    rest();
    m_slowLatch = true;
    if (!keepGoing())
        return;
    m_dialogs->notice(QStringLiteral("Packet %1 of row %2 was completed while the counter card did not answer. "
                                     "If it is still in the bottom chamber, discharge it into its envelope now; "
                                     "tap Exit once the chamber is empty.")
                          .arg(packet)
                          .arg(row),
                      [this] { return keepGoing(); });
    if (!keepGoing())
        return;
    // The operator has seen to it: the sample is out.
    p.sensorActive = true;
    discharge(p);
}

bool CountingEngine::linkDown() {
    if (!m_linkDown && !m_card.linkLost() && m_card.linkReturns() == m_linkReturns)
        return false;
    if (!m_linkDown) {
        m_linkDown = true;
        m_doubt = true;
        m_lastProbeMs = nowMs();
        // Nothing reaches the card now, and it may feed on: the stop is taken at once (sent when the
        // card answers again), and only the operator's start lifts it.
        m_s.feeder.stop([&] { stopOnCard(); });
        // In a batch the engine resumes the feeder itself once the operator has started it again, from
        // what the card says then: the box shows it stopped.
        if (batchKind(m_s.fCountMode.load()) && !feedBoxStopped()) {
            m_resumeSpeed = m_s.feedSpeedText.get();
            m_view.setFeedSpeed("0");
        }
        qCWarning(lcEngine) << "counter card connection lost; last count" << m_s.oldCount.load();
        if (m_remoteRun)
            remoteHoldForLostCard();
        else
            m_view.offerStart();
        m_dialogs->notice("counter card connection lost", [this] {
            probeLostCard();
            return keepGoing() && !(m_remoteRun && remoteLeaving());
        });
        if (m_remoteRun && m_linkHeld && !remoteLeaving())
            m_host->showWaiting("Waiting for Re-Start...");
    }
    probeLostCard();
    if (m_card.linkLost())
        return true;
    m_linkDown = false;
    m_linkReturns = m_card.linkReturns();
    linkBack();
    return false;
}

// A card that stopped answering hears nothing until it answers again, and it may be feeding on at the
// speed it had: the stop goes out again on every look, and the card's answer to it is its return. A
// port that is gone fails the request at once.
void CountingEngine::probeLostCard() {
    if (!m_card.linkLost() || nowMs() - m_lastProbeMs < kLinkWaitMs)
        return;
    m_lastProbeMs = nowMs();
    stopOnCard();
}

void CountingEngine::stopOnCard() {
    // The feed rate must not take the still count that follows for the speed the box shows.
    noteSpeedSent(0, nowMs());
    m_card.SetSpeed("0");
}

void CountingEngine::linkBack() {
    qCInfo(lcEngine) << "counter card connection back";
    // The card may have fed on while nothing reached it.
    m_s.feeder.stop([&] { stopOnCard(); });
    // The next poll reads the card's state again before it acts (resynchronise).
    m_doubt = true;
    if (m_s.fCountMode == CountMode::Totalize || m_s.fCountMode == CountMode::RemoteTotalize) {
        // A card that restarted counts from 0 again: the source goes on from its last known count.
        const int count = m_card.GetCount();
        const int known = m_s.oldCount;
        if (count >= 0 && count < known && m_card.SetCount(known))
            qCWarning(lcEngine) << "the card restarted its count; set back to" << known;
    } else if (batchKind(m_s.fCountMode.load()) && !m_lastPacket) {
        // A card that restarted (or was replaced) lost its count, its target and its valve delay; its
        // count falling to 0 is no packet. Unless it closed on the sample (the valve tells), the seeds it
        // counted since the last read are lost with it: the packet cannot be made exact, so the operator
        // is told and empties the chamber, as for an overfill, and the row is closed incomplete.
        const int count = m_card.GetCount();
        const int known = m_s.oldCount;
        const int valve = m_card.GetValveState();
        const bool shut = valve == CardLink::ValveClosing || valve == CardLink::ValveClosed;
        const bool counting = valveOpen() && chamberEmpty();
        if (count >= 0 && count < known && (counting ? !shut : valveClosed())) {
            qCWarning(lcEngine) << "the card restarted during packet" << packetDisplay() << "; last count" << known;
            int delayMs = 250;
            withStore([&](SettingsStore& cp) { delayMs = cp.iDelaytime; });
            m_card.SetCloseDelay(delayMs);
            m_card.SetCount(known);
            if (keepGoing())
                m_dialogs->notice(QStringLiteral("The counter card restarted during packet %1 and lost its count: "
                                                 "that packet cannot be counted exactly.")
                                      .arg(packetDisplay()),
                                  [this] { return keepGoing(); });
            overfillWarning();
        }
    }
}

// A speed the card never took (its request or the reply lost, and the start made outside the engine
// not sent again) leaves the screen counting a still feeder: a count that stands still while the box
// shows the feeder running into an open valve is checked against the card, and the speed sent again.
void CountingEngine::watchFeeder() {
    if (feedBoxStopped() || m_s.feeder.stopped() || !valveOpen() || !chamberEmpty() || m_lastPacket ||
        nowMs() - m_countMovedAtMs < kStillFeederMs)
        return;
    m_countMovedAtMs = nowMs();
    if (m_card.GetSpeed() != 0)
        return;
    qCWarning(lcEngine) << "the card's feeder is stopped while the screen shows" << m_s.feedSpeedText.get()
                        << "; sent again";
    resumeFeeder(m_s.feedSpeedText.get());
}

// A stop the card did not take leaves a feeder running under a box that shows "0", and nothing that
// goes by the box would stop it: it is sent again until the card takes it, unless a speed went out since.
void CountingEngine::stopAgain() {
    if (!m_stopPending)
        return;
    if (!feedBoxStopped()) {
        m_stopPending = false;
        return;
    }
    const qint64 at = nowMs();
    if (m_card.SetSpeed("0") == 0) {
        m_stopPending = false;
        noteSpeedSent(0, at);
    }
}

// Whatever happened on the link, the feeder never feeds on past a packet: more than N behind the
// shut valve, or the count past N with the valve open (the card did not close), stops it, and the
// operator is warned once the seeds cannot make an exact packet.
void CountingEngine::overfillGuard(Poll& p) {
    const decide::Overfill verdict = decide::overfill(cycle(p));
    if (verdict == decide::Overfill::None)
        return;
    if (!feedBoxStopped() || m_card.GetSpeed() != 0)
        rest();
    if (verdict == decide::Overfill::StopAndWarn && !m_prompts.messFrameOpen())
        overfillWarning();
}

CycleState CountingEngine::cycle(const Poll& p) const {
    CycleState s;
    s.kind = p.kind;
    s.count = p.count;
    s.n = p.n;
    s.sampleWaits = !chamberEmpty();
    s.valveOpen = valveOpen();
    s.valveClosed = valveClosed();
    s.feederStopped = feedBoxStopped();
    s.sensorActive = p.sensorActive;
    s.slowLatch = m_slowLatch;
    s.lastPacket = m_lastPacket;
    s.done = m_s.countEnded;
    s.ahead = seedsAhead(m_rate.lastIntervalMs());
    return s;
}

bool CountingEngine::chamberEmpty() const {
    return m_card.Chamber() == 0;
}
bool CountingEngine::valveOpen() const {
    return m_card.ValveState() == CardLink::ValveOpen;
}
bool CountingEngine::valveClosed() const {
    return m_card.ValveState() == CardLink::ValveClosed;
}

// One poll of a single or a multiple batch: gate, count, finish, count change, discharge, then the step
// the chamber and the valve call for. The gate is read before the count, so the count is fresh when the
// bands and stops judge it, and a close the card made before the gate opened shows in it.
bool CountingEngine::pollBatch(Poll& p) {
    // A remote single batch closes an overfill warning raised in an earlier poll: the host restarts it.
    const bool warnedBefore = p.mode == CountMode::RemoteSingleBatch && m_prompts.messFrameOpen();
    const int gate = m_card.GetEnvelopeSensorState();
    const bool gateOpened = gate == CardLink::GateOpened;
    if (!readCount(p))
        return m_s.countEnded;
    // A gate that did not answer may be open: nothing that lets seeds through is decided on it.
    if (gate == CardLink::GateNoAnswer) {
        m_doubt = true;
        return m_s.countEnded;
    }
    p.sensorActive = gateOpened;
    if (decide::finishDue(cycle(p))) {
        batchFinish(p);
        return true;
    }
    countChanged(p);
    if (gateOpened) {
        catchUpWithCard(p);
        discharge(p);
        return m_s.countEnded;
    }
    m_codeRecorded = false;
    if (warnedBefore && m_prompts.messFrameOpen()) {
        remoteOverfillRecovery(p);
        return true;
    }
    switch (decide::batchStep(cycle(p))) {
    case decide::BatchStep::Reopen:
        if (reopen(p))
            return true;
        break;
    case decide::BatchStep::ResumeFeeder:
        openValveChamberEmpty(p);
        break;
    case decide::BatchStep::LastSampleOut:
        if (lastSampleOut(p))
            return true;
        break;
    case decide::BatchStep::None:
        break;
    }
    return m_s.countEnded;
}

bool CountingEngine::lastSampleOut(Poll& p) {
    if (decide::finishesWithValveShut(p.kind)) {
        batchFinish(p);
        return true;
    }
    // Open first, finish once the valve is seen open.
    m_card.OpenValve();
    pause(50);
    return false;
}

// The gate is open while no sample is known to wait: the card may have closed on one since the count
// was read (a fast feeder, a short opening). Its count tells; the packet is completed before the
// discharge is taken, so the sample is never left waiting for a gate that has already opened.
void CountingEngine::catchUpWithCard(Poll& p) {
    if (!chamberEmpty() || !valveOpen())
        return;
    const int now = m_card.GetCount();
    if (now == -1 || now >= m_s.oldCount)
        return;
    p.count = now;
    m_s.newCount = now;
    countChanged(p);
}

// As a batch poll: the gate first, then the count, so the count the stops judge is fresh (at high speed
// a gate read between them is a fifth of a stop-ahead late).
bool CountingEngine::pollPrepared(Poll& p) {
    const int gate = m_card.GetEnvelopeSensorState();
    const bool gateOpened = gate == CardLink::GateOpened;
    if (!readCount(p))
        return m_s.countEnded;
    if (gate == CardLink::GateNoAnswer) {
        m_doubt = true;
        return m_s.countEnded;
    }
    if (gateOpened) {
        p.sensorActive = true;
        if (m_prompts.messFrameOpen()) {
            if (!overfillRecovery(p))
                return m_s.countEnded;
            // The card was zeroed: the count read before it is stale.
            p.count = 0;
        } else {
            // The gate may open before this poll saw the card close (a quick operator): the packet is
            // completed first, or the sample would wait for a discharge that already happened.
            catchUpWithCard(p);
            discharge(p);
        }
    } else {
        // The plan's last sample out with the valve shut needs no step: the finish opens the valve.
        switch (decide::batchStep(cycle(p))) {
        case decide::BatchStep::Reopen:
            if (reopen(p))
                return true;
            break;
        case decide::BatchStep::ResumeFeeder:
            openValveChamberEmpty(p);
            break;
        case decide::BatchStep::LastSampleOut:
        case decide::BatchStep::None:
            break;
        }
        if (decide::finishDue(cycle(p))) {
            batchFinish(p);
            return true;
        }
    }
    countChanged(p);
    return m_s.countEnded;
}
