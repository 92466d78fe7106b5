#pragma once

#include "app/StationParts.h"
#include "platform/Worker.h"
#include "store/Journal.h"
#include "store/ResultRow.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ISerialPort;
class QCloseEvent;
class UpsLink;
struct CountState;

// The station's life around the window: the start-up (card bring-up, settings files, journal, UPS
// link), the counting thread "Send Thread", the return to the start screen, the closing, and the UPS
// link with its "Power Watch" thread and the end path after a power loss. It owns both threads and
// the UPS link; the window owns it. Interface thread only, apart
// from the watch thread's body.
//
// StationLifecycle.cpp (start-up, counting thread, return to the start screen),
// StationLifecycle_closing.cpp, StationLifecycle_power.cpp.
class StationLifecycle {
public:
    // What the lifecycle reaches outside the station; the window hands its own hooks on.
    struct Hooks {
        std::function<std::unique_ptr<ISerialPort>()> upsPort;
        // Called on the watch thread at the end of the end path.
        std::function<bool()> shutdown;
        journal::SyncPolicy journalSync;
    };

    // assembly makes the window's parts during startUp, which fills in parts (the window's, which
    // outlive this); nothing of them is used before startUp builds it.
    StationLifecycle(StationAssembly& assembly, const StationParts& parts, Hooks hooks);
    ~StationLifecycle();
    StationLifecycle(const StationLifecycle&) = delete;
    StationLifecycle& operator=(const StationLifecycle&) = delete;

    // ---- Start-up (StationLifecycle.cpp) ----------------------------------------------------------------
    // Every failure is shown as a three-line warning and start-up goes on, so the window always opens.
    void startUp();
    bool initial_Counter();
    void setCountmode();

    // ---- Counting thread -------------------------------------------------------------------------------
    // Starts a new counting thread "Send Thread" running the engine (or body); a previous one is
    // waited for first. None once the closing began.
    void startSendThread(std::function<void()> body = {});

    // ---- Return to the start screen and closing (StationLifecycle_closing.cpp) -----------------------------
    void backtoMainform();
    // "Exit to Desktop ": the station closes with the administrator code.
    void exitToDesktop();
    // The window's close event: put off, refused or carried out.
    void closeEvent(QCloseEvent* event);
    void closeTFH();
    // Closing while a totalize source counts: its row gets the card's count and goes with the others.
    void closeCountingTotalizeRow();
    void closeinitObject();
    bool isClosing() const { return m_closing; }
    // What the start-up has to tell the operator once the start screen is up (the seeds its speed check
    // left in the chamber); shown once.
    void showStartNotices();
    // A window destroyed without closing still ends the threads before the parts they use go.
    void endWithoutClosing();

    // ---- UPS link and power watch (StationLifecycle_power.cpp) -------------------------------------------
    bool initial_stups();
    // The UPS link (none before the start-up reached it).
    UpsLink* ups() { return m_ups.get(); }
    // The power watch's thread body: the watch, then the end path.
    void powerHandler();
    bool powerWatchRunning() const;

private:
    void startupWarning(const QString& text);
    void stopThreads();
    void powerEndPath();
    void offerPowerSave(const ResultRows& rows, const QString& counterNo);
    // A hand-over of the watch thread; while it runs the window does not close beneath it.
    bool powerHandOver(const std::function<void()>& fn);

    StationAssembly& m_assembly;
    const StationParts& m_parts;
    QStringList m_startNotices;
    const ScreenControls& m_ui;
    CountState& m_cs;
    Hooks m_hooks;

    // The threads go before the UPS link the watch reads.
    std::unique_ptr<UpsLink> m_ups;
    Worker m_sendThread;
    Worker m_powerThread;
    bool m_powerHandOver = false; // interface thread only

    int m_closeDeferrals = 0;
    bool m_closing = false;
    bool m_threadsStopped = false;
};
