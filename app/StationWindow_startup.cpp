// The window's own start and end: its construction (the station's life runs in StationLifecycle),
// the parts it keeps, and the focus while an action runs.
#include "app/StationWindow.h"
#include "app/CountingActions.h"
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

    if (m_hooks.askQuestion)
        actionDialogs.question = m_hooks.askQuestion;

    setWindowTitle(kTitle);
    // No control box: the operator cannot close the station from the title bar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowState(Qt::WindowMaximized);
    // What the controls need at the least scale; type and buttons follow any larger area.
    setMinimumSize(int(1024 * touch::kLeastScale) + 1, int(768 * touch::kLeastScale) + 1);

    m_life = std::make_unique<StationLifecycle>(
        *this, controls(), StationLifecycle::Hooks{m_hooks.upsPort, m_hooks.shutdown, m_hooks.journalSync});
    m_life->startUp();
    ui::setActionBusyHook([self = QPointer<StationWindow>(this)](bool busy) {
        if (self)
            self->actionBusy(busy);
    });
}

StationWindow::~StationWindow() {
    touch::setWindowScale(0);
    ui::setActionBusyHook({});
    m_life->endWithoutClosing();
}

void StationWindow::closeEvent(QCloseEvent* event) {
    m_life->closeEvent(event);
}

void StationWindow::buildScreen() {
    m_session = std::make_unique<CountSession>(m_cs);
    buildControls();
    buildMenus();
    origColor = lblSampleState->palette().color(QPalette::Window);

    m_cpData = std::make_unique<SettingsStore>();
    m_cpData->Counter_No = " 1";
    m_prompts = std::make_unique<EnginePrompts>(m_cs, *m_cpData);
    m_dialogs = std::make_unique<StationDialogs>(this, actionDialogs, singleBatch1, *m_cpData);
}

CounterCard& StationWindow::makeCard() {
    m_card = std::make_unique<CounterCard>(m_hooks.cardPort(), "COM1");
    return *m_card;
}

void StationWindow::makeEngine() {
    m_engine = std::make_unique<CountingEngine>(*m_card, *m_cpData, m_cs, *this, *m_session);
    m_engine->setDialogs(makeStationEngineDialogs());
    m_actions = std::make_unique<CountingActions>(*this, controls());
    m_setup = std::make_unique<SetupFlows>(*this, controls());
}

void StationWindow::showStartScreen() {
    listControlRemove();
    ShowFirstItems();
    enablemenuItem();
    deleteListitem();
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
    if (m_actionBusy)
        m_focusAfterAction = control;
    else
        control->setFocus();
}

void StationWindow::showMessage(const QStringList& lines) {
    m_hooks.showMessage(lines);
}
