/*
 * Runs the station's remote mode, in which a host on a serial link drives the count. remote_Click
 * opens the link and shows a waiting dialog on a worker thread while it polls for the host's ping.
 * It then polls host commands until a Start with a plan arrives, sets up the first count and hands
 * over to a counting engine on its own thread. The same object serves that engine as its
 * RemoteHost: commands, fields, messages, waiting dialogs and layout swaps. hostLink,
 * connectThread and m_prompt are shared between threads under m_mutex, and lbConnect with
 * m_operatorCancelled tells an operator's Cancel from a dialog being taken down.
 */
#include "app/RemoteMode.h"

#include "app/EngineDialogs.h"
#include "app/ResultList.h"
#include "app/EnginePrompts.h"
#include "app/FeederControl.h"
#include "app/PlanRows.h"
#include "app/StationLifecycle.h"
#include "core/ViewUpdate.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "core/CountSession.h"
#include "devices/CounterCard.h"
#include "devices/HostLink.h"
#include "dialogs/RemoteWaitDialog.h"
#include "platform/UiCall.h"
#include "platform/widgets/WorkerPrompt.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using remoteprotocol::HostCommand;

namespace {

constexpr const char* kLogOut = "Log Out";

// While the remote mode waits on the interface thread only a waiting dialog takes input.
class OnlyWaitingDialogInput : public QObject {
public:
    // Returns true, and so swallows the event, for input aimed at a widget whose top-level window
    // is not a RemoteWaitDialog; non-widget objects and all other event types pass.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Wheel:
        case QEvent::ContextMenu: {
            // Window-level events reach the widgets after this, and are judged there.
            auto* w = qobject_cast<QWidget*>(watched);
            return w && !qobject_cast<RemoteWaitDialog*>(w->window());
        }
        default:
            return false;
        }
    }
};

// Installs the filter for its own lifetime; remote_Click holds one, so the main window stays
// locked until that call returns on any path.
struct InputGuard {
    OnlyWaitingDialogInput filter;
    InputGuard() { qApp->installEventFilter(&filter); }
    ~InputGuard() { qApp->removeEventFilter(&filter); }
};

// Parses the trimmed text, giving fallback for a non-number: " 60 " gives 60, "fast" gives
// fallback.
int wholeNumber(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

RemoteMode::RemoteMode(const StationParts& parts, PortFactory hostPort)
    : StationCollaborator(parts), m_hostPort(std::move(hostPort)) {
    // The worker runs whatever engine m_remoteEngine holds when it starts; startRemoteThread
    // builds a new one before each start.
    m_routine = [this] { m_remoteEngine->remoteRoutine(); };
}

RemoteMode::~RemoteMode() {
    // stop takes down the dialog, both threads and the link, so none outlives the object.
    stop();
}

std::shared_ptr<HostLink> RemoteMode::link() const {
    // Returns a copy taken under the lock, so a caller keeps the link alive even when releaseLink
    // swaps it out meanwhile.
    std::lock_guard l(m_mutex);
    return hostLink;
}

bool RemoteMode::cancelled() const {
    // A dialog the program is taking down also clears lbConnect for a moment; only "Cancel" counts.
    return !lbConnect.load() && m_operatorCancelled.load();
}

bool RemoteMode::closing() const {
    return ui::closing() || m_life.isClosing();
}

bool RemoteMode::serveFor(int ms) {
    if (closing())
        return false;
    // Runs the window's events for ms milliseconds; a zero delay serves what is pending. False
    // when closing was under way before or after.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return !closing();
}

// ---- Entry -----------------------------------------------------------------------------------------------

void RemoteMode::remote_Click() {
    InputGuard guard;
    CountState& cs = m_cs;

    // An operator stop of an earlier count does not hold the host's feeder.
    cs.feeder.allow();
    m_ui.btSignInOut->setText(kLogOut);
    m_layout.showControl(m_ui.btSignInOut, false);
    m_card->SetCloseDelay(m_cpData->iDelaytime);
    m_ui.lblCountMode->setText("Remote Mode");
    m_view.setSampleState("Waiting...", m_view.sampleStateOrigColor());
    cs.newCount = 0;
    cs.oldCount = 0;
    // A port that fails to open shows its reason and leaves before any dialog is shown.
    if (!initial_RemoteCounter()) {
        leaveBeforeCount();
        return;
    }
    startConnectThread("Waiting for connect...");

    // The host's handshake.
    for (;;) {
        const auto l = link();
        // Polled every 50 ms until the host answers a ping, the operator cancels or the program
        // closes.
        if (l && l->Ping()) {
            closeWaitingDialog();
            // The valve's short movement tells the operator that the host is there.
            m_card->CloseValve();
            ui::sleepMs(350);
            m_card->OpenValve();
            lbConnect = true;
            break;
        }
        if (cancelled() || !serveFor(50)) {
            leaveBeforeCount();
            return;
        }
    }

    // The host's first "Start".
    ui::sleepMs(200);
    // A second waiting dialog covers the wait for the host's plan; any counting thread from an
    // earlier count is ended before commands are read.
    startConnectThread("Waiting for data...");
    stopRemoteThread();

    for (;;) {
        const auto l = link();
        const HostLink::Command cmd = l ? l->pendingCommand() : HostLink::Command{};
        // Before the first count only these are taken; any other command stays pending.
        switch (cmd.command) {
        case HostCommand::Start:
            // A Start that comes before any plan is cleared, and the wait goes on.
            if (!l->fields().hasPlan) {
                // Nothing to count yet: the host's parameters have not come.
                l->clearCommand(cmd.serial);
                break;
            }
            closeWaitingDialog();
            lbConnect = true;
            l->clearCommand(cmd.serial);
            setUpFirstCount();
            // The counting thread starts on a count that is set up: it never sees half a plan.
            startRemoteThread();
            return;
        case HostCommand::Disconnect:
            closeWaitingDialog();
            l->clearCommand(cmd.serial);
            lbConnect = false;
            stopRemoteThread();
            leaveBeforeCount();
            return;
        // prePlanDump clears the Dump command itself.
        case HostCommand::Dump:
            prePlanDump();
            break;
        case HostCommand::Error:
            l->clearCommand(cmd.serial);
            closeWaitingDialog();
            stopRemoteThread();
            // The host hears that its frame was refused: the station leaves the remote mode.
            l->sendData("Disconnect", "", 0);
            releaseLink();
            m_layout.showMessage({"Warning !", "Received abnormal data", "Check the data format in Excel file !"});
            leaveBeforeCount();
            return;
        default:
            // This default branch is where the operator's Cancel is noticed during the wait for
            // data.
            if (cancelled()) {
                stopRemoteThread();
                leaveBeforeCount();
                return;
            }
            break;
        }
        // Commands are polled every 100 ms; closing the program ends the wait.
        if (!serveFor(100)) {
            stopRemoteThread();
            leaveBeforeCount();
            return;
        }
    }
}

bool RemoteMode::initial_RemoteCounter() {
    std::shared_ptr<HostLink> l;
    {
        std::lock_guard lock(m_mutex);
        // The link is made once and then reused; the port factory supplies its port, named COM3.
        if (!hostLink)
            hostLink = std::make_shared<HostLink>(m_hostPort(), "COM3");
        l = hostLink;
    }
    QString why;
    try {
        // InitCom returning false and a thrown RemotePortError both end the mode, the latter with
        // its own text.
        if (!l->InitCom())
            why = "Open serial port failure!";
    } catch (const RemotePortError& e) {
        why = QString::fromStdString(e.what());
    }
    if (!why.isEmpty()) {
        m_layout.showMessage({"Warning !", why, " Please Exit Program !"});
        return false;
    }
    ui::sleepMs(100);
    m_card->releaseExchangeLock();
    return true;
}

// ---- Waiting dialog --------------------------------------------------------------------------------------

void RemoteMode::startConnectThread(const QString& name) {
    std::shared_ptr<Worker> last;
    {
        std::lock_guard l(m_mutex);
        last = connectThread;
    }
    // Waited for, not joined: the engine's thread may start dialogs too, and only one may join. The
    // last owner's release joins the ended thread.
    if (last)
        ui::waitUntil([&] { return !last->running(); });
    // A fresh prompt and worker for each dialog, both published under the lock for
    // closeWaitingDialog and waitingDialogShown.
    auto prompt = std::make_shared<WorkerPrompt>();
    auto thread = std::make_shared<Worker>();
    {
        std::lock_guard l(m_mutex);
        m_prompt = prompt;
        connectThread = thread;
    }
    // Reset per dialog, so a Cancel of an earlier dialog does not count against this one.
    m_operatorCancelled = false;
    lbConnect = true;
    thread->start("connect", [this, name] { waitConnect(name); });
    // The dialog is up before anyone asks whether it is.
    ui::waitUntil([&] { return prompt->isOpen() || !thread->running(); });
}

void RemoteMode::waitConnect(const QString& name) {
    std::shared_ptr<WorkerPrompt> prompt;
    {
        std::lock_guard l(m_mutex);
        prompt = m_prompt;
    }
    lbConnect = true;
    // Blocks this worker until the dialog closes; the finish callback records a Cancel and drops
    // the remote pointer. lbConnect false afterwards marks the dialog as gone.
    prompt->run(
        [this, name]() -> QDialog* {
            auto* dlg = new RemoteWaitDialog(name, &m_window);
            dlg->setWindowModality(Qt::ApplicationModal);
            remote = dlg;
            return dlg;
        },
        [this](QDialog* dlg, int) {
            // Fclose leaves no answer; "Cancel" answers Cancel.
            if (static_cast<RemoteWaitDialog*>(dlg)->dialogResult() == DialogResult::Cancel)
                m_operatorCancelled = true;
            remote = nullptr;
        });
    lbConnect = false;
}

void RemoteMode::closeWaitingDialog() {
    std::shared_ptr<WorkerPrompt> prompt;
    std::shared_ptr<Worker> thread;
    {
        std::lock_guard l(m_mutex);
        prompt = m_prompt;
        thread = connectThread;
    }
    // Nothing to do when no dialog thread is running.
    if (!prompt || !thread || !thread->running())
        return;
    prompt->close();
    // Once the thread has ended, waitConnect has cleared lbConnect, which is set back below.
    ui::waitUntil([&] { return !thread->running(); });
    // The operator's "Cancel", if it came first, stands.
    if (!m_operatorCancelled.load())
        lbConnect = true;
}

bool RemoteMode::waitingDialogShown() const {
    std::lock_guard l(m_mutex);
    return m_prompt && m_prompt->isOpen();
}

QString RemoteMode::waitingText() const {
    // Empty when no dialog is up.
    return remote ? remote->label1->text() : QString();
}

// ---- Pre-plan dump ---------------------------------------------------------------------------------------

void RemoteMode::prePlanDump() {
    CountState& cs = m_cs;
    CounterCard& card = (*m_card);
    const auto l = link();
    // The pending Dump is cleared first, so the command loop does not take it again.
    l->clearCommand(l->pendingCommand().serial);
    // The feeder runs at 200 for the dump.
    m_feeder.showAndSend("200");
    cs.oldCount = 0;
    QElapsedTimer quiet; // monotonic; invalid while off
    for (;;) {
        const int count = card.GetCount();
        // A card that does not answer counts nothing: the dump still ends, it cannot hang the window.
        if (count != -1 && count != cs.oldCount.load()) {
            cs.oldCount = count;
            l->sendData("Data", QString::number(count), 1);
            quiet.invalidate();
        } else {
            if (!quiet.isValid())
                quiet.start();
            // Ends only after the count has stood still for more than 3 whole seconds: 3,999 ms
            // gives 3 and goes on, 4,000 ms gives 4 and ends.
            if (quiet.elapsed() / 1000 > 3) // whole seconds
                break;
        }
        // Each read is an exchange of about 50 ms; the window keeps running between them.
        if (!serveFor(0))
            return;
    }
    // The dump ends with the valve's short movement, the feeder sent 0, a Dump frame to the host
    // and the card's count set to 0.
    card.CloseValve();
    ui::sleepMs(350);
    card.OpenValve();
    m_feeder.showAndSend("0");
    m_view.setFeedSpeed("50"); // shown only
    l->sendData("Dump", "", 0);
    card.SetCount(0);
}

// ---- First count -----------------------------------------------------------------------------------------

void RemoteMode::setUpFirstCount() {
    CountState& cs = m_cs;
    SettingsStore& cp = (*m_cpData);
    CounterCard& card = (*m_card);
    const auto l = link();
    const remoteprotocol::RemoteFields p = l->fields();
    std::vector<PlanRows::RemoteBatch> batches;
    // One batch per entry of packetNo, with the seed amount at the same index.
    for (size_t i = 0; i < p.packetNo.size(); ++i)
        batches.push_back({QString::number(p.packetNo[i]), QString::number(p.Amount[i])});
    m_rows.setRemotePlan(p.speed, batches);

    m_session->clear();
    // No batch at all counts as a totalize, as a first batch of no packets does.
    if (p.packetNo.empty() || p.packetNo.front() == 0) {
        cs.fCountMode = CountMode::RemoteTotalize;
        m_layout.layOutCountingScreen();
        m_layout.hideStartButtons();
        m_layout.lockMenusForCount();
        cp.Cropname = p.cropName;
        CountSession& session = (*m_session);
        // A totalize plan is a single row T001 carrying the crop name; no batch number or low
        // speed is set.
        const CountSession::RowId row = session.addRow(1, {"T001", p.cropName, "", "Totalize"});
        cs.rowCount = 1;
        cs.iCurrentNo = 1;
        cs.sourceId.set("T001");
        m_view.setCounter("0");
        session.setCurrentRow(row);
        session.setColour(row, ResultList::red());
        session.scrollTo(row);
        m_view.setPacketNo("1");
        m_view.setBatchNo("0");
        cp.setfeedSpeed_h(p.speed);
        m_feeder.showAndSend(p.speed);
        m_view.setExit(true);
        cs.oldfCountMode = CountMode::RemoteTotalize;
        return;
    }

    cp.iBacNo = p.batchNo;
    cs.iBatchNo = p.batchNo;
    // batchNo decides the rows: 1 gives the single row B001, more give one row per batch, with
    // planRowNumbers holding 1 to batchNo.
    if (p.batchNo == 1) {
        cs.fCountMode = CountMode::RemoteSingleBatch;
        m_layout.layOutCountingScreen();
        m_layout.hideStartButtons();
        m_session->addRow(1, {"B001", batches[0].packets, batches[0].seeds, "", ""});
        cs.rowCount = 1;
        cs.iCurrentNo = 1;
    } else {
        cs.fCountMode = CountMode::RemoteMultipleBatch;
        m_layout.layOutCountingScreen();
        m_layout.hideStartButtons();
        for (int k = 1; k <= p.batchNo; ++k) {
            const auto& b = batches[size_t(k - 1)];
            // Names are "B0" followed by k: batch 3 is B03, batch 12 is B012.
            m_session->addRow(k, {"B0" + QString::number(k), b.packets, b.seeds, "", ""});
            cs.rowCount = k;
            cs.planRowNumbers[size_t(k - 1)] = k;
        }
    }
    // The first batch's packets and seeds become the stored set-up.
    cp.PacketNo = batches[0].packets;
    cp.NoperPacket = batches[0].seeds;

    l->clearData();
    m_view.setPacketNo("1");
    m_view.setBatchNo("1");
    m_view.setCounter("0");
    m_view.setExit(true);
    const QString high = p.speed;
    const int h = wholeNumber(high, 0);
    cp.setfeedSpeed_h(high);
    // The low speed is a third of the high one from 20 up, else 8: "60" gives "20", while "15" or
    // a non-number gives "8".
    cp.setfeedSpeed_l(h >= 20 ? QString::number(h / 3) : QString("8"));
    cp.setSensi(p.sensitivityStr);
    // The card is armed only behind an open valve.
    if (card.ValveState() == CardLink::ValveClosed)
        card.OpenValve();
    // Row 1 is started and marked red before the feeder is sent the high speed.
    m_rows.startRow(1);
    m_session->setRowColour(ResultList::red());
    m_feeder.showAndSend(high);
    // Records the mode whose layout is up, for the later swap in backtoMainform_remote.
    cs.oldfCountMode = cs.fCountMode.load();
}

// ---- Leaving ---------------------------------------------------------------------------------------------

void RemoteMode::startRemoteThread() {
    CountState& cs = m_cs;
    // An earlier engine thread is ended before its engine is replaced.
    stopRemoteThread();
    m_remoteEngine = std::make_unique<CountingEngine>(*m_card, *m_cpData, cs, m_view, m_prompts, *m_session);
    m_remoteEngine->setDialogs(makeStationEngineDialogs());
    m_remoteEngine->setRemoteHost(this);
    // The first packet of the first plan: its count frames carry packet 1.
    if (isRemoteBatch(cs.fCountMode))
        cs.iPacket = 1;
    cs.countEnded = false;
    cs._sendContinue = true; // set here, so a stop that comes before the thread runs is not lost
    m_remoteThread = std::make_shared<Worker>();
    m_remoteThread->start("Read Com2 Data", [this] { m_routine(); });
}

void RemoteMode::stopRemoteThread() {
    if (!m_remoteThread)
        return;
    // Clearing _sendContinue asks the counting routine to end; join then waits for it.
    m_cs._sendContinue = false;
    m_remoteThread->join(); // serves hand-overs meanwhile
    m_remoteThread.reset();
}

void RemoteMode::releaseLink() {
    std::shared_ptr<HostLink> l;
    {
        std::lock_guard lock(m_mutex);
        // Swapped out under the lock and released outside it.
        l.swap(hostLink);
    }
    l.reset(); // closes the port (when no sender still holds it)
}

void RemoteMode::leaveBeforeCount() {
    std::shared_ptr<Worker> thread;
    {
        std::lock_guard l(m_mutex);
        thread = connectThread;
    }
    // The dialog thread has ended before the station returns to the count-mode screen.
    if (thread)
        ui::waitUntil([&] { return !thread->running(); });
    releaseLink();
    m_life.setCountmode();
    m_layout.showControl(m_ui.lblCountMode, true);
    m_layout.showControl(m_ui.btSignInOut, true);
}

void RemoteMode::listControlRemove_remote() {
    m_list.setColumns({});
    const CountMode mode = m_cs.fCountMode;
    // These widgets leave the screen in every remote mode; the batch and packet labels do so only
    // in the batch modes.
    QWidget* common[] = {m_ui.lblCount,       m_ui.lblCountNo, m_list.widget(), m_ui.lblSpeedRange,
                         m_ui.lblSampleState, m_ui.lblSpeed,   m_ui.tbFeedSpeed,  m_ui.btExit};
    for (QWidget* w : common)
        m_layout.putOnScreen(w, false);
    if (mode == CountMode::RemoteSingleBatch || mode == CountMode::RemoteMultipleBatch)
        for (QWidget* w : {static_cast<QWidget*>(m_ui.lblBatch), static_cast<QWidget*>(m_ui.lblBatchNo),
                           static_cast<QWidget*>(m_ui.lblPacket), static_cast<QWidget*>(m_ui.lblPacketNo)})
            m_layout.putOnScreen(w, false);
    m_ui.tbFeedSpeed->setEnabled(true);
}

void RemoteMode::backtoMainform_remote(bool iFlag) {
    CountState& cs = m_cs;
    SettingsStore& cp = (*m_cpData);
    auto common = [&] {
        cp.Location = "";
        cp.Remark = "";
        cp.NoperPacket = "";
        cp.PacketNo = "";
        m_life.setCountmode();
        cs.iCurrentNo = 0;
        cs.iBatchNo = 0;
        cs.subBatchNo = 0;
        m_session->clear();
    };
    // iFlag false leaves the remote mode for the start screen; true swaps between the totalize and
    // batch layouts for a new plan.
    if (!iFlag) {
        listControlRemove_remote();
        common();
        m_layout.showStartButtons();
        m_layout.unlockMenus();
        // The counting routine is told to end before the link is released.
        cs._sendContinue = false;
        releaseLink();
        cs.fCountMode = CountMode::Idle;
        cs.rowCount = 0;
        return;
    }
    // The new plan's mode, already chosen by the caller from the host's parameters, wins: only the
    // layout is swapped.
    const CountMode wanted = cs.fCountMode;
    const bool toBatch = cs.oldfCountMode.load() == CountMode::RemoteTotalize;
    cs.fCountMode = toBatch ? CountMode::RemoteTotalize : CountMode::RemoteSingleBatch; // the layout being removed
    listControlRemove_remote();
    // Old Totalize with wanted MultipleBatch keeps MultipleBatch; old SingleBatch with wanted
    // SingleBatch becomes Totalize, since each swap changes between totalize and batch.
    CountMode next = wanted;
    if (toBatch && next != CountMode::RemoteSingleBatch && next != CountMode::RemoteMultipleBatch)
        next = CountMode::RemoteSingleBatch;
    if (!toBatch && next != CountMode::RemoteTotalize)
        next = CountMode::RemoteTotalize;
    cs.fCountMode = next;
    cs.oldfCountMode = next;
    common();
    m_layout.layOutCountingScreen();
    m_layout.hideStartButtons();
    m_layout.lockMenusForCount();
}

void RemoteMode::sendMessage(const QString& str1, const QString& str2, int val) {
    // Without a link the message is dropped.
    if (const auto l = link())
        l->sendData(str1, str2, val);
}

void RemoteMode::btExit_Click() {
    m_feeder.stop();
    m_cs.countEnded = true;
    // Both flags make cancelled() true, so any wait in remote_Click ends at its next poll.
    m_operatorCancelled = true;
    lbConnect = false;
    // Without a counting thread nobody else would take the station back to the start screen.
    if (!remoteThreadRunning())
        backtoMainform_remote(false);
}

// ---- RemoteHost ------------------------------------------------------------------------------------------

RemoteHost::Command RemoteMode::pendingCommand() {
    // The RemoteHost calls answer empty when no link is open.
    const auto l = link();
    if (!l)
        return {};
    const HostLink::Command c = l->pendingCommand();
    return {c.command, c.serial};
}

void RemoteMode::clearCommand(quint64 serial) {
    if (const auto l = link())
        l->clearCommand(serial);
}

remoteprotocol::RemoteFields RemoteMode::fields() {
    const auto l = link();
    return l ? l->fields() : remoteprotocol::RemoteFields{};
}

void RemoteMode::send(const QString& str1, const QString& str2, int val) {
    sendMessage(str1, str2, val);
}

void RemoteMode::showWaiting(const QString& text) {
    startConnectThread(text);
}

void RemoteMode::closeWaiting() {
    closeWaitingDialog();
}

bool RemoteMode::operatorLeft() {
    return cancelled();
}

void RemoteMode::confirmConnected() {
    // Same rule as closeWaitingDialog: a Cancel that came first stands.
    if (!m_operatorCancelled.load())
        lbConnect = true;
}

void RemoteMode::newPlanRows(const remoteprotocol::RemoteFields& plan) {
    std::vector<PlanRows::RemoteBatch> batches;
    // Bounded by both lists, so with unequal lengths the shorter one sets the number of batches.
    for (size_t i = 0; i < plan.packetNo.size() && i < plan.Amount.size(); ++i)
        batches.push_back({QString::number(plan.packetNo[i]), QString::number(plan.Amount[i])});
    m_rows.setRemotePlan(plan.speed, batches);
    // The crop name is set through ui::invoke, the same way backToMain swaps the layout.
    ui::invoke([&] { m_cpData->Cropname = plan.cropName; });
    m_rows.appendRow("");
    if (const auto l = link())
        l->clearData();
}

void RemoteMode::backToMain(bool swapLayout) {
    ui::invoke([&] { backtoMainform_remote(swapLayout); });
}

void RemoteMode::stop() {
    // The dialog comes down first, then the dialog thread ends and the counting thread is joined;
    // the link is released last.
    closeWaitingDialog();
    lbConnect = false;
    std::shared_ptr<Worker> thread;
    {
        std::lock_guard l(m_mutex);
        thread = connectThread;
    }
    if (thread)
        ui::waitUntil([&] { return !thread->running(); });
    stopRemoteThread();
    releaseLink();
}
