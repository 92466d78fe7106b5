#pragma once

#include "app/ResultList.h"
#include "app/StationDialogs.h"
#include "app/StationParts.h"
#include "core/CountSession.h"
#include "core/CountState.h"
#include "core/ViewUpdate.h"
#include "store/Journal.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class CounterCard;
class CountingActions;
class CountingEngine;
class EnginePrompts;
class FeederControl;
class ISerialPort;
class PacketEntryForm;
class PlanRows;
class PreparedFileFlow;
class QPushButton;
class QWidget;
class RemoteMode;
class SettingsStore;
class SetupFlows;
class StationLifecycle;

// The station's main window: it builds the start screen, the counting screen with its result list and
// the menus, shows them as the count modes ask (ScreenLayout) and as the counting engine reports
// (ViewUpdate). It owns the station's parts and connects each control straight to the collaborator
// that owns its behaviour: the counting-screen actions (CountingActions), the count set-ups
// (SetupFlows), the prepared-file counts (PreparedFileFlow), the remote mode (RemoteMode), the
// start-up, closing and power watch (StationLifecycle), and the menus' settings and records screens.
//
// StationWindow_startup.cpp (construction, the parts it makes, focus while an action runs),
// StationWindow_screen.cpp (controls), StationWindow_menus.cpp (menus and their enable rules),
// StationWindow_layout.cpp (the counting screen per count mode), StationWindow_view.cpp (view updates).
class StationWindow : public QMainWindow,
                      public ViewUpdate,
                      private ScreenLayout,
                      private StationAssembly,
                      private ScreenControls {
    Q_OBJECT

public:
    // What the window reaches outside itself; empty members get the station's real ones.
    struct Hooks {
        // Shows one of the window's own messages (one text: notice, three: warning) and returns once
        // it was dismissed. Any thread.
        std::function<void(const QStringList& lines)> showMessage;
        // The counter card's port (default: the real "COM1").
        std::function<std::unique_ptr<ISerialPort>()> cardPort;
        // The host computer's port (default: the real "COM3").
        std::function<std::unique_ptr<ISerialPort>()> hostPort;
        // The window's questions that come before its dialogs are set (the start-up's): true for Yes
        // (default: the station's dialogs).
        std::function<bool(const QString& text1, const QString& text2)> askQuestion;
        // The authorized-code dialog ("Exit to Desktop ", the speed box): the code entered, nothing
        // when cancelled.
        std::function<std::optional<QString>()> askCode;
        // The UPS monitor's port (default: the real "COM2").
        std::function<std::unique_ptr<ISerialPort>()> upsPort;
        // Shuts the computer down at the end of the power watch (default: the platform's shutdown
        // service). Called on the watch thread.
        std::function<bool()> shutdown;
        // How the journal of finished rows reaches the disk (default: synced on its own thread).
        journal::SyncPolicy journalSync;
    };

    static constexpr const char* kTitle = "Zolt Seed Counter Version 1.0         Vostrelan Inc.";

    explicit StationWindow(Hooks hooks = {}, QWidget* parent = nullptr);
    ~StationWindow() override;

    // ---- The station's parts --------------------------------------------------------------------------
    CountState& state() { return m_cs; }
    SettingsStore& cpData() { return *m_cpData; }
    CounterCard& counterCard() { return *m_card; }
    CountingEngine& engine() { return *m_engine; }
    CountSession& session() { return *m_session; }
    ResultList& list() { return *m_list; }
    EnginePrompts& prompts() { return *m_prompts; }
    StationLifecycle& lifecycle() { return *m_life; }
    FeederControl& feeder() { return *m_feeder; }
    PlanRows& rows() { return *m_rows; }
    CountingActions& actions() { return *m_actions; }
    SetupFlows& setup() { return *m_setup; }
    PreparedFileFlow& prepared() { return *m_prepared; }
    RemoteMode& remoteMode() { return *m_remoteMode; }

    // The dialogs of the set-up flows and the counting-screen actions. Empty members open the
    // station's real dialogs; tests answer them instead.
    using ActionDialogs = stationdialogs::Hooks;
    ActionDialogs actionDialogs;

    // ---- The screen's layout ------------------------------------------------------------------------------
    bool isOnScreen(const QWidget* control) const;
    void putOnScreen(QWidget* control, bool on) override;
    void showControl(QWidget* control, bool show) override;
    void layOutCountingScreen() override;
    void clearCountingScreen() override;
    void hideStartButtons() override;
    void showStartButtons() override;
    void lockMenusForCount() override;
    void unlockMenus() override;

    // ---- View updates (StationWindow_view.cpp); any thread ---------------------------------------------------
    void setCounter(const QString& text) override;
    bool showCount(int count, quint64 epoch) override;
    void setFeedSpeed(const QString& speed) override;
    void setFeedSpeedenable(bool enable) override;
    void setPacketNo(const QString& text) override;
    void setBatchNo(const QString& text) override;
    void setSampleState(const QString& text, const QColor& colour) override;
    void setSampleStateColor(const QColor& colour) override;
    void setNext(bool enable) override;
    void setNextVH(bool enableAndShow) override;
    void setStart(bool enable) override;
    void offerStart() override;
    void setExit(bool show) override;
    void setMore(bool enable) override;
    void setDone(bool enable) override;
    void setDump(bool enable) override;
    void setSaveas(bool enable) override;
    void setIDLabel(const QString& text) override;
    void setlblIDVH(bool enableAndShow) override;
    void setinputVH(bool enableAndShow) override;
    void focusIdEntry() override;
    void setClose(bool showClosingLabel) override;
    QColor sampleStateOrigColor() const override { return m_sampleStateColour; }

    // Shows the window as the station starts: full screen for the kiosk, else maximised. The
    // available area is given first, so a desktop without a window manager opens it as large too.
    void showAsStation(bool fullScreen);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // ---- ScreenLayout -------------------------------------------------------------------------------------
    void showMessage(const QStringList& lines) override;
    // Gives a control the focus, once the running action is over when one runs.
    void focusOn(QWidget* control) override;

    // ---- StationAssembly (StationWindow_startup.cpp) -------------------------------------------------------
    void buildScreen() override;
    CounterCard& makeCard() override;
    void makeEngine() override;
    void showStartScreen() override;
    void stopRemoteMode() override;
    void endPromptThreads() override;

    void buildControls();
    // Draws the window's controls again at the scale of its current area when that changed.
    void applyScale();
    std::array<QPushButton*, 7> operatorButtons() const;
    void buildStartScreen(QWidget* page);
    void buildCountingScreen(QWidget* page);
    void buildMenus();
    // Each control to the collaborator that owns its behaviour, once the collaborators exist.
    void connectControls();
    void connectMenus();
    // The start screen's buttons and count-mode label shown and enabled, or hidden and disabled.
    void offerStartButtons(bool offer);
    const ScreenControls& controls() const { return *this; }
    void actionBusy(bool busy);

    Hooks m_hooks;
    double m_scale = 0; // the scale the controls are drawn at (applyScale)
    QColor m_sampleStateColour; // the sample-state indicator's colour at start-up
    CountState m_cs;
    // Filled in as the start-up makes the parts; the collaborators are made once it is complete.
    StationParts m_parts;
    std::unique_ptr<CountSession> m_session;
    std::unique_ptr<SettingsStore> m_cpData;
    std::unique_ptr<CounterCard> m_card;
    std::unique_ptr<CountingEngine> m_engine;
    std::unique_ptr<ResultList> m_list;

    // Start-up, closing, the counting and power-watch threads and the UPS link. Its threads end
    // before the parts above go.
    std::unique_ptr<StationLifecycle> m_life;

    std::unique_ptr<EnginePrompts> m_prompts;
    std::unique_ptr<StationDialogs> m_dialogs;
    // The last packet entry form of a batch set-up (released with the next one).
    std::shared_ptr<PacketEntryForm> m_packetEntryForm;

    // The collaborators, made once the card, engine and settings exist.
    std::unique_ptr<FeederControl> m_feeder;
    std::unique_ptr<PlanRows> m_rows;
    std::unique_ptr<SetupFlows> m_setup;
    std::unique_ptr<PreparedFileFlow> m_prepared;
    std::unique_ptr<CountingActions> m_actions;
    std::shared_ptr<RemoteMode> m_remoteMode;

    bool m_actionBusy = false;
    QPointer<QWidget> m_focusBeforeAction;
    QPointer<QWidget> m_focusAfterAction;
};
