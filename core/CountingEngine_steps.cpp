// The named steps of a batch poll: packet complete, count rising, discharge, re-open, overfill, finish.
#include "core/CountSession.h"
#include "core/CountPrompts.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "core/CountingEngineImpl.h"
#include "core/CountingRules.h"
#include "core/EngineDecisions.h"
#include "core/ViewUpdate.h"
#include "devices/CardLink.h"
#include "store/SettingsStore.h"

#include <QLoggingCategory>
#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

using namespace countrules;

namespace {
const QString kVerify = QStringLiteral("Verify Packet Code !");
const QString kDischarge = QStringLiteral("Discharge Sample !");
const rowlayout::Columns& kRow = rowlayout::batch();
// The host's rows have a layout of their own.
const rowlayout::Columns& planColumns(CountMode mode) {
    return isRemoteBatch(mode) ? rowlayout::remoteBatch() : rowlayout::batch();
}
} // namespace

int CountingEngine::packetDisplay() const {
    return wholeNumber(m_s.packetNoText.get()).value_or(0);
}
int CountingEngine::batchDisplay() const {
    return wholeNumber(m_s.batchNoText.get()).value_or(0);
}

void CountingEngine::countChanged(Poll& p) {
    const decide::CountChange change = decide::countChange(p.count, m_s.oldCount);
    if (change == decide::CountChange::None)
        return;
    m_view.setCounter(QString::number(p.count));
    if (remote(p))
        countToHost(p.count, m_s.iPacket);
    if (change == decide::CountChange::PacketComplete)
        packetComplete(p);
    else
        countRising(p);
}

void CountingEngine::packetComplete(Poll& p) {
    m_s.oldCount = p.count;
    m_slowLatch = false;
    m_card.setChamber(1);
    m_card.setValveState(CardLink::ValveClosed);
    m_sampleRowPos = m_s.iCurrentNo;

    const int packet = packetDisplay() + 1;
    m_s.iPacket = packet;
    if (!remote(p))
        m_view.setDone(false);

    // The host's packets carry no codes: the prompt only asks for the discharge.
    const QString name = remote(p) ? kDischarge
                                   : samplePromptName(p.kind, p.store.id, m_s.bIDFlag, packet > m_s.rowPackets);
    m_view.setSampleState("", colours::green());
    if (name == kVerify)
        withStore([](SettingsStore& cp) { cp.PacketID.clear(); });
    m_prompts.showSampleReady(name);
    const bool waits = remote(p) ? p.kind == BatchKind::Single
                                 : decide::waitsAfterPrompt(p.kind, p.store.id, !name.isEmpty());
    if (waits)
        pause(50);
    if (remote(p))
        toHost("Full");

    switch (p.kind) {
    case BatchKind::Single:
        packetCompleteSingle(p);
        break;
    case BatchKind::Multiple:
        packetCompleteMultiple(p);
        break;
    case BatchKind::Prepared:
        packetCompletePrepared(p);
        break;
    }
    stopAheadWithinPoll(p);
}

// After the close the feeder runs on behind the shut valve at the high speed. At a high speed the next
// poll comes a third of a sample or more too late for the stop ahead, so it goes out in this one, as the
// count is expected to pass its limit.
void CountingEngine::stopAheadWithinPoll(Poll& p) {
    if (m_lastPacket || m_s.countEnded || feedBoxStopped())
        return;
    const qint64 nextChance = m_rate.lastIntervalMs();
    CycleState s = cycle(p);
    s.ahead = seedsAhead(nextChance);
    if (!decide::stopAhead(s))
        return;
    untilPast(decide::stopAheadLimit(s), nextChance);
    rest();
    if (decide::stopAheadLatches(s))
        m_slowLatch = true;
}

void CountingEngine::packetCompleteSingle(Poll& p) {
    const int packet = m_s.iPacket;
    if (packet <= m_s.rowPackets) {
        m_view.setPacketNo(QString::number(packet));
        m_session.setPacketNoCell(p.store.packetNo + "| " + QString::number(packet));
        feedBehindValve(p, p.store.feedH);
    } else {
        feed("0");
        m_lastPacket = true;
        if (remote(p)) {
            ++m_s.iCurrentNo;
            toHost("BatchF");
        }
    }
}

void CountingEngine::packetCompleteMultiple(Poll& p) {
    m_view.setSampleStateColor(colours::red());
    const int packet = m_s.iPacket;
    if (packet <= m_s.rowPackets) {
        m_view.setPacketNo(QString::number(packet));
        if (p.store.id == IdMode::NoCodes || remote(p))
            m_session.setPacketNoCell(p.store.packetNo + "| " + QString::number(packet));
        feedBehindValve(p, p.store.feedH);
        return;
    }
    const int next = ++m_s.iCurrentNo;
    if (next < m_s.iBatchNo && next < CountState::kMaxPlanRows) {
        m_view.setBatchNo(QString::number(next + 1));
        m_s.iPacket = 1;
        m_view.setPacketNo("1");
        m_session.setRowColour(colours::green());
        m_session.setRowChecked(true);
        getNextItem(m_s.planRowNumbers[next]);
        if (!currentRowUsable())
            return;
        armNextRow();
        const QString packetNo = m_session.currentCell(planColumns(p.mode).packetNo);
        QString feedH;
        withStore([&](SettingsStore& cp) {
            cp.PacketNo = packetNo;
            feedH = cp.feedSpeed_h(); // making the row current may have capped it
        });
        m_session.setRowColour(colours::red());
        if (p.store.id == IdMode::NoCodes || remote(p))
            m_session.setPacketNoCell(packetNo + "| 1");
        feedBehindValve(p, feedH);
        if (remote(p))
            toHost("BatchF");
    } else {
        feed("0");
        m_session.setRowColour(colours::green());
        m_session.setRowChecked(true);
        if (remote(p))
            toHost("BatchF");
        m_lastPacket = true;
    }
}

void CountingEngine::packetCompletePrepared(Poll& p) {
    const int packet = m_s.iPacket;
    if (packet <= m_s.rowPackets) {
        // The card closed and restarted its count: the next sample waits behind the shut valve and
        // the re-open arms for it. Armed now, the card would close again on seeds it cannot let through.
        m_view.setPacketNo(QString::number(packet));
        feedBehindValve(p, p.store.feedH);
        return;
    }
    m_session.setRowColour(colours::green());
    m_session.setRowChecked(true);
    int batch = batchDisplay();
    m_s.iBatch = batch;
    if (p.store.id == IdMode::NoCodes) {
        if (batch >= m_s.subBatchNo) {
            m_lastPacket = true;
            feed("0");
            return;
        }
        const int next = ++m_s.iCurrentNo;
        getNextItem(next + m_s.planRowNumbers[0] - 1);
        m_s.iBatch = ++batch;
        m_s.iPacket = 1;
        m_view.setBatchNo(QString::number(batch));
        m_view.setPacketNo("1");
        if (!currentRowUsable())
            return;
        armNextRow();
        QString feedH;
        withStore([&](SettingsStore& cp) { feedH = cp.feedSpeed_h(); });
        m_session.setRowColour(colours::red());
        feedBehindValve(p, feedH);
    } else {
        feed("0");
        if (batch >= m_s.subBatchNo) {
            ++m_s.iCurrentNo;
            m_lastPacket = true;
        } else {
            m_view.setIDLabel("Packet Code:");
            m_s.iBatch = batch + 1;
            m_view.focusIdEntry(); // the next row is chosen by scanning its packet code
        }
    }
}

// The next row's seeds, armed now unless a sample waits behind the shut valve (then the re-open arms).
void CountingEngine::armNextRow() {
    if (m_card.ValveState() != CardLink::ValveClosed)
        arm(m_s.seedsPerPacket);
}

// A row whose packet count or seeds per packet is not a whole number cannot be counted: the count
// stops there and the operator ends it ("Done") or leaves ("More...").
bool CountingEngine::currentRowUsable() {
    if (!m_session.hasCurrentRow()) {
        feed("0");
        m_s.countEnded = true;
        m_view.setMore(true);
        return false;
    }
    const rowlayout::Columns& c = planColumns(m_s.fCountMode);
    if (wholeNumber(m_session.currentCell(c.packetNo)) && wholeNumber(m_session.currentCell(c.noPerPacket)))
        return true;
    feed("0");
    m_s.countEnded = true;
    m_view.setDone(true);
    m_view.setMore(true);
    m_dialogs->notice("Row " + m_session.currentCell(kRow.number) +
                          ": Packet No and No/Packet must be whole numbers !",
                      [this] { return keepGoing(); });
    return false;
}

void CountingEngine::countRising(Poll& p) {
    m_s.oldCount = p.count;
    if (decide::risingStepsApply(cycle(p))) {
        bool stoppedAhead = false;
        if (decide::stopAhead(cycle(p))) {
            // On time at N/3; with the gate open it guards as the envelope stop does, at once.
            if (!p.sensorActive)
                untilPast(decide::stopAheadLimit(cycle(p)), m_rate.lastIntervalMs());
            rest();
            stoppedAhead = true;
            if (decide::stopAheadLatches(cycle(p)))
                m_slowLatch = true;
        }
        // Each step sees the feeder and the latch as the step before left them. The gate is the one read
        // in this poll (a prepared file reads it before the count, the batches too).
        bool envelopeStopped = false;
        if (decide::envelopeStop(cycle(p))) {
            if (p.mode == CountMode::RemoteSingleBatch) {
                // The host's single batch keeps its resume speed; the latch holds the stop, or the
                // slow-down would restart the feeder behind the shut valve.
                feed("0");
                m_slowLatch = true;
                toHost("Empty");
            } else {
                rest();
                m_slowLatch = true;
            }
            envelopeStopped = true;
        }
        if (p.mode == CountMode::RemoteMultipleBatch && p.sensorActive)
            toHost("Empty");
        if (decide::slowDown(cycle(p), stoppedAhead, envelopeStopped)) {
            untilPast(slowDownThreshold(p.kind, p.n), m_rate.lastIntervalMs());
            sendLowSpeed(p);
        }
    }
    if (decide::stopAfterLast(cycle(p)))
        feed("0");
}

void CountingEngine::sendLowSpeed(Poll& p) {
    if (decide::capsPreparedLowSpeed(cycle(p), wholeNumber(p.store.feedL).value_or(0))) {
        p.store.feedL = "7";
        withStore([](SettingsStore& cp) { cp.setfeedSpeed_l("7"); });
    }
    // A low speed that never went out (the operator's stop holds) has slowed nothing down.
    if (!feed(p.store.feedL))
        return;
    m_resumeSpeed = p.store.feedL;
    m_slowLatch = true;
}

// Between the exchanges of a step that takes a while (the re-open): the count read at the start of the
// poll passes the band meanwhile.
void CountingEngine::slowDownOnTime(Poll& p, qint64 nextChanceMs) {
    CycleState s = cycle(p);
    s.ahead = seedsAhead(nextChanceMs);
    if (decide::slowDown(s, false, false)) {
        untilPast(slowDownThreshold(p.kind, p.n), nextChanceMs);
        sendLowSpeed(p);
    }
}

void CountingEngine::discharge(Poll& p) {
    m_slowLatch = false;
    const bool overfillUp = m_prompts.messFrameOpen();
    const bool substitute = !remote(p) && m_s.b_substituteFlag;
    if (!substitute && !(p.kind == BatchKind::Prepared && overfillUp)) {
        if (decide::dischargeResumes(cycle(p)))
            resumeAfterDischarge(p);
        // A sample went out when one waited, whatever the count behind the valve (0 after the plan's
        // last packet, where the feeder stopped at once).
        const bool sampleOut = m_card.Chamber() == 1;
        m_card.setChamber(0);
        const bool promptWasUp = m_prompts.sprdOpen();
        if (promptWasUp)
            m_prompts.closeSprd();
        if (p.mode == CountMode::RemoteSingleBatch && promptWasUp)
            toHost("Empty");
        // Once per opening of the gate: the rows are not switched back and forth while it stays open.
        const bool wentOut = decide::sampleWentOut(p.count, sampleOut);
        if (p.mode == CountMode::MultipleBatch && p.store.id == IdMode::PacketCodes && wentOut &&
            !m_codeRecorded) {
            packetCodeRecord(p);
            m_codeRecorded = true;
        }
        if (wentOut && !remote(p))
            m_s.bEnvelopFlag = true;
    }
    if (p.kind != BatchKind::Prepared && m_prompts.messFrameOpen()) {
        if (p.mode == CountMode::RemoteSingleBatch)
            remoteOverfillRecovery(p);
        else
            overfillRecovery(p);
    }
    if (p.mode == CountMode::RemoteMultipleBatch)
        toHost("Empty");
}

void CountingEngine::resumeAfterDischarge(Poll& p) {
    switch (p.kind) {
    case BatchKind::Single:
        resumeFeeder(m_resumeSpeed); // the box keeps showing "0"
        break;
    case BatchKind::Multiple:
        feed(m_resumeSpeed);
        break;
    case BatchKind::Prepared:
        feed(p.store.feedH);
        m_resumeSpeed = p.store.feedH;
        break;
    }
}

// Records the packet code (or its absence) on the row whose sample went into the packet.
void CountingEngine::packetCodeRecord(Poll&) {
    QString packetId;
    withStore([&](SettingsStore& cp) { packetId = cp.PacketID; });
    const bool verified = m_s.bIDFlag;
    // With the valve open the sample was not the one counted for an earlier row.
    int pos = (!verified && valveOpen()) ? -1 : m_sampleRowPos;
    if (pos >= m_s.iBatchNo || pos >= CountState::kMaxPlanRows)
        pos = -1;

    // The row is written by its identity: the current row stays, so a scan handled meanwhile on the
    // interface thread never lands on the earlier row.
    const int target = pos >= 0 ? m_s.planRowNumbers[pos].load() : -1;
    const CountSession::RowId row = target > 0 ? m_session.findRow(target) : m_session.currentRow();

    if (!verified) {
        if (row != CountSession::kNoRow && m_session.cell(row, kRow.packetId).isEmpty()) {
            m_session.setCell(row, kRow.remarks, "not match");
            m_session.setCell(row, kRow.packetId,
                              packetId.isEmpty() ? QStringLiteral("! Not Scanned") : "! " + packetId);
            m_session.setColour(row, colours::lightPink());
        }
    } else {
        m_session.setCell(row, kRow.packetId, packetId);
    }
}

bool CountingEngine::reopen(Poll& p) {
    if (m_prompts.messFrameOpen())
        return false;
    const int n = p.n;
    switch (decide::reopen(p.count, n)) {
    case decide::Reopen::Overfill:
        // More than a packet behind the shut valve can make no exact packet: the operator empties it.
        overfillWarning();
        return true;
    case decide::Reopen::TakeBehindValve:
        takeSampleBehindValve(p);
        return false;
    case decide::Reopen::Open:
        break;
    }
    // Opening and arming take a few exchanges: a feeder running meanwhile could carry the count past N
    // before the card is armed. Then it rests until the card is armed, and resumes. (The box may show
    // "0" over a feeder resumed at the discharge: the card says.)
    if (decide::reopenRests(p.count, seedsBy(kOpenValveMs), n) && (!feedBoxStopped() || m_card.GetSpeed() != 0)) {
        // A feeder that will not stop cannot be let through the valve: the next poll tries again.
        if (!rest())
            return true;
        const int now = m_card.GetCount();
        if (decide::reopen(now, n) == decide::Reopen::Overfill) {
            overfillWarning();
            return true;
        }
        if (now >= 0)
            p.count = now;
        if (decide::reopen(p.count, n) == decide::Reopen::TakeBehindValve) {
            takeSampleBehindValve(p);
            return false;
        }
    }
    switch (p.kind) {
    case BatchKind::Single:
        return reopenSingle(p);
    case BatchKind::Multiple:
        return reopenMultiple(p);
    case BatchKind::Prepared:
        return reopenPrepared(p);
    }
    return false;
}

// The feeder runs on through the re-open unless the guard above rested it: no waits, and the low speed
// goes out between the exchanges when the count passes the band meanwhile.
bool CountingEngine::reopenSingle(Poll& p) {
    if (!openValveForNextSample())
        return true;
    m_view.setSampleState("Counting...", colours::green());
    if (!feedBoxStopped())
        slowDownOnTime(p, kOpenValveMs);
    if (!armForNextSample(p.n))
        return true;
    feedAfterArm(p);
    return false;
}

bool CountingEngine::reopenMultiple(Poll& p) {
    if (!openValveForNextSample())
        return true;
    m_view.setSampleState("Counting...", colours::green());
    m_view.setDone(true);
    // A rested feeder stays at rest until the card is armed.
    if (!feedBoxStopped())
        slowDownOnTime(p, kOpenValveMs);
    if (!armForNextSample(p.n))
        return true;
    // The next sample starts now; a fast feeder may complete it before the next poll would have
    // cleared the flags.
    forgetDischargedSample(p);
    feedAfterArm(p);
    if (p.store.id == IdMode::PacketCodes && !remote(p))
        m_view.focusIdEntry(); // ready for the next packet code
    return false;
}

bool CountingEngine::reopenPrepared(Poll& p) {
    if (!openValveForNextSample())
        return true;
    m_view.setSampleState("Counting...", colours::green());
    m_view.setDone(true);
    if (!armForNextSample(p.n))
        return true;
    if (feedBoxStopped()) {
        resumePrepared(p);
    } else if (m_s.bEnvelopFlag && m_s.iPacket > m_s.rowPackets) {
        m_s.bEnvelopFlag = false;
        m_view.setSampleState("Waiting...", m_view.sampleStateOrigColor());
        m_view.focusIdEntry();
        pause(20);
    }
    return false;
}

// A prepared file resumes at the high speed, or at the low speed at once when the high speed would
// carry the count past the band before the next poll could slow it down.
void CountingEngine::resumePrepared(Poll& p) {
    if (p.count + seedsByNextChanceAt(p.store.feedH) > slowDownThreshold(p.kind, p.n))
        sendLowSpeed(p);
    else
        feed(p.store.feedH);
}

// Once the card is armed: a rested feeder resumes (at the low speed when the count is past the band by
// now); a running one slows down when it will pass the band before the next poll. The box shows "0"
// over a rested feeder, and in a single batch over one resumed at the discharge (sent again, no harm).
void CountingEngine::feedAfterArm(Poll& p) {
    if (!feedBoxStopped()) {
        // The count read before the re-open is a few exchanges old by now: near the band it is read
        // again, so the band is judged on a fresh count rather than a long guess.
        if (!m_slowLatch && !m_lastPacket &&
            p.count + seedsBy(m_rate.lastIntervalMs()) + kBandMargin > slowDownThreshold(p.kind, p.n))
            readCountAgain(p);
        slowDownOnTime(p, m_rate.lastIntervalMs());
        return;
    }
    if (p.kind == BatchKind::Multiple)
        m_slowLatch = false;
    CycleState s = cycle(p);
    // Judged on the seeds the resumed speed would feed by the next poll (the feeder is still now).
    s.ahead = std::max(seedsAhead(m_rate.lastIntervalMs()), seedsByNextChanceAt(m_resumeSpeed));
    if (decide::slowDown(s, false, false)) {
        m_resumeSpeed = p.store.feedL;
        m_slowLatch = true;
    }
    if (p.kind == BatchKind::Single)
        resumeFeeder(m_resumeSpeed); // the box keeps showing "0"
    else
        feed(m_resumeSpeed);
}

// Reads the count once more within a step. A lower count (the card closed at once) is left to the
// next poll, which completes the packet; a failed read changes nothing.
void CountingEngine::readCountAgain(Poll& p) {
    const qint64 at = nowMs();
    const int now = m_card.GetCount();
    if (now < p.count)
        return;
    noteFeedRate(at, now);
    m_s.newCount = now;
    p.count = now;
    if (now != m_s.oldCount) {
        m_s.oldCount = now;
        m_view.setCounter(QString::number(now));
        if (remote(p))
            countToHost(now, m_s.iPacket);
    }
}

// False, with the feeder stopped and the operator told, when the card would not open the valve; the
// next poll tries again.
bool CountingEngine::openValveForNextSample() {
    if (openValve())
        return true;
    feed("0");
    if (keepGoing())
        m_dialogs->notice("Open valve failed ! The feeder is stopped.", [this] { return keepGoing(); });
    return false;
}

// False, with the feeder stopped and the operator told, when the card would not be armed: it never
// feeds unarmed (resuming arms first).
bool CountingEngine::armForNextSample(int n) {
    if (arm(n))
        return true;
    if (m_s.countEnded || !keepGoing())
        return false;
    feed("0");
    m_dialogs->notice("Send Close valve at Zero failed", [this] { return keepGoing(); });
    return false;
}

// The seeds behind the shut valve already make the next sample: armed now, the card would close past
// N. They are taken as that sample instead, with the feeder stopped while the valve lets them through.
void CountingEngine::takeSampleBehindValve(Poll& p) {
    // The box may show "0" over a feeder the card never stopped (a refused stop): the card says.
    if (!feedBoxStopped() || m_card.GetSpeed() != 0) {
        // A feeder that will not stop cannot be let through the valve: the next poll tries again.
        if (!rest())
            return;
        // A seed on its way when the feeder stopped would make the sample one too many.
        const int now = m_card.GetCount();
        if (now > p.n) {
            overfillWarning();
            return;
        }
    }
    m_card.OpenValve();
    // The valve stays open long enough for the seeds to fall.
    pause(std::max(50, p.store.valveDelayMs));
    m_card.CloseValve();
    m_card.SetCount(0);
    m_s.newCount = 0;
    m_view.setCounter("0");
    p.count = 0;
    packetComplete(p);
}

void CountingEngine::overfillWarning() {
    if (!feedBoxStopped())
        rest();
    m_prompts.showMessageFrame({"Warning", "Speed or feeding size of gates need for adjusting", "Empty seed in bottom chamber"});
}

void CountingEngine::openValveChamberEmpty(Poll& p) {
    if (feedBoxStopped()) {
        if (p.kind == BatchKind::Prepared) {
            resumePrepared(p);
        } else if (m_resumeSpeed.trimmed() != QLatin1String("0")) {
            // Resuming at "0" would only repeat what the box shows.
            feed(m_resumeSpeed);
        }
        if (p.kind == BatchKind::Multiple)
            m_slowLatch = false;
    }
    if (p.kind == BatchKind::Single || remote(p))
        return;
    if (forgetDischargedSample(p) && p.store.id == IdMode::PacketCodes)
        m_view.focusIdEntry();
}

// The verification of a discharged sample must not pass to the next one. True when it was cleared.
bool CountingEngine::forgetDischargedSample(const Poll& p) {
    if (!decide::forgetsVerification(m_s.bEnvelopFlag, p.store.id, m_s.iCurrentNo))
        return false;
    m_s.bIDFlag = false;
    m_s.bEnvelopFlag = false;
    return true;
}

// The sensor reports the gate open while the overfill warning is up: the row is closed as incomplete
// and the operator adjusts speed and packet size for a new row (or gives up, which dumps).
bool CountingEngine::overfillRecovery(Poll& p) {
    m_prompts.closeMessFrame();
    m_card.SetCount(0);
    pause(50);

    QString packetNo;
    QString feedH;
    withStore([&](SettingsStore& cp) {
        packetNo = cp.PacketNo;
        feedH = cp.feedSpeed_h();
    });
    m_session.setPacketNoCell(packetNo + "| " + QString::number(m_s.iPacket));
    m_session.setRemark("inComplete");
    m_session.setRemainder("Empty");
    withStore([](SettingsStore& cp) { cp.Inventory = "Empty"; });
    m_card.OpenValve();
    m_session.setRowChecked(true);
    if (m_s.bIDFlag)
        m_session.setRowColour(colours::green());
    m_s.bIDFlag = false;
    m_slowLatch = false;

    QString speedText = feedH;
    QString nText = QString::number(p.n);
    const bool confirmed = m_dialogs->adjustParameters(speedText, nText, [this] { return keepGoing(); });
    if (!keepGoing())
        return false;
    if (!confirmed) {
        if (!remote(p))
            m_view.setMore(true);
        m_s.countEnded = true;
        Dump("Dumping...");
        return false;
    }

    // The form does not validate: keep a value the operator left empty or out of range.
    const int high = std::clamp(wholeNumber(speedText).value_or(wholeNumber(feedH).value_or(0)), 0, 200);
    int n = wholeNumber(nText).value_or(p.n);
    if (n <= 0)
        n = p.n;

    QString planPackets;
    QString planSeeds;
    withStore([&](SettingsStore& cp) {
        planPackets = cp.PacketNo;
        planSeeds = cp.NoperPacket;
    });
    const QString newSource = m_session.appendRow("0", planPackets, planSeeds);
    withStore([&](SettingsStore& cp) { cp.SourceID = newSource; });
    m_s.rowCount += 1;
    m_view.setPacketNo("1");
    m_view.setBatchNo("1");
    m_view.setCounter("0");
    m_s.newCount = 0;
    m_s.oldCount = 0;
    m_card.setChamber(0);
    const QString highText = QString::number(high);
    const QString lowText = recoveryLowSpeed(high);
    withStore([&](SettingsStore& cp) {
        cp.setfeedSpeed_h(highText);
        cp.setfeedSpeed_l(lowText);
    });
    p.store.feedH = highText;
    p.store.feedL = lowText;
    m_s.seedsPerPacket = n;
    p.n = n;
    m_resumeSpeed = highText;
    m_s.iPacket = 0;
    // Confirming the new parameters is the operator's go-ahead.
    m_s.feeder.allow();
    arm(n);
    feed(m_resumeSpeed);
    return true;
}

void CountingEngine::batchFinish(Poll& p) {
    if (remote(p)) {
        remoteBatchFinish(p, valveOpen());
        return;
    }
    if (p.kind == BatchKind::Prepared) {
        batchFinishPrepared(p);
        return;
    }
    pause(150);
    m_card.OpenValve();
    m_session.setRowChecked(true);
    if (m_s.bIDFlag)
        m_session.setRowColour(colours::green());
    m_s.bIDFlag = false;
    m_view.setMore(false);
    m_s.countEnded = true;
    Dump("Dumping...");
}

void CountingEngine::batchFinishPrepared(Poll&) {
    pause(50);
    m_card.OpenValve();
    m_session.setRowColour(colours::green());
    m_session.setRowChecked(true);
    m_s.countEnded = true;
    Dump("Dumping...");
    m_lastPacket = false;
    m_s.bEnvelopFlag = false;
    m_s.iCodeinput_Flag = 0;
}
