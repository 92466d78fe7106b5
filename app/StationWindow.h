#pragma once

#include "core/CountState.h"
#include "app/ResultList.h"
#include "app/StationDialogs.h"
#include "core/CountSession.h"
#include "app/StationScreen.h"
#include "platform/widgets/DialogResult.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CounterCard;
class CountingActions;
class CountingEngine;
class SetupFlows;
class StationLifecycle;
class EnginePrompts;
class ISerialPort;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class UpsLink;
class RemoteMode;
class PacketEntryForm;
class WorkerPrompt;
class SettingsStore;
class SampledDataViewer;
class SampleReadyPrompt;

// The station's main window: the start screen and menus, the counting screen with its result list,
// and the view-update interface through which the counting engine changes the screen. It owns the
// card link, the settings store, the shared count state and the session, and the collaborators.
//
// Work with one job each is done by collaborators, which reach the window only through StationScreen
// and the controls' struct (app/StationScreen.h); the window keeps its operation names and forwards
// (StationWindow_collaborators.cpp): the counting-screen actions (CountingActions), the set-up flows
// (SetupFlows), the start-up, closing, counting thread and power watch with the UPS link
// (StationLifecycle, which owns the threads). The window's own concerns: StationWindow_startup.cpp (its
// construction and the parts it makes for the start-up), StationWindow_screen.cpp (controls),
// StationWindow_menus.cpp, StationWindow_view.cpp (view updates), StationWindow_prompts.cpp (prompt threads),
// StationWindow_list.cpp (result list and plan), StationWindow_prepared.cpp (prepared files), StationWindow_pending.cpp
// (entries into the remote mode and the Counter State screen).
// The controls are a struct of their own, built here and handed to the collaborators; private, so
// nothing else reaches them by pointer.
class StationWindow : public QMainWindow, public StationScreen, private ScreenControls {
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
        // The authorized-code dialog of "Exit to Desktop ": the code entered, nothing when cancelled.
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

    CountState& state() override { return m_cs; }
    SettingsStore& cpData() override { return *m_cpData; }
    CounterCard& counterCard() override { return *m_card; }
    CountingEngine& engine() override { return *m_engine; }
    ResultList& list() override { return *m_list; }
    // The remote mode (app/RemoteMode.h), made at its first use.
    RemoteMode& remoteMode();
    CountSession& session() override { return *m_session; }

    // ---- Start-up (StationLifecycle) ---------------------------------------------------------------
    bool initial_Counter();
    void setCountmode() override;

    // ---- UPS link (StationLifecycle) -----------------------------------------------------------------
    bool initial_stups();
    bool isPowerOn() const { return m_cs.powerFlag.load(); }
    // The UPS link (none before the start-up reached it).
    UpsLink* upsLink();
    // The power watch's thread body: the watch, then the end path.
    void powerHandler();
    bool powerWatchRunning() const;

    // ---- Start screen and menus (StationWindow_menus.cpp) ---------------------------------------------------
    void disablemenuItem() override;
    void enablemenuItem() override;
    void hideFirstItems() override;
    void ShowFirstItems() override;
    // True when the feeder runs by the card's account (any answer other than 0).
    bool isfeedRun() override;

    // A counting-screen control is on the screen only once a count set-up put it there, and then
    // shows as the view updates ask. Controls of the start screen are always on it.
    void putOnScreen(QWidget* control, bool on) override;
    void showControl(QWidget* control, bool show) override;
    bool isOnScreen(const QWidget* control) const;

    // ---- Counting thread (StationLifecycle) ----------------------------------------------------------
    // Starts a new counting thread "Send Thread" running the engine (or body); a previous one is
    // waited for first.
    void startSendThread(std::function<void()> body = {}) override;

    // ---- Result list and plan (StationWindow_list.cpp) ------------------------------------------------------
    void listControl() override;
    void listControlRemove();
    void deleteListitem() override;
    int getsubBatchNo(const QString& str) override;
    // False when the plan would not fit (the operator is told); nothing is built then.
    bool preArrangeID(CountMode mode) override;
    int FindpID(int iNo);
    // False, after telling the operator, when a plan of rows rows would not fit.
    bool planFits(int rows) override;
    // The entry row (subItem) and the current row (subItemFirst) are the session's.
    // The current row's number, 0 when there is none.
    int currentRowNumber() const;
    // Copies of every row, for the record writers. Any thread.
    ResultRows resultRows();
    void setRemotePlan(const QString& speed, const std::vector<RemoteBatch>& batches) override;

    // ---- Return to the start screen and closing (StationLifecycle) ---------------------------------
    void backtoMainform() override;
    void closeTFH();
    // Closing while a totalize source counts: its row gets the card's count and goes with the others.
    void closeCountingTotalizeRow();
    void closeinitObject();
    bool isClosing() const override;

    // ---- View updates (StationWindow_view.cpp); any thread ---------------------------------------------------
    void setCounter(const QString& text) override;
    bool showCount(int count, quint64 epoch) override;
    void setFeedSpeed(const QString& speed) override;
    void setFeedSpeedenable(bool enable) override;
    // Shows a speed and sends it to the card (a non-zero one only while no operator stop holds).
    void feedSpeed(const QString& speed) override;
    // The operator's stop: the feeder stays stopped until the operator starts it again. False when
    // the card did not take it.
    bool stopFeeder() override;
    // The operator's start: lifts a stop and sends the speed; the card's answer, -1 when not sent.
    int startFeeder(const QString& speed) override;
    // Reads the card's count for a record; engine reads from before it are not shown any more.
    int readCardCount() override;
    QString cardCountAfterStop() override;
    // Zeroes the card's count and the display; engine reads from before are not shown any more.
    void zeroCount() override;
    // The totalize entry row is finished with counted seeds: count cell, green, checked, remainder.
    void finishTotalizeRow(const QString& counted) override;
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
    void backtoMainform_remote(bool flag) override;
    void sendMessage(const QString& str1, const QString& str2, int val) override;
    QColor sampleStateOrigColor() const override;

    // ---- The current row of the result list (StationWindow_list.cpp); any thread --------------------------------
    // The session's operations under the window's names.
    void setRemainder(const QString& text);
    void setPacketNoCell(const QString& text);
    void setRemark(const QString& text) override;
    void setPacketID(const QString& text) override;
    void setRowChecked(bool checked);
    void setRowColour(const QColor& colour);
    // Appends a row; in the local modes numbered rowCount + 1 (the caller counts it), in the remote modes
    // the remote link's rows.
    void appendRow(const QString& text) override;
    // Makes the row current and loads its plan; nothing is armed.
    void getNextItem(int rowNumber);
    // A set-up makes the plan's first row current and arms the card for it.
    void startRow(int rowNumber) override;
    // Makes the row current and loads its plan; false when it cannot be counted. seeds: its N.
    bool loadRow(int rowNumber, int* seeds, bool report = true);
    void getPreviousItem(int rowNumber);
    void getcurrentItem(int rowNumber);
    bool hasCurrentRow() const;

    // ---- Engine prompts (EnginePrompts, through StationWindow_prompts.cpp) ------------------------------------
    void showSampleReady(const QString& name) override;
    void showMessageFrame(const QStringList& lines) override;
    bool sprdOpen() const override;
    bool messFrameOpen() const override;
    void closeSprd() override;
    void closeMessFrame() override;
    // Puts a text on the open sample-ready prompt's option line (the ID box verified the packet).
    void setSampleInfo(const QString& text) override;

    QColor origColor; // the sample-state indicator's colour at start-up

    // ---- Operator actions and count set-up (SetupFlows, CountingActions; the dialogs in
    // StationWindow_dialogs.cpp) --------------------------------------------------------------------------------
    // The dialogs' answers (app/StationDialogs.h).
    using SetupValues = stationdialogs::SetupValues;
    using PacketEntry = stationdialogs::PacketEntry;
    using PacketButton = stationdialogs::PacketButton;
    using PacketAnswer = stationdialogs::PacketAnswer;
    using KeypadAnswer = stationdialogs::KeypadAnswer;
    using SubstituteAnswer = stationdialogs::SubstituteAnswer;
    using MoreAnswer = stationdialogs::MoreAnswer;
    // The dialogs of the set-up flows and the counting-screen actions. Empty members open the
    // station's real dialogs; tests answer them instead.
    using ActionDialogs = stationdialogs::Hooks;
    ActionDialogs actionDialogs;

    // Enters the batches of the entry row's source on the packet entry form and arms the plan.
    void batchCount() override;
    // Arms a pre-arranged plan; true when the feeder confirmed the high speed.
    bool startCount_Batch(int packetNo) override;
    // Steps shared by these flows.
    bool signIn(const QString& prompt);
    bool goBackFromCropList();
    bool chooseCropAndSheet(int mode, bool* ranStoredProgram);
    void startCountingThread();
    void showCountModeLabel(const QString& text);
    // Appends row rowCount + 1 as the entry row and brings it into view.
    CountSession::RowId addEntryRow(const QStringList& cells) override;
    void storeRowRemainder(const QString& sourceId, const QString& remainder);
    void stepSpeed(int delta);
    void idSourceCode(const QString& code);
    void idPacketCode(const QString& code);
    void idError(const QString& text);
    std::optional<QString> askOperator(const QString& prompt) override;
    QString cropListDialog(int mode) override;
    std::optional<SetupValues> setupSheetDialog(int mode) override;
    PacketAnswer packetFormDialog(const PacketEntry& preset) override;
    KeypadAnswer keypadDialog(const QString& title, int low, int up, const QString& preset) override;
    bool askQuestion(const QString& text1, const QString& text2) override;
    SubstituteAnswer substituteDialog() override;
    MoreAnswer moreDialog(QChar mode, const QString& count, int valve) override;

    // ---- Prepared-file counts and "View Sampled Data" (StationWindow_prepared.cpp) ---------------------------
    // Asks for a prepared workbook and appends its rows (numbered rowCount - iBatchNo + k); false when
    // none was chosen, its active worksheet is not named sheetName or it cannot be read.
    bool openEFile(const QString& sheetName);
    bool appendPreparedRows(const QString& path, const QString& sheetName);
    bool startPreparedSource(int firstRow);
    void preparedNext() override;
    void preparedSourceCode(const QString& code) override;
    void preparedPacketCode(const QString& code, bool running) override;
    void fillSampledViewer(SampledDataViewer& viewer, int columns, const QList<QStringList>& rows);
    QString m_preparedHigh, m_preparedLow; // the speeds each prepared file starts at
    QString m_preparedError;               // why the last prepared workbook could not be read

public slots:
    // "Exit to Desktop ": leaves with the administrator code.
    void exitToolStripMenuItem_Click();

    // Start screen and counting screen handlers, and menu entries, of the count set-ups and
    // operator actions (StationWindow_pending.cpp until those come).
    void Totalize_Click();
    void Batch_Click();
    void ID_bnCOUNTERSTATE_Click();
    void btnLoadfile_Click();
    void remote_Click();
    void btSignInOut_Click();
    void btStart_Click();
    void btGoNext_Click();
    void btDone_Click();
    void btDump_Click();
    void btMore_Click();
    void btNext_Click();
    void btExit_Click();
    void btDecrease_Click();
    void btIncrease_Click();
    void tbIDinput_Enter();
    void tbFeedSpeed_MouseClick();
    void viewSampledData_Click();
    void saveAs_Click();
    void editSeedPara_Click();
    void editStoredPara_Click();
    void valveDelayTime_Click();
    void substitute_Click();
    void viewCountedSample_Click();
    void checkInventory_Click();
    void userGuide_Click();
    void about_Click();

    // Shows the window as the station starts: full screen for the kiosk, else maximised. The
    // available area is given first, so a desktop without a window manager opens it as large too.
    void showAsStation(bool fullScreen);
    // The start-up's notices for the operator, once the start screen is up (the program's entry).
    void showStartNotices();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Gives a control the focus, once the running action is over when one runs.
    void focusOn(QWidget* control) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    // Draws the window's controls again at the scale of its current area when that changed.
    void applyScale();
    std::array<QPushButton*, 7> operatorButtons() const;
    void buildStartScreen(QWidget* page);
    void buildCountingScreen(QWidget* page);
    void buildMenus();
    void showMessage(const QStringList& lines) override;
    QMainWindow& mainWindow() override { return *this; }
    // What the collaborators get of the controls.
    const ScreenControls& controls() const { return *this; }
    std::shared_ptr<PacketEntryForm>& packetEntryForm() override { return singleBatch1; }
    std::optional<QString> askCode() override { return m_hooks.askCode(); }

    // List helpers (interface thread).
    void addRemoteRows(const QString& text);

    // The start-up's steps that make the window's own parts, and the closing's that end their
    // threads (StationLifecycle runs them; StationWindow_startup.cpp).
    void buildScreen() override;
    CounterCard& makeCard() override;
    void makeEngine() override;
    void showStartScreen() override;
    void stopRemoteMode() override;
    void endPromptThreads() override;

    Hooks m_hooks;
    double m_scale = 0; // the scale the controls are drawn at (applyScale)
    CountState m_cs;
    std::unique_ptr<CountSession> m_session;
    std::unique_ptr<SettingsStore> m_cpData;
    std::unique_ptr<CounterCard> m_card;
    std::unique_ptr<CountingEngine> m_engine;
    std::unique_ptr<ResultList> m_list;

    // Start-up, closing, the counting and power-watch threads and the UPS link. Its threads end
    // before the parts above go.
    std::unique_ptr<StationLifecycle> m_life;

    std::unique_ptr<EnginePrompts> m_prompts;

    std::shared_ptr<RemoteMode> m_remoteMode;
    QString m_remoteSpeed;
    std::vector<RemoteBatch> m_remoteBatches;

    void actionBusy(bool busy);
    bool m_actionBusy = false;
    QPointer<QWidget> m_focusBeforeAction;
    QPointer<QWidget> m_focusAfterAction;

    std::unique_ptr<StationDialogs> m_dialogs;
    // The collaborators, made once the card, engine and settings exist.
    std::unique_ptr<CountingActions> m_actions;
    std::unique_ptr<SetupFlows> m_setup;

    // The last packet entry form of a batch set-up (released with the next one).
    std::shared_ptr<PacketEntryForm> singleBatch1;
};
