// Start-up: the window's parts, card bring-up, settings files, journal, UPS link; and the counting
// thread. Every failure is shown as a three-line warning and start-up goes on, so the window always
// opens.
#include "app/StationLifecycle.h"

#include "app/FeederControl.h"
#include "app/PlanRows.h"
#include "app/StationDialogs.h"
#include "core/ViewUpdate.h"

#include "app/JournalRecovery.h"
#include "app/LabLink.h"
#include "app/SaveResults.h"
#include "core/CountMode.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "devices/CounterCard.h"
#include "devices/UpsLink.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QAction>
#include <QMainWindow>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <cstdio>
#include <utility>

StationLifecycle::StationLifecycle(StationAssembly& assembly, const StationParts& parts, Hooks hooks)
    : m_assembly(assembly), m_parts(parts), m_ui(*parts.controls), m_cs(*parts.state), m_hooks(std::move(hooks)) {}

StationLifecycle::~StationLifecycle() {
    journalrecovery::setFaultNotice({});
}

void StationLifecycle::startUp() {
    // A window being built is not closing, whatever an earlier one did.
    ui::setClosing(false);

    // The count's rows, controls and menus, then the settings store (a barcode format file made
    // from defaults carries counter number " 1"), the prompts and dialogs.
    m_assembly.buildScreen();
    SettingsStore& cp = (*m_parts.settings);

    // Flags and counters.
    m_cs.powerFlag = true;
    m_cs.iCurrentNo = 0;
    m_cs.rowCount = 0;
    m_cs.iBatchNo = 0;
    m_cs.countEnded = true;
    m_cs.bIDFlag = false;
    m_cs.bEnvelopFlag = false;
    cp.curFold = QDir::currentPath();

    // Counter card.
    if (!initial_Counter()) {
        m_ui.ID_bnCOUNTERSTATE->setEnabled(false);
        startupWarning("Initinal Countercard Failed !");
    }
    m_assembly.makeEngine();

    // Settings files, in this order.
    if (!cp.readCropFile("SeedPara_TS.txt"))
        startupWarning("Failed to Load Crop Parameter file !");
    if (!cp.readBarcodeFile())
        startupWarning("Failed to Load Barcode format file !");
    if (!cp.readCountmode())
        startupWarning("Failed to Load Counting Mode file !");
    if (!cp.readAuthorized())
        startupWarning("Failed to read authorized file !");
    if (!cp.readInventory())
        startupWarning("Failed to Load Inventory File !");

    // Rows an unclean end left in the journal go into the counting data file; this run journals anew.
    {
        QWidget* window = m_parts.window;
        ScreenLayout* layout = m_parts.layout;
        journalrecovery::setFaultNotice([window, layout](const QString& text) {
            // Posted: the thread that met the fault (the counting thread, often) goes on at once.
            QMetaObject::invokeMethod(
                window, [layout, text] { layout->showMessage({text}); }, Qt::QueuedConnection);
        });
        results::Prompts prompts;
        prompts.notice = [this](const QString& text) { m_parts.layout->showMessage({text}); };
        prompts.question = [this](const QString& a, const QString& b) { return m_parts.dialogs->askQuestion(a, b); };
        journalrecovery::start((*m_parts.session), cp, prompts, m_hooks.journalSync);
    }
    if (const auto warning = lablink::start(m_parts.window->findChild<QWidget*>("startPage")))
        m_startNotices << *warning;

    // UPS link and power watch.
    if (!initial_stups())
        startupWarning("Initial STups Failed !");

    // Status item.
    m_ui.counterNoToolStripMenuItem->setText("Counter: " + cp.Counter_No);

    // The rest of the shared state.
    m_cs.clearPlan();
    m_cs.subBatchNo = 0;
    m_cs.iCodeinput_Flag = 0;
    m_cs.iCountBatch = 0;
    m_cs.resultsSaved = true;
    m_cs.idumpFlag = false;
    m_cs.ExittoDesk = false;
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    m_cs.iBatch = 1;
    m_cs.b_substituteFlag = false;

    // The count-mode label, and no count under way.
    setCountmode();
    m_cs.fCountMode = CountMode::Idle;
}

bool StationLifecycle::initial_Counter() {
    auto fail = [this](const QString& text) {
        startupWarning(text);
        return false;
    };

    // Link and port.
    CounterCard& card = m_assembly.makeCard();
    bool opened = false;
    try {
        opened = card.InitCom();
    } catch (const CardPortError& e) {
        std::printf("%s\n", e.what()); // diagnostic line for the service technician
        std::fflush(stdout);
    }
    if (!opened)
        return fail("Open serial port failure!");

    // Is the card there.
    ui::sleepMs(100);
    if (!card.Ping()) {
        card.close();
        return fail("Ping test failure!");
    }

    // From now on exchanges may run.
    card.releaseExchangeLock();

    // Valve delay.
    if (card.SetCloseDelay(250) == 0)
        return fail("Intial Value action delay time failed !");

    // Both outputs off.
    ui::sleepMs(100);
    card.SetDO(0, 0);
    ui::sleepMs(100);
    card.SetDO(1, 0);

    // Valve closed, then open.
    if (!card.CloseValve())
        return fail("Open Valve failed!");
    ui::sleepMs(1000);
    if (!card.OpenValve())
        return fail("Open Valve failed!");

    // The stepper follows a speed and stops again.
    ui::sleepMs(100);
    const int speed = card.SetSpeed("50");
    if (speed < 49 || speed > 51)
        return fail("Stepper Motor State Unknow !");
    if (card.SetSpeed("0") != 0)
        return fail("Turntable not stop!");

    // Count zeroed. Seeds the speed test fed lie in the chamber: they must not go into the first
    // packet, so the operator is asked to empty it first.
    const int leftByCheck = card.GetCount();
    card.SetCount(0);
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    if (card.GetCount() != 0)
        return fail("Initial counter number to zero failed!");
    if (leftByCheck > 0)
        m_startNotices << (leftByCheck == 1 ? QStringLiteral("1 seed") : QStringLiteral("%1 seeds").arg(leftByCheck)) +
                              QStringLiteral(" passed the counter during the start-up check and lie in the bottom "
                                             "chamber. Empty the chamber into the waste before the first count.");
    return true;
}

void StationLifecycle::setCountmode() {
    const std::optional<IdMode> mode = m_parts.settings->idMode;
    if (!mode)
        return;
    switch (*mode) {
    case IdMode::NoCodes:
        m_ui.lblCountMode->setText("Count Mode 0:No sample code input required ");
        break;
    case IdMode::SourceCodes:
        m_ui.lblCountMode->setText("Count Mode 1:Sample code input required, no Packet code check");
        break;
    case IdMode::PacketCodes:
        m_ui.lblCountMode->setText("Count Mode 2:Sample code input and check Packet code required");
        break;
    }
}

void StationLifecycle::showStartNotices() {
    const QStringList notices = std::exchange(m_startNotices, {});
    for (const QString& text : notices)
        m_parts.layout->showMessage({text});
}

void StationLifecycle::startupWarning(const QString& text) {
    m_parts.layout->showMessage({"Warning !", text, " Please Exit Program !"});
}

void StationLifecycle::startSendThread(std::function<void()> body) {
    if (m_closing)
        return;
    if (!body)
        body = [this] { m_parts.engine->sendRoutine(); };
    m_sendThread.start("Send Thread", std::move(body));
}
