#pragma once

#include "app/StationDialogs.h"
#include "core/CountMode.h"
#include "core/CountSession.h"
#include "core/ViewUpdate.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CounterCard;
class CountingEngine;
struct CountState;
class QAction;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QWidget;
class ResultList;
class PacketEntryForm;
class SettingsStore;

// The main window's controls. The window builds them once; its collaborators get this struct and
// never the window's other members. Tests reach the controls by object name instead.
struct ScreenControls {
    // Start screen.
    QPushButton* ID_bnTOTALIZE = nullptr;
    QPushButton* ID_bnBATCH = nullptr;
    QPushButton* ID_bnCOUNTERSTATE = nullptr;
    QPushButton* ID_btnLoadfile = nullptr;
    QPushButton* ID_btnRemote = nullptr;
    QPushButton* btSignInOut = nullptr;
    QLabel* lblCountMode = nullptr;
    QLabel* lblClosing = nullptr;
    // Counting screen.
    QLabel* lblSpeed = nullptr;
    QLineEdit* tbFeedSpeed = nullptr;
    QLabel* lblSpeedRange = nullptr;
    QPushButton* btDecrease = nullptr;
    QPushButton* btIncrease = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblCountNo = nullptr;
    QLabel* lblSampleState = nullptr;
    QLabel* lblBatch = nullptr;
    QLabel* lblBatchNo = nullptr;
    QLabel* lblPacket = nullptr;
    QLabel* lblPacketNo = nullptr;
    QLabel* lblBarcodeTotal = nullptr;
    QLabel* lblID = nullptr;
    QLineEdit* tbIDinput = nullptr;
    QPushButton* btStart = nullptr;
    QPushButton* btGoNext = nullptr;
    QPushButton* btNext = nullptr;
    QPushButton* btDone = nullptr;
    QPushButton* btDump = nullptr;
    QPushButton* btMore = nullptr;
    QPushButton* btExit = nullptr;
    // Menus.
    QMenu* optionMenu = nullptr;
    QMenu* setCounterMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* viewSampledDataToolStripMenuItem = nullptr;
    QAction* saveAsToolStripMenuItem = nullptr;
    QAction* printToolStripMenuItem = nullptr;
    QAction* editSeedParaToolStripMenuItem = nullptr;
    QAction* editStoredParaToolStripMenuItem = nullptr;
    QAction* exitToolStripMenuItem = nullptr;
    QAction* barcodeFormatToolStripMenuItem = nullptr;
    QAction* batchCountModeToolStripMenuItem = nullptr;
    QAction* valveDelayTimeToolStripMenuItem = nullptr;
    QAction* substituteToolStripMenuItem = nullptr;
    QAction* viewCountedSampleToolStripMenuItem = nullptr;
    QAction* checkInventoryToolStripMenuItem = nullptr;
    QAction* userGuideToolStripMenuItem = nullptr;
    QAction* aboutToolStripMenuItem = nullptr;
    QAction* counterNoToolStripMenuItem = nullptr; // "Counter: " + Counter_No
    QAction* operatorToolStripMenuItem = nullptr;  // "Operator ID : ", hidden until an operator signs in
};

// What the window's collaborators (the counting-screen actions, the set-up flows) ask of the window:
// the station's parts, the view updates, and the window's operations they chain to. Interface
// thread only, apart from the view updates.
class StationScreen : public ViewUpdate {
public:
    // ---- The station's parts ----------------------------------------------------------------------------
    virtual CountState& state() = 0;
    virtual SettingsStore& cpData() = 0;
    virtual CounterCard& counterCard() = 0;
    virtual CountingEngine& engine() = 0;
    virtual CountSession& session() = 0;
    // The window itself, as the parent of the windows a collaborator opens.
    virtual QMainWindow& mainWindow() = 0;
    // The packet entry form of the batch set-up under way (none between set-ups).
    virtual std::shared_ptr<PacketEntryForm>& packetEntryForm() = 0;

    // ---- Messages, focus and controls ---------------------------------------------------------------------
    virtual void showMessage(const QStringList& lines) = 0;
    // Gives a control the focus, once the running action is over when one runs.
    virtual void focusOn(QWidget* control) = 0;
    virtual void showControl(QWidget* control, bool show) = 0;
    virtual void putOnScreen(QWidget* control, bool on) = 0;
    virtual void listControl() = 0;
    virtual void hideFirstItems() = 0;
    virtual void disablemenuItem() = 0;
    virtual void setSampleInfo(const QString& text) = 0;
    virtual void backtoMainform() = 0;

    // ---- Feeder and card ----------------------------------------------------------------------------------
    virtual bool isfeedRun() = 0;
    virtual void feedSpeed(const QString& speed) = 0;
    virtual bool stopFeeder() = 0;
    virtual int startFeeder(const QString& speed) = 0;
    virtual int readCardCount() = 0;
    virtual void zeroCount() = 0;
    virtual void finishTotalizeRow(const QString& counted) = 0;
    virtual void startSendThread(std::function<void()> body = {}) = 0;

    // ---- Rows and plan ------------------------------------------------------------------------------------
    virtual CountSession::RowId addEntryRow(const QStringList& cells) = 0;
    virtual void setPacketID(const QString& text) = 0;
    virtual void setRemark(const QString& text) = 0;
    virtual bool preArrangeID(CountMode mode) = 0;
    virtual bool planFits(int rows) = 0;
    virtual int getsubBatchNo(const QString& str) = 0;
    virtual void startRow(int rowNumber) = 0;

    // ---- Set-up flows the actions chain to ---------------------------------------------------------------
    virtual void batchCount() = 0;
    virtual bool startCount_Batch(int packetNo) = 0;
    virtual void preparedNext() = 0;
    virtual void preparedSourceCode(const QString& code) = 0;
    virtual void preparedPacketCode(const QString& code, bool running) = 0;

    // ---- Dialogs ------------------------------------------------------------------------------------------
    // The authorized-code dialog: the code entered, nothing when cancelled.
    virtual std::optional<QString> askCode() = 0;
    virtual std::optional<QString> askOperator(const QString& prompt) = 0;
    virtual QString cropListDialog(int mode) = 0;
    virtual std::optional<stationdialogs::SetupValues> setupSheetDialog(int mode) = 0;
    virtual stationdialogs::PacketAnswer packetFormDialog(const stationdialogs::PacketEntry& preset) = 0;
    virtual stationdialogs::KeypadAnswer keypadDialog(const QString& title, int low, int up,
                                                      const QString& preset) = 0;
    virtual bool askQuestion(const QString& text1, const QString& text2) = 0;
    virtual stationdialogs::SubstituteAnswer substituteDialog() = 0;
    virtual stationdialogs::MoreAnswer moreDialog(QChar mode, const QString& count, int valve) = 0;

    // ---- Start-up and closing (StationLifecycle) -----------------------------------------------------------
    // The window's own parts, made at start-up and kept by the window: the count's rows, the controls
    // and menus, the settings store, the engine's prompts and the dialogs.
    virtual void buildScreen() = 0;
    // The card link on the card's port, not opened yet.
    virtual CounterCard& makeCard() = 0;
    // The engine and the collaborators, once the card and the settings store exist.
    virtual void makeEngine() = 0;
    // The start screen back: the counting screen's controls and rows gone, start buttons and menus on.
    virtual void showStartScreen() = 0;
    // The card's count once the feeder has stopped, shown on the count display.
    virtual QString cardCountAfterStop() = 0;
    // The threads of the window's parts, ended at closing: the remote mode's first, the engine
    // prompts' once the counting thread has ended.
    virtual void stopRemoteMode() = 0;
    virtual void endPromptThreads() = 0;

    // ---- What the remote mode asks besides ------------------------------------------------------------
    virtual ResultList& list() = 0;
    virtual bool isClosing() const = 0;
    virtual void enablemenuItem() = 0;
    virtual void ShowFirstItems() = 0;
    virtual void deleteListitem() = 0;
    virtual void setCountmode() = 0;
    // Batches the remote link hands over for a remote count (modes '6' and '7').
    struct RemoteBatch {
        QString packets;
        QString seeds;
    };
    virtual void setRemotePlan(const QString& speed, const std::vector<RemoteBatch>& batches) = 0;
    // Appends the plan's rows (the remote link's rows in the remote modes).
    virtual void appendRow(const QString& text) = 0;
};

// What a collaborator of the window works with: the screen, its controls and the station's parts
// (which must exist before the collaborator is made).
struct StationParts {
    StationParts(StationScreen& screen, const ScreenControls& controls)
        : m_screen(screen),
          m_ui(controls),
          m_cs(screen.state()),
          m_cpData(&screen.cpData()),
          m_card(&screen.counterCard()),
          m_session(&screen.session()),
          m_engine(&screen.engine()) {}

    StationScreen& m_screen;
    const ScreenControls& m_ui;
    CountState& m_cs;
    SettingsStore* m_cpData;
    CounterCard* m_card;
    CountSession* m_session;
    CountingEngine* m_engine;
};
