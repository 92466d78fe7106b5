#pragma once

#include "app/StationParts.h"
#include "core/RemoteHost.h"
#include "platform/Worker.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CountingEngine;
class ISerialPort;
class RemoteWaitDialog;
class HostLink;
class WorkerPrompt;

// The remote mode up to its first count: the link to the host, the waiting dialogs on their connect
// threads, the handshake, the wait for the host's first "Start" (with its pre-plan dump), the first
// count set-up, and the screen operations the remote counting engine calls.
//
// The waits run on the interface thread but take no operator input except the waiting dialog's
// "Cancel": hand-overs, timers and painting go on, taps on the window are dropped.
class RemoteMode : public RemoteHost, private StationCollaborator {
public:
    using PortFactory = std::function<std::unique_ptr<ISerialPort>()>;

    // The station's parts, whose controls the remote mode lays out for the host's counts.
    RemoteMode(const StationParts& parts, PortFactory hostPort);
    ~RemoteMode() override;
    RemoteMode(const RemoteMode&) = delete;
    RemoteMode& operator=(const RemoteMode&) = delete;

    // "Remote Mode": runs until the first count is set up or the remote mode is left.
    void remote_Click();
    bool initial_RemoteCounter();

    // Body of a connect thread: shows the waiting dialog with the text name until it closes.
    void waitConnect(const QString& name);
    // Starts a connect thread showing name (the last one is waited for first). Any thread.
    void startConnectThread(const QString& name);
    // Fclose on the waiting dialog, then waits for its connect thread; nothing when none is shown.
    // Any thread.
    void closeWaitingDialog();
    bool waitingDialogShown() const;
    // The text of the waiting dialog on the screen, empty when none is (interface thread).
    QString waitingText() const;

    // Leaves the remote mode (false) or swaps the layout between totalize and batch (true). Interface
    // thread.
    void backtoMainform_remote(bool iFlag);
    void listControlRemove_remote();
    // sendData on the link while there is one. Any thread.
    void sendMessage(const QString& str1, const QString& str2, int val);
    // The counting screen's "Exit".
    void btExit_Click();

    // The link (hostLink) while the remote mode holds one.
    std::shared_ptr<HostLink> link() const;
    std::atomic<bool> lbConnect{false};

    // Body of the remote counting thread "Read Com2 Data". _sendContinue is already true when it
    // starts; it must return once _sendContinue is false.
    void setRoutine(std::function<void()> routine) { m_routine = std::move(routine); }
    bool remoteThreadRunning() const { return m_remoteThread && m_remoteThread->running(); }

    // The window closes: waiting dialog down, threads ended, port closed.
    void stop();

    // The remote counting engine (made with the remote counting thread); null before.
    CountingEngine* engine() const { return m_remoteEngine.get(); }

    // ---- RemoteHost: what the remote counting engine asks of the remote mode ----
    Command pendingCommand() override;
    void clearCommand(quint64 serial) override;
    remoteprotocol::RemoteFields fields() override;
    void send(const QString& str1, const QString& str2, int val) override;
    void showWaiting(const QString& text) override;
    void closeWaiting() override;
    bool operatorLeft() override;
    void confirmConnected() override;
    void newPlanRows(const remoteprotocol::RemoteFields& plan) override;
    void backToMain(bool swapLayout) override;

private:
    void prePlanDump();
    void setUpFirstCount();
    void leaveBeforeCount();
    void stopRemoteThread();
    void startRemoteThread();
    void releaseLink();
    // Lets the window run for ms (hand-overs, timers, "Cancel"); false once the window is closing.
    bool serveFor(int ms);
    bool closing() const;
    bool cancelled() const;

    PortFactory m_hostPort;
    std::function<void()> m_routine;

    mutable std::mutex m_mutex; // guards the link, the prompt and the connect thread
    std::shared_ptr<HostLink> hostLink;
    std::shared_ptr<WorkerPrompt> m_prompt;
    std::shared_ptr<Worker> connectThread;
    std::atomic<bool> m_operatorCancelled{false};

    QPointer<RemoteWaitDialog> remote; // interface thread only
    std::shared_ptr<Worker> m_remoteThread;
    std::unique_ptr<CountingEngine> m_remoteEngine; // runs on m_remoteThread
};
