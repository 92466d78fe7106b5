// The window's own start and end: its construction (the station's life runs in StationLifecycle),
// the parts it keeps, and the focus while an action runs.
#include "app/StationWindow.h"
#include "app/CountingActions.h"
#include "app/FeederControl.h"
#include "app/PlanRows.h"
#include "app/PreparedFileFlow.h"
#include "app/SetupFlows.h"
#include "app/EngineDialogs.h"
#include "app/EnginePrompts.h"
#include "app/RemoteMode.h"
#include "app/StationLifecycle.h"

#include "core/CountingEngine.h"
#include "devices/CounterCard.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/TouchStyle.h"
#include "dialogs/AccessCodeDialog.h"
#include "platform/SerialPort.h"
#include "platform/UiCall.h"
#include "platform/widgets/Services.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QMenuBar>
#include <QLabel>
#include <QPalette>

// Each hook left empty gets a default here, so the rest of the window can call any of these five
// hooks without checking. The parts table is then filled and the lifecycle is made and started.
StationWindow::StationWindow(Hooks hooks, QWidget* parent) : QMainWindow(parent), m_hooks(std::move(hooks)) {
    if (!m_hooks.showMessage)
        m_hooks.showMessage = [](const QStringList& lines) { MessagePrompt::showModal(lines); };
    if (!m_hooks.cardPort)
        m_hooks.cardPort = [] { return makeSerialPort(); };
    if (!m_hooks.upsPort)
        m_hooks.upsPort = [] { return makeSerialPort(); };
    if (!m_hooks.shutdown)
        m_hooks.shutdown = [] { return services::shutdown().powerOff(); };
    if (!m_hooks.askCode)
        m_hooks.askCode = [this]() -> std::optional<QString> {
            AccessCodeDialog dlg(this);
            if (dlg.ShowDialog() != DialogResult::OK)
                return std::nullopt;
            return dlg.authoCode;
        };

    // Without an injected question hook, actionDialogs keeps the question handler it already has.
    if (m_hooks.askQuestion)
        actionDialogs.question = m_hooks.askQuestion;

    setWindowTitle(kTitle);
    // No control box: the operator cannot close the station from the title bar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowState(Qt::WindowMaximized);
    // What the controls need at the least scale; type and buttons follow any larger area.
    setMinimumSize(int(1024 * touch::kLeastScale) + 1, int(768 * touch::kLeastScale) + 1);

    // The state, controls and view entries are set before the lifecycle is made from m_parts. The
    // life entry can only be set after make_unique has returned.
    m_parts.state = &m_cs;
    m_parts.controls = &controls();
    m_parts.window = this;
    m_parts.layout = this;
    m_parts.view = this;
    m_life = std::make_unique<StationLifecycle>(
        static_cast<StationAssembly&>(*this), m_parts, StationLifecycle::Hooks{m_hooks.upsPort, m_hooks.shutdown, m_hooks.journalSync});
    m_parts.life = m_life.get();
    // Started only once m_parts.life points at the lifecycle.
    m_life->startUp();
    // The QPointer turns a busy report that arrives after the window is destroyed into a no-op.
    // The destructor also clears the hook.
    ui::setActionBusyHook([self = QPointer<StationWindow>(this)](bool busy) {
        if (self)
            self->actionBusy(busy);
    });
}

StationWindow::~StationWindow() {
    // The busy hook is removed before the lifecycle ends, so later busy reports no longer reach
    // actionBusy on a window being torn down.
    touch::setWindowScale(0);
    ui::setActionBusyHook({});
    m_life->endWithoutClosing();
}

void StationWindow::closeEvent(QCloseEvent* event) {
    m_life->closeEvent(event);
}

// The session must exist before the controls are built. The sample-state colour is read after
// buildControls, so it is the label's starting Window colour. Prompts and dialogs both take
// *m_cpData, so the settings store is made before them.
void StationWindow::buildScreen() {
    m_session = std::make_unique<CountSession>(m_cs);
    buildControls();
    buildMenus();
    m_sampleStateColour = lblSampleState->palette().color(QPalette::Window);

    m_cpData = std::make_unique<SettingsStore>();
    m_cpData->Counter_No = " 1";
    m_prompts = std::make_unique<EnginePrompts>(m_cs, *m_cpData);
    m_dialogs = std::make_unique<StationDialogs>(this, actionDialogs, m_packetEntryForm, *m_cpData, m_hooks.askCode);
    m_parts.session = m_session.get();
    m_parts.list = m_list.get();
    m_parts.settings = m_cpData.get();
    m_parts.prompts = m_prompts.get();
    m_parts.dialogs = m_dialogs.get();
}

// Each call replaces any earlier card. The returned reference stays owned by the window through
// m_card.
CounterCard& StationWindow::makeCard() {
    m_card = std::make_unique<CounterCard>(m_hooks.cardPort(), "COM1");
    m_parts.card = m_card.get();
    return *m_card;
}

// Needs buildScreen and makeCard to have run first: it dereferences m_card, m_cpData, m_prompts
// and m_session. It also needs the lifecycle made in the constructor.
void StationWindow::makeEngine() {
    m_engine = std::make_unique<CountingEngine>(*m_card, *m_cpData, m_cs, *this, *m_prompts, *m_session);
    m_engine->setDialogs(makeStationEngineDialogs());
    m_feeder = std::make_unique<FeederControl>(m_cs, *m_card, static_cast<ViewUpdate&>(*this), controls(), *m_life);
    m_rows = std::make_unique<PlanRows>(m_cs, *m_session, *m_cpData, *m_card, *m_engine,
                                        static_cast<ScreenLayout&>(*this), static_cast<ViewUpdate&>(*this));
    m_parts.engine = m_engine.get();
    m_parts.feeder = m_feeder.get();
    m_parts.rows = m_rows.get();

    // The engine, feeder and rows entries are set above, before SetupFlows receives m_parts.
    // PreparedFileFlow needs the setup flows, and CountingActions needs both, hence this order.
    m_setup = std::make_unique<SetupFlows>(m_parts);
    m_prepared = std::make_unique<PreparedFileFlow>(m_parts, *m_setup);
    m_actions = std::make_unique<CountingActions>(m_parts, *m_setup, *m_prepared);
    m_remoteMode = std::make_shared<RemoteMode>(m_parts, m_hooks.hostPort ? m_hooks.hostPort : [] { return makeSerialPort(); });
    // Connected last, once every object the handlers reach exists.
    connectControls();
}

void StationWindow::showStartScreen() {
    clearCountingScreen();
    showStartButtons();
    unlockMenus();
    m_session->clear();
}

void StationWindow::stopRemoteMode() {
    if (m_remoteMode)
        m_remoteMode->stop();
}

void StationWindow::endPromptThreads() {
    m_prompts->endThreads();
}

void StationWindow::actionBusy(bool busy) {
    // The controls show disabled while an action runs; each keeps its own enabled state for after.
    m_actionBusy = busy;
    // Each action start records the focused widget and drops any request left over from an earlier
    // action.
    if (busy) {
        m_focusBeforeAction = QApplication::focusWidget();
        m_focusAfterAction = nullptr;
    }
    if (QWidget* c = centralWidget())
        c->setEnabled(!busy);
    menuBar()->setEnabled(!busy);
    if (!busy) {
        // A disabled control cannot take the focus: what the action asked for (or had) comes now.
        QWidget* f = m_focusAfterAction ? m_focusAfterAction.data() : m_focusBeforeAction.data();
        if (f && f->window() == this && f->isVisible() && f->isEnabled())
            f->setFocus();
    }
}

void StationWindow::focusOn(QWidget* control) {
    // While busy, the request is only stored, and a later call overwrites an earlier one.
    // actionBusy(false) applies it.
    if (m_actionBusy)
        m_focusAfterAction = control;
    else
        control->setFocus();
}

void StationWindow::showMessage(const QStringList& lines) {
    m_hooks.showMessage(lines);
}
