// The host's counts: the commands between and during counts, remote totalize, the frames to the host,
// and where a remote batch ends differently from a local one. The packet cycle itself is the one of
// CountingEngine_steps.cpp; its steps ask remote(p) where the host's count differs.
#include "core/CountSession.h"
#include "core/CountPrompts.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "core/CountingEngineImpl.h"
#include "core/CountingRules.h"
#include "core/HostFrames.h"
#include "core/RemoteHost.h"
#include "core/ViewUpdate.h"
#include "devices/CardLink.h"
#include "store/SettingsStore.h"

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

using namespace countrules;

using remoteprotocol::HostCommand;

namespace {
const QString kDumping = QStringLiteral("Dumping...");
const QString kWaitingForData = QStringLiteral("Waiting for Data...");

// What a state of the remote engine does with the host's pending command. A command a table leaves out
// is Pending: not taken, it stays until a state takes it or the host's next frame replaces it.
enum class HostAction { Pending, Start, Speed, Zero, Dump, Stop, Reset, Disconnect, HoldForBatch };

struct HostRoute {
    HostCommand command;
    HostAction action;
};

// Between counts.
constexpr HostRoute kIdleRoutes[] = {
    {HostCommand::Start, HostAction::Start},
    {HostCommand::Dump, HostAction::Dump},
    {HostCommand::Disconnect, HostAction::Disconnect},
};

// Remote totalize.
constexpr HostRoute kTotalizeRoutes[] = {
    {HostCommand::Speed, HostAction::Speed},  {HostCommand::Zero, HostAction::Zero},
    {HostCommand::Dump, HostAction::Dump},    {HostCommand::Stop, HostAction::Stop},
    {HostCommand::Reset, HostAction::Reset},  {HostCommand::Disconnect, HostAction::Disconnect},
};

// A remote batch, once per poll. A batch runs its plan at the plan's speeds: the host's "Stop" and "M"
// are held, left pending without effect, until the host's next frame replaces them or the dump that
// ends the batch clears them.
constexpr HostRoute kBatchRoutes[] = {
    {HostCommand::Zero, HostAction::Zero},
    {HostCommand::Dump, HostAction::Dump},
    {HostCommand::Reset, HostAction::Reset},
    {HostCommand::Disconnect, HostAction::Disconnect},
    {HostCommand::Stop, HostAction::HoldForBatch},
    {HostCommand::Speed, HostAction::HoldForBatch},
};

template <size_t N>
constexpr HostAction actionFor(const HostRoute (&routes)[N], HostCommand command) {
    for (const HostRoute& r : routes)
        if (r.command == command)
            return r.action;
    return HostAction::Pending;
}
} // namespace

void CountingEngine::setRemoteHost(RemoteHost* host) {
    m_host = host;
}

int CountingEngine::hostDataFrames() const {
    return m_frames ? m_frames->dataSent() : 0;
}

int CountingEngine::hostFramesCoalesced() const {
    return m_frames ? m_frames->coalesced() : 0;
}

void CountingEngine::toHost(const QString& event) {
    if (m_frames)
        m_frames->event(event);
}

void CountingEngine::countToHost(int count, int packet) {
    if (m_frames)
        m_frames->data(QString::number(count), packet);
}

void CountingEngine::remoteRoutine() {
    // _sendContinue was set by the remote mode before the thread started: a stop that came before this
    // line is kept.
    beginRun();
    m_remoteRun = true;
    m_frames = std::make_unique<HostFrames>(
        [this](const QString& a, const QString& b, int v) {
            if (m_host)
                m_host->send(a, b, v);
        },
        m_msClock);
    // The remote mode set up the first count before this thread started: "Stop" or an overfill resumes
    // it at the speed it runs at.
    if (!m_s.countEnded && isRemote(m_s.fCountMode))
        m_resumeSpeed = m_s.feedSpeedText.get();
    else
        m_view.setCounter("0");

    while (keepGoing() && m_host) {
        // A lost card port holds the count; the host's "Disconnect" and the operator's leaving are still
        // taken while it is gone.
        const bool cardGone = linkDown();
        if (m_s.countEnded)
            remoteIdle();
        if (!keepGoing())
            break;
        if (cardGone) {
            m_frames->flush();
            pause(kLinkWaitMs);
            continue;
        }
        switch (const CountMode mode = m_s.fCountMode.load()) {
        case CountMode::Dumping:
            if (!m_linkHeld)
                pollDump();
            break;
        case CountMode::RemoteTotalize:
            pollRemoteTotalize();
            break;
        case CountMode::RemoteSingleBatch:
        case CountMode::RemoteMultipleBatch:
            runBatch(mode);
            break;
        default:
            break;
        }
        m_frames->flush();
        pause(50);
    }
    closePrompts();
    m_remoteRun = false;
    m_running = false;
}

// Between counts: the host's next "Start", "Dump" or "Disconnect", or the operator leaving.
void CountingEngine::remoteIdle() {
    // The operator's "Cancel" or "Exit" comes first: a host command arriving at the same moment must not
    // take it back.
    if (m_host->operatorLeft()) {
        remoteOperatorLeft();
        return;
    }
    const RemoteHost::Command cmd = m_host->pendingCommand();
    const HostAction action = actionFor(kIdleRoutes, cmd.command);
    // While the card's port is gone only the host's "Disconnect" is taken; "Start" and "Dump" wait for
    // the card.
    if (m_linkDown) {
        if (action == HostAction::Disconnect) {
            m_host->clearCommand(cmd.serial);
            remoteDisconnect();
        }
        return;
    }
    // A sample left in the chamber (an overfill, a reset) may be emptied while the host has not restarted
    // the count: the batch must not wait for a discharge that has already happened.
    if (isRemoteBatch(m_s.fCountMode) && !chamberEmpty() &&
        m_card.GetEnvelopeSensorState() == CardLink::GateOpened) {
        m_card.setChamber(0);
        if (m_prompts.sprdOpen())
            m_prompts.closeSprd();
        toHost("Empty");
    }
    if (action == HostAction::Disconnect) {
        m_host->clearCommand(cmd.serial);
        remoteDisconnect();
    } else if (m_linkHeld && action == HostAction::Start) {
        // The count (or the dump) a lost port held goes on.
        m_host->clearCommand(cmd.serial);
        remoteStart();
    } else if (m_s.fCountMode == CountMode::Dumping) {
        // A plan or a dump asked for while the dump cycle runs waits until it has ended.
    } else if (action == HostAction::Dump) {
        m_host->clearCommand(cmd.serial);
        m_host->closeWaiting();
        m_host->confirmConnected();
        m_s.fCountMode = CountMode::Idle;
        m_s.feeder.allow(); // the host's go-ahead
        Dump(kDumping);
    } else if (action == HostAction::Start) {
        m_host->clearCommand(cmd.serial);
        remoteStart();
    }
}

// "Start": a new plan from the host's parameters when nothing is to be resumed, else the plan resumes.
void CountingEngine::remoteStart() {
    const bool held = m_linkHeld;
    if (!held && m_resumeSpeed.trimmed() == QLatin1String("0")) {
        const remoteprotocol::RemoteFields plan = m_host->fields();
        if (!plan.hasPlan)
            return; // nothing to count: the host's parameters have not come
        const int batches = plan.batchNo > 0 ? std::min<int>(plan.batchNo, int(plan.packetNo.size()))
                                             : int(plan.packetNo.size());
        CountMode mode = CountMode::RemoteMultipleBatch;
        if (plan.packetNo.empty() || plan.packetNo.front() == 0)
            mode = CountMode::RemoteTotalize;
        else if (batches <= 1)
            mode = CountMode::RemoteSingleBatch;
        if (batches > CountState::kMaxPlanRows) {
            qCWarning(lcEngine) << "the host's plan has" << batches << "batches; not started";
            return;
        }

        const CountMode before = m_s.oldfCountMode;
        m_s.fCountMode = mode;
        const bool swap = (isRemoteBatch(before) && mode == CountMode::RemoteTotalize) ||
                          (before == CountMode::RemoteTotalize && isRemoteBatch(mode));
        if (swap)
            m_host->backToMain(true);

        // A fresh packet cycle: nothing waits, nothing is latched.
        m_lastPacket = false;
        m_slowLatch = false;
        m_sampleRowPos = -1;
        m_card.setChamber(0);
        m_s.oldCount = 0;
        m_s.newCount = 0;
        if (isRemoteBatch(mode)) {
            m_s.iPacket = 1;
            m_s.iCurrentNo = 0;
            const QString high = plan.speed.trimmed();
            const int h = wholeNumber(high).value_or(0);
            const QString low = h >= 20 ? QString::number(h / 3) : QStringLiteral("8");
            withStore([&](SettingsStore& cp) {
                cp.iBacNo = batches;
                cp.setfeedSpeed_h(high);
                cp.setfeedSpeed_l(low);
                cp.setSensi(plan.sensitivityStr);
            });
        }
        // A totalize counts into the open valve; a batch's card is armed only behind it.
        openValve();
        m_host->newPlanRows(plan);
        m_s.oldfCountMode = mode;
        m_card.SetCount(0);
        withStore([&](SettingsStore& cp) { m_resumeSpeed = cp.feedSpeed_h(); });
        // The rows' set-up arms the card; whatever it did, nothing feeds before the card is armed.
        m_needsArm = isRemoteBatch(mode);
    }
    m_linkHeld = false;
    m_s.feeder.allow(); // the host's go-ahead
    if (m_s.fCountMode == CountMode::Dumping) {
        // A dump held by a lost port runs again; its quiet seconds start afresh.
        m_quietOn = false;
        feed("200");
    } else {
        m_s.countEnded = false;
        // Seeds of an overfill recovery wait in the chamber: the feeder resumes once they are out. A batch
        // a lost port held resumes through its own steps, from the card's state read again.
        if (!(isRemoteBatch(m_s.fCountMode) && (held || !chamberEmpty())))
            feed(m_resumeSpeed);
    }
    m_host->closeWaiting();
    m_host->confirmConnected();
    m_view.setExit(true);
}

// The card's port is gone during a count or a dump: it stops where it is (the feeder's stop is already
// taken) and waits for the host's "Start" once the card is back, as after the host's "Stop". The frames
// to the host have no word for a lost card: its count frames stop until the count goes on.
void CountingEngine::remoteHoldForLostCard() {
    const CountMode mode = m_s.fCountMode;
    if (mode != CountMode::Dumping && (m_s.countEnded || !isRemote(mode)))
        return; // between counts: nothing runs that could be held
    // A dump resumes at its own speed; a count at the speed it ran at (or rested from).
    if (mode != CountMode::Dumping && !feedBoxStopped())
        m_resumeSpeed = m_s.feedSpeedText.get();
    m_view.setFeedSpeed("0");
    m_quietOn = false;
    m_linkHeld = true;
    m_s.countEnded = true;
}

bool CountingEngine::remoteLeaving() {
    return m_host &&
           (m_host->operatorLeft() || m_host->pendingCommand().command == HostCommand::Disconnect);
}

// The operator cancelled a waiting dialog or pressed "Exit": the host is told, the start screen returns.
void CountingEngine::remoteOperatorLeft() {
    feed("0");
    m_s.countEnded = true;
    if (const int v = m_card.GetValveState(); v == CardLink::ValveClosed || v == CardLink::ValveClosing)
        openValve();
    m_view.setCounter("0");
    toHost("Disconnect");
    m_host->backToMain(false);
}

// The host's "Disconnect".
void CountingEngine::remoteDisconnect() {
    feed("0");
    m_s.countEnded = true;
    if (const int v = m_card.GetValveState(); v == CardLink::ValveClosed || v == CardLink::ValveClosing)
        openValve();
    m_view.setCounter("0");
    m_host->closeWaiting();
    m_host->backToMain(false);
    m_s._sendContinue = false;
}

// Remote totalize: the feeder runs at the host's speed into the open valve; the card is not armed.
void CountingEngine::pollRemoteTotalize() {
    if (m_s.countEnded)
        return;
    const int count = m_card.GetCount();
    if (count != -1) {
        if (count > 1 && m_card.GetEnvelopeSensorState() == CardLink::GateOpened)
            toHost("Reset");
        if (count != m_s.oldCount) {
            m_s.oldCount = count;
            m_s.newCount = count;
            m_view.setCounter(QString::number(count));
            countToHost(count, 1);
        }
    }
    // A card that stopped answering does not keep the host from stopping or leaving.
    const RemoteHost::Command cmd = m_host->pendingCommand();
    const HostAction c = actionFor(kTotalizeRoutes, cmd.command);
    if (c == HostAction::Speed) {
        m_host->clearCommand(cmd.serial);
        m_resumeSpeed = m_host->fields().speed.trimmed();
        m_s.feeder.allow();
        feed(m_resumeSpeed);
    } else if (c == HostAction::Zero) {
        m_host->clearCommand(cmd.serial);
        m_view.setCounter("0");
        countToHost(0, 1);
    } else if (c == HostAction::Dump) {
        m_host->clearCommand(cmd.serial);
        m_s.countEnded = true;
        m_s.feeder.allow();
        Dump(kDumping);
    } else if (c == HostAction::Stop) {
        m_host->clearCommand(cmd.serial);
        // A second "Stop" finds the box at "0": the speed to resume at stays the one before.
        if (!feedBoxStopped())
            m_resumeSpeed = m_s.feedSpeedText.get();
        feed("0");
        m_host->showWaiting("Waiting for Re-Start...");
        m_s.countEnded = true;
    } else if (c == HostAction::Reset) {
        m_host->clearCommand(cmd.serial);
        remoteReset(count);
    } else if (c == HostAction::Disconnect) {
        m_host->clearCommand(cmd.serial);
        remoteDisconnect();
    }
}

// The commands of a remote batch, once per poll (kBatchRoutes).
bool CountingEngine::remoteBatchCommands(Poll& p) {
    const RemoteHost::Command cmd = m_host->pendingCommand();
    const HostAction c = actionFor(kBatchRoutes, cmd.command);
    if (c == HostAction::Zero) {
        m_host->clearCommand(cmd.serial);
        m_view.setCounter("0");
        countToHost(0, 1);
    } else if (c == HostAction::Dump) {
        m_host->clearCommand(cmd.serial);
        m_s.feeder.allow();
        Dump(kDumping);
        m_s.countEnded = true;
        return true;
    } else if (c == HostAction::Reset) {
        m_host->clearCommand(cmd.serial);
        remoteReset(p.count);
        return true;
    } else if (c == HostAction::Disconnect) {
        m_host->clearCommand(cmd.serial);
        remoteDisconnect();
        return true;
    } else if (c == HostAction::HoldForBatch) {
        // Held: the batch goes on, the command stays pending.
    }
    return m_s.countEnded;
}

// "Reset": the row closes with what the display shows as its remainder; the next "Start" begins a new
// plan.
void CountingEngine::remoteReset(int) {
    feed("0");
    m_resumeSpeed = "0";
    const CountMode mode = m_s.fCountMode;
    m_s.oldfCountMode = mode;
    m_session.setRemainder(m_s.counterText.get());
    m_session.setRowChecked(true);
    m_session.setRowColour(colours::green());
    m_card.SetCount(0);
    m_view.setCounter("0");
    m_view.setSampleState("Waiting", m_view.sampleStateOrigColor());
    m_host->showWaiting(kWaitingForData);
    if (mode == CountMode::RemoteTotalize)
        m_view.setExit(false);
    m_s.newCount = 0;
    m_s.oldCount = 0;
    m_lastPacket = false;
    m_slowLatch = false;
    m_s.countEnded = true;
}

// The remote dump cycle has stood still long enough: no remainder is stored, the host is told and the
// next "Start" begins a new plan.
void CountingEngine::finishRemoteDump() {
    m_quietOn = false;
    m_card.CloseValve();
    pause(350);
    m_card.OpenValve();
    feed("0");
    if (m_s.oldfCountMode != CountMode::Idle)
        m_session.setRemainder(m_s.counterText.get());
    m_session.setRowChecked(true);
    m_session.setRowColour(colours::green());
    m_card.SetCount(0);
    m_view.setCounter("0");
    m_view.setSampleState("Waiting for data..", m_view.sampleStateOrigColor());
    m_s.oldCount = 0;
    m_s.newCount = 0;
    m_s.iBatchNo = 0;
    m_s.iCountBatch = 0;
    m_lastPacket = false;
    m_view.setExit(false);
    m_resumeSpeed = "0";
    m_s.fCountMode = m_s.oldfCountMode.load();
    toHost("Dump");
    m_host->showWaiting(kWaitingForData);
    m_s.countEnded = true;
}

// The overfill warning of a remote single batch: the packet is closed as incomplete, and the host's next
// "Start" resumes the plan once the operator has emptied the chamber.
void CountingEngine::remoteOverfillRecovery(Poll& p) {
    m_prompts.closeMessFrame();
    m_card.SetCount(0);
    // The zeroed count is not a packet the card closed on.
    m_s.oldCount = 0;
    m_s.newCount = 0;
    p.count = 0;
    pause(50);
    QString packetNo;
    int valveDelayMs = 250;
    withStore([&](SettingsStore& cp) {
        packetNo = cp.PacketNo;
        valveDelayMs = cp.iDelaytime;
    });
    m_session.setPacketNoCell(packetNo + "| " + QString::number(m_s.iPacket));
    m_session.setRemark("inComplete");
    m_session.setRemainder("Empty");
    withStore([](SettingsStore& cp) { cp.Inventory = "Empty"; });
    // What was behind the valve drops onto the incomplete sample; the valve shuts again until the operator
    // has emptied the chamber, so nothing of the next packet falls onto it.
    m_card.OpenValve();
    pause(std::max(50, valveDelayMs));
    m_card.CloseValve();
    m_card.setValveState(CardLink::ValveClosed);
    m_card.setChamber(1);
    m_session.setRowChecked(true);
    m_session.setRowColour(colours::green());
    m_slowLatch = false;
    m_needsArm = true;
    m_view.setCounter("0");
    m_host->showWaiting("Change the Speed !/n Waitinf for data...");
    m_s.countEnded = true;
}

// The plan's last sample is out. valveWasOpen: the finish found the valve open (else a multiple batch's
// last sample went out with the valve shut).
void CountingEngine::remoteBatchFinish(Poll& p, bool valveWasOpen) {
    pause(valveWasOpen ? 100 : 150);
    if (p.kind == BatchKind::Multiple)
        m_card.OpenValve();
    m_session.setRowChecked(true);
    m_session.setRowColour(colours::green());
    if (valveWasOpen)
        toHost("BatchF");
    m_resumeSpeed = "0";
    m_s.iPacket = 0;
    if (p.kind == BatchKind::Multiple)
        m_s.iBatchNo = 0;
    m_s.countEnded = true;
    m_s.feeder.allow();
    Dump(kDumping);
}
