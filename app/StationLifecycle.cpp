// Start-up: the window's parts, card bring-up, settings files, journal, UPS link; and the counting
// thread. Every failure is shown as a three-line warning and start-up goes on, so the window always
// opens.
#include "app/StationLifecycle.h"

#include "app/JournalRecovery.h"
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

StationLifecycle::StationLifecycle(StationScreen& screen, const ScreenControls& controls, Hooks hooks)
    : m_screen(screen), m_ui(controls), m_cs(screen.state()), m_hooks(std::move(hooks)) {}

StationLifecycle::~StationLifecycle() {
    journalrecovery::setFaultNotice({});
}

void StationLifecycle::startUp() {
    // A window being built is not closing, whatever an earlier one did.
    ui::setClosing(false);

    // 1-3. The count's rows, controls and menus, then the settings store (a barcode format file made
    // from defaults carries counter number " 1"), the prompts and dialogs.
    m_screen.buildScreen();
    SettingsStore& cp = m_screen.cpData();

    // 4-5. Flags and counters.
    m_cs.powerFlag = true;
    m_cs.iCurrentNo = 0;
    m_cs.rowCount = 0;
    m_cs.iBatchNo = 0;
    m_cs.countEnded = true;
    m_cs.bIDFlag = false;
    m_cs.bEnvelopFlag = false;
    cp.curFold = QDir::currentPath();

    // 6. Counter card.
    if (!initial_Counter()) {
        m_ui.ID_bnCOUNTERSTATE->setEnabled(false);
        startupWarning("Initinal Countercard Failed !");
    }
    m_screen.makeEngine();

    // 7-11. Settings files, in this order.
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
        QWidget* window = &m_screen.mainWindow();
        StationScreen* screen = &m_screen;
        journalrecovery::setFaultNotice([window, screen](const QString& text) {
            // Posted: the thread that met the fault (the counting thread, often) goes on at once.
            QMetaObject::invokeMethod(
                window, [screen, text] { screen->showMessage({text}); }, Qt::QueuedConnection);
        });
        results::Prompts prompts;
        prompts.notice = [this](const QString& text) { m_screen.showMessage({text}); };
        prompts.question = [this](const QString& a, const QString& b) { return m_screen.askQuestion(a, b); };
        journalrecovery::start(m_screen.session(), cp, prompts, m_hooks.journalSync);
    }

    // 12. UPS link and power watch.
    if (!initial_stups())
        startupWarning("Initial STups Failed !");

    // 13. Status item.
    m_ui.counterNoToolStripMenuItem->setText("Counter: " + cp.Counter_No);

    // 14. The rest of the shared state.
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

    // 15-16.
    setCountmode();
    m_cs.fCountMode = CountMode::Idle;
}

bool StationLifecycle::initial_Counter() {
    auto fail = [this](const QString& text) {
        startupWarning(text);
        return false;
    };

    // 1. Link and port.
    CounterCard& card = m_screen.makeCard();
    bool opened = false;
    try {
        opened = card.InitCom();
    } catch (const CardPortError& e) {
        std::printf("%s\n", e.what()); // diagnostic line for the service technician
        std::fflush(stdout);
    }
    if (!opened)
        return fail("Open serial port failure!");

    // 2. Is the card there.
    ui::sleepMs(100);
    if (!card.Ping()) {
        card.close();
        return fail("Ping test failure!");
    }

    // 3. From now on exchanges may run.
    card.releaseExchangeLock();

    // 4. Valve delay.
    if (card.SetCloseDelay(250) == 0)
        return fail("Intial Value action delay time failed !");

    // 5. Both outputs off.
    ui::sleepMs(100);
    card.SetDO(0, 0);
    ui::sleepMs(100);
    card.SetDO(1, 0);

    // 6-7. Valve closed, then open.
    if (!card.CloseValve())
        return fail("Open Valve failed!");
    ui::sleepMs(1000);
    if (!card.OpenValve())
        return fail("Open Valve failed!");

    // 8-9. The stepper follows a speed and stops again.
    ui::sleepMs(100);
    const int speed = card.SetSpeed("50");
    if (speed < 49 || speed > 51)
        return fail("Stepper Motor State Unknow !");
    if (card.SetSpeed("0") != 0)
        return fail("Turntable not stop!");

    // 10. Count zeroed. Seeds the speed test fed lie in the chamber: they must not go into the first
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
    const std::optional<IdMode> mode = m_screen.cpData().idMode;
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
        m_screen.showMessage({text});
}

void StationLifecycle::startupWarning(const QString& text) {
    m_screen.showMessage({"Warning !", text, " Please Exit Program !"});
}

void StationLifecycle::startSendThread(std::function<void()> body) {
    if (m_closing)
        return;
    if (!body)
        body = [this] { m_screen.engine().sendRoutine(); };
    m_sendThread.start("Send Thread", std::move(body));
}
