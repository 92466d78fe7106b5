#pragma once


#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CounterCard;
class CountingEngine;
class CountSession;
struct CountState;
class EnginePrompts;
class FeederControl;
class PlanRows;
class StationDialogs;
class StationLifecycle;
class ViewUpdate;
class QAction;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QWidget;
class ResultList;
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

// What the collaborators ask of the screen's layout: which controls are on it and shown, the focus,
// the start screen's buttons and the menus. The window implements it. Interface thread only.
class ScreenLayout {
public:
    virtual ~ScreenLayout() = default;

    // One of the window's messages (one text: notice, three: warning), returning once dismissed.
    virtual void showMessage(const QStringList& lines) = 0;
    // Gives a control the focus, once the running action is over when one runs.
    virtual void focusOn(QWidget* control) = 0;
    // A counting-screen control is on the screen only once a count set-up put it there, and then
    // shows as the view updates ask. Controls of the start screen are always on it.
    virtual void showControl(QWidget* control, bool show) = 0;
    virtual void putOnScreen(QWidget* control, bool on) = 0;
    // The counting screen laid out for the count mode, or taken down.
    virtual void layOutCountingScreen() = 0;
    virtual void clearCountingScreen() = 0;
    virtual void hideStartButtons() = 0;
    virtual void showStartButtons() = 0;
    // The menu entries a count may not use are locked while it runs.
    virtual void lockMenusForCount() = 0;
    virtual void unlockMenus() = 0;
};

// What the start-up and the closing (StationLifecycle) ask the window to make and to end: its own
// parts, made in this order, and the threads of the parts it keeps.
class StationAssembly {
public:
    virtual ~StationAssembly() = default;

    // The count's rows, the controls and menus, the settings store, the engine's prompts, the dialogs.
    virtual void buildScreen() = 0;
    // The card link on the card's port, not opened yet.
    virtual CounterCard& makeCard() = 0;
    // The engine and the collaborators, once the card and the settings store exist.
    virtual void makeEngine() = 0;
    // The start screen back: the counting screen's controls and rows gone, start buttons and menus on.
    virtual void showStartScreen() = 0;
    // The threads of the window's parts, ended at closing: the remote mode's first, the engine
    // prompts' once the counting thread has ended.
    virtual void stopRemoteMode() = 0;
    virtual void endPromptThreads() = 0;
};

// The station's parts, owned by the window and filled in as the start-up makes them (buildScreen,
// makeCard, makeEngine); a collaborator is made once all of them exist.
struct StationParts {
    CountState* state = nullptr;
    const ScreenControls* controls = nullptr;
    QMainWindow* window = nullptr;
    ScreenLayout* layout = nullptr;
    ViewUpdate* view = nullptr;
    StationLifecycle* life = nullptr;
    // buildScreen
    CountSession* session = nullptr;
    ResultList* list = nullptr;
    SettingsStore* settings = nullptr;
    EnginePrompts* prompts = nullptr;
    StationDialogs* dialogs = nullptr;
    // makeCard
    CounterCard* card = nullptr;
    // makeEngine
    CountingEngine* engine = nullptr;
    FeederControl* feeder = nullptr;
    PlanRows* rows = nullptr;
};

// What a collaborator of the window works with: the station's parts, all made before it.
struct StationCollaborator {
    explicit StationCollaborator(const StationParts& p)
        : m_ui(*p.controls),
          m_cs(*p.state),
          m_cpData(p.settings),
          m_card(p.card),
          m_session(p.session),
          m_list(*p.list),
          m_engine(p.engine),
          m_window(*p.window),
          m_layout(*p.layout),
          m_view(*p.view),
          m_prompts(*p.prompts),
          m_dialogs(*p.dialogs),
          m_life(*p.life),
          m_feeder(*p.feeder),
          m_rows(*p.rows) {}

    const ScreenControls& m_ui;
    CountState& m_cs;
    SettingsStore* m_cpData;
    CounterCard* m_card;
    CountSession* m_session;
    ResultList& m_list;
    CountingEngine* m_engine;
    QMainWindow& m_window;
    ScreenLayout& m_layout;
    ViewUpdate& m_view;
    EnginePrompts& m_prompts;
    StationDialogs& m_dialogs;
    StationLifecycle& m_life;
    FeederControl& m_feeder;
    PlanRows& m_rows;
};
