// Start-up of the main window: controls, settings store, card bring-up, settings files, UPS link.
// Every failure is shown as a three-line warning and start-up goes on, so the window always opens.
#include "app/Form1.h"
#include "app/CountingActions.h"
#include "app/SetupFlows.h"
#include "app/JournalRecovery.h"
#include "app/EngineDialogs.h"
#include "app/EnginePrompts.h"

#include "core/CountingEngine.h"
#include "devices/CounterCard.h"
#include "devices/STups.h"
#include "dialogs/Messageframe.h"
#include "dialogs/authoDialog.h"
#include "platform/UiCall.h"
#include "platform/widgets/Services.h"
#include "store/cropData.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <cstdio>

Form1::Form1(Hooks hooks, QWidget* parent) : QMainWindow(parent), m_hooks(std::move(hooks)) {
    if (!m_hooks.showMessage)
        m_hooks.showMessage = [](const QStringList& lines) { Messageframe::showModal(lines); };
    if (!m_hooks.cardPort)
        m_hooks.cardPort = [] { return makeSerialPort(); };
    if (!m_hooks.upsPort)
        m_hooks.upsPort = [] { return makeSerialPort(); };
    if (!m_hooks.shutdown)
        m_hooks.shutdown = [] { return services::shutdown().powerOff(); };
    if (!m_hooks.askCode)
        m_hooks.askCode = [this]() -> std::optional<QString> {
            authoDialog dlg(this);
            if (dlg.ShowDialog() != DialogResult::OK)
                return std::nullopt;
            return dlg.authoCode;
        };
    // A window being built is not closing, whatever an earlier one did.
    ui::setClosing(false);

    setWindowTitle(kTitle);
    // No control box: the operator cannot close the station from the title bar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowState(Qt::WindowMaximized);
    setMinimumSize(800, 600);

    startUp();
    ui::setActionBusyHook([self = QPointer<Form1>(this)](bool busy) {
        if (self)
            self->actionBusy(busy);
    });
}

void Form1::actionBusy(bool busy) {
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

void Form1::focusOn(QWidget* control) {
    if (m_actionBusy)
        m_focusAfterAction = control;
    else
        control->setFocus();
}

void Form1::startUp() {
    // 1-2. The count's rows, then controls and menus (the keypad and keyboard come with the store).
    m_session = std::make_unique<CountSession>(m_cs);
    buildControls();
    buildMenus();

    // 3. Settings store; a barcode format file made from defaults carries counter number " 1".
    m_cpData = std::make_unique<cropData>();
    m_cpData->Counter_No = " 1";
    m_prompts = std::make_unique<EnginePrompts>(m_cs, *m_cpData);
    m_dialogs = std::make_unique<StationDialogs>(this, actionDialogs, singleBatch1, *m_cpData);

    // 4-5. Flags and counters.
    m_cs.powerFlag = true;
    m_cs.iCurrentNo = 0;
    m_cs.iTotal = 0;
    m_cs.iBatchNo = 0;
    m_cs.iDone = true;
    m_cs.bIDFlag = false;
    m_cs.bEnvelopFlag = false;
    origColor = lblSampleState->palette().color(QPalette::Window);
    m_cpData->curFold = QDir::currentPath();

    // 6. Counter card.
    if (!initial_Counter()) {
        ID_bnCOUNTERSTATE->setEnabled(false);
        startupWarning("Initinal Countercard Failed !");
    }
    m_engine = std::make_unique<CountingEngine>(*m_card, *m_cpData, m_cs, *this, *m_session);
    m_engine->setDialogs(makeStationEngineDialogs());
    m_actions = std::make_unique<CountingActions>(*this, controls());
    m_setup = std::make_unique<SetupFlows>(*this, controls());

    // 7-11. Settings files, in this order.
    if (!m_cpData->readCropFile("SeedPara_TS.txt"))
        startupWarning("Failed to Load Crop Parameter file !");
    if (!m_cpData->readBarcodeFile())
        startupWarning("Failed to Load Barcode format file !");
    if (!m_cpData->readCountmode())
        startupWarning("Failed to Load Counting Mode file !");
    if (!m_cpData->readAuthorized())
        startupWarning("Failed to read authorized file !");
    if (!m_cpData->readInventory())
        startupWarning("Failed to Load Inventory File !");

    // Rows an unclean end left in the journal go into the counting data file; this run journals anew.
    {
        results::Prompts prompts;
        prompts.notice = [this](const QString& text) { showMessage({text}); };
        prompts.question = [this](const QString& a, const QString& b) { return askQuestion(a, b); };
        journalrecovery::start(*m_session, *m_cpData, prompts, m_hooks.journalSync);
    }

    // 12. UPS link and power watch.
    if (!initial_stups())
        startupWarning("Initial STups Failed !");

    // 13. Status item.
    counterNoToolStripMenuItem->setText("Counter: " + m_cpData->Counter_No);

    // 14. The rest of the shared state.
    m_cs.clearPlan();
    m_cs.subBatchNo = 0;
    m_cs.iCodeinput_Flag = 0;
    m_cs.iCountBatch = 0;
    m_cs.iFile_Save = true;
    m_cs.idumpFlag = false;
    m_cs.ExittoDesk = false;
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    m_cs.iBatch = 1;
    m_cs.b_substituteFlag = false;

    // 15-16.
    setCountmode();
    m_cs.fCountMode = CountMode::Idle;
}

bool Form1::initial_Counter() {
    auto fail = [this](const QString& text) {
        startupWarning(text);
        return false;
    };

    // 1. Link and port.
    m_card = std::make_unique<CounterCard>(m_hooks.cardPort(), "COM1");
    bool opened = false;
    try {
        opened = m_card->InitCom();
    } catch (const CardPortError& e) {
        std::printf("%s\n", e.what()); // diagnostic line for the service technician
        std::fflush(stdout);
    }
    if (!opened)
        return fail("Open serial port failure!");

    // 2. Is the card there.
    ui::sleepMs(100);
    if (!m_card->Ping()) {
        m_card->close();
        return fail("Ping test failure!");
    }

    // 3. From now on exchanges may run.
    m_card->releaseExchangeLock();

    // 4. Valve delay.
    if (m_card->SetCloseDelay(250) == 0)
        return fail("Intial Value action delay time failed !");

    // 5. Both outputs off.
    ui::sleepMs(100);
    m_card->SetDO(0, 0);
    ui::sleepMs(100);
    m_card->SetDO(1, 0);

    // 6-7. Valve closed, then open.
    if (!m_card->CloseValve())
        return fail("Open Valve failed!");
    ui::sleepMs(1000);
    if (!m_card->OpenValve())
        return fail("Open Valve failed!");

    // 8-9. The stepper follows a speed and stops again.
    ui::sleepMs(100);
    const int speed = m_card->SetSpeed("50");
    if (speed < 49 || speed > 51)
        return fail("Stepper Motor State Unknow !");
    if (m_card->SetSpeed("0") != 0)
        return fail("Turntable not stop!");

    // 10. Count zeroed.
    m_card->SetCount(0);
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    if (m_card->GetCount() != 0)
        return fail("Initial counter number to zero failed!");
    return true;
}

void Form1::setCountmode() {
    const QChar mode = m_cpData->cMode;
    if (mode == '0')
        lblCountMode->setText("Count Mode 0:No sample code input required ");
    else if (mode == '1')
        lblCountMode->setText("Count Mode 1:Sample code input required, no Packet code check");
    else if (mode == '2')
        lblCountMode->setText("Count Mode 2:Sample code input and check Packet code required");
}

void Form1::showMessage(const QStringList& lines) {
    m_hooks.showMessage(lines);
}

void Form1::startupWarning(const QString& text) {
    showMessage({"Warning !", text, " Please Exit Program !"});
}

void Form1::startSendThread(std::function<void()> body) {
    if (m_closing)
        return;
    if (!body)
        body = [this] { m_engine->sendRoutine(); };
    m_sendThread.start("Send Thread", std::move(body));
}
