// The UPS link, its power watch, and the end path that follows a power loss or the window closing:
// results and inventory written first, then the save offer (it closes itself unanswered), then the
// UPS told to cut the power and the computer shut down.
#include "app/StationLifecycle.h"

#include "app/FeederControl.h"
#include "app/PlanRows.h"
#include "app/StationDialogs.h"
#include "core/ViewUpdate.h"

#include "app/JournalRecovery.h"
#include "app/SaveResults.h"
#include "core/CountState.h"
#include "core/CountSession.h"
#include "devices/CounterCard.h"
#include "devices/UpsLink.h"
#include "devices/UpsWatch.h"
#include "platform/UiCall.h"
#include "platform/widgets/Services.h"
#include "store/CountRecords.h"
#include "store/SettingsStore.h"

#include <cstdio>

namespace {

constexpr int kWatchPassMs = 100;
constexpr int kWatchStartPauseMs = 100;
constexpr int kCloseStatePauseMs = 200;
// Nobody may be at the station when the power goes: the save offer does not wait longer.
constexpr int kSaveOfferMs = 30000;

} // namespace

bool StationLifecycle::initial_stups() {
    auto fail = [this](const QString& text) {
        startupWarning(text);
        return false;
    };

    // Link and port.
    m_ups = std::make_unique<UpsLink>(m_hooks.upsPort(), "COM2");
    QString error;
    if (!m_ups->Init_Com2(&error))
        return fail(error.isEmpty() ? QStringLiteral("Open serial port COM2 failed!") : error);
    // Is the monitor there, and in order.
    if (!m_ups->send_Ping())
        return fail("Communication with STups has be not established");
    if (!m_ups->send_getstatus(upsprotocol::kGetStatus))
        return fail("STups is abnormal !");
    // The watch.
    ui::sleepMs(kWatchStartPauseMs);
    m_cs.bPowerFlag = true;
    m_powerThread.start("Power Watch", [this] { powerHandler(); });
    return true;
}

bool StationLifecycle::powerWatchRunning() const {
    return m_powerThread.running();
}

void StationLifecycle::powerHandler() {
    UpsWatch watch(*m_ups);
    while (m_cs.bPowerFlag) {
        if (watch.pass()) {
            m_cs.bPowerFlag = false;
            m_cs.powerFlag = false;
            break;
        }
        m_ups->pause(kWatchPassMs);
    }
    powerEndPath();
}

bool StationLifecycle::powerHandOver(const std::function<void()>& fn) {
    return ui::invoke([&] {
        m_powerHandOver = true;
        fn();
        m_powerHandOver = false;
    });
}

void StationLifecycle::powerEndPath() {
    const bool lost = !m_cs.powerFlag.load();
    ResultRows rows;
    QString counterNo;
    bool counting = false;
    const bool secured = powerHandOver([&] {
        counting = !m_cs.countEnded;
        // At power loss nothing may wait for the operator before the results and the inventory are
        // on disk. A closing window has written them already.
        if (lost && !m_closing) {
            m_cs._sendContinue = false;
            if (m_parts.card->isOpen())
                m_parts.feeder->stop();
            closeCountingTotalizeRow();
            m_parts.settings->writeInventory(SettingsStore::filePath("Inventory_TS.txt"));
            if (!records::writeCount(m_parts.session->rows(), results::recordMode(m_cs), m_cs.rowCount))
                results::dataFileFailedAtClose(); // logged: nobody may be there
        }
        rows = m_parts.session->rows();
        counterNo = m_parts.settings->Counter_No;
    });

    // The save offer, only with the rows in hand: a hand-over dropped while the window began
    // closing is asked for again once the closing waits for this thread.
    const bool haveRows = secured || powerHandOver([&] {
        rows = m_parts.session->rows();
        counterNo = m_parts.settings->Counter_No;
    });
    if (haveRows && !m_cs.resultsSaved && m_cs.rowCount > 0)
        offerPowerSave(rows, counterNo);

    // The inventory is on disk already (above, or by the closing window).
    // Leaving for the desktop keeps the computer on.
    if (m_cs.ExittoDesk) {
        std::puts("power watch ended; the computer stays on");
        std::fflush(stdout);
        return;
    }
    // The screen shows that the station is closing.
    if (lost) {
        m_cs._sendContinue = false;
        m_ups->pause(kCloseStatePauseMs);
        powerHandOver([&] {
            if (m_closing)
                return;
            // The count was closed above (its row finished), yet the screen still leaves it.
            if (counting && m_cs.fCountMode != CountMode::Idle)
                backtoMainform();
            m_parts.view->setClose(true);
        });
    }
    // Power off in 60 s, and the computer down now; an unanswered UPS does not stop that. The
    // journal's last lines reach the disk first.
    journalrecovery::flush();
    m_ups->send_poweroff(upsprotocol::kPowerOff);
    m_hooks.shutdown();
}

void StationLifecycle::offerPowerSave(const ResultRows& rows, const QString& counterNo) {
    FileDialogRequest request;
    request.title = QStringLiteral("Save As");
    request.startFolder = SettingsStore::Path_Data();
    request.defaultName = QStringLiteral("Zolt_1000");
    request.defaultExt = QStringLiteral("xlsx");
    request.filter = results::saveFilter();
    request.filterIndex = 1;
    request.overwritePrompt = true;
    request.timeoutMs = kSaveOfferMs;
    const FileDialogResult chosen = services::fileDialogs().saveFile(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;
    // A failed save is reported on standard output: a message would wait for an operator who may not
    // be there, and the counting data file holds the results anyway.
    results::Prompts prompts;
    prompts.notice = [](const QString& text) {
        std::printf("%s\n", qPrintable(text));
        std::fflush(stdout);
    };
    if (results::isTextSavePath(chosen.fileName))
        results::saveTextF(chosen.fileName, rows, m_cs, prompts);
    else
        results::saveExcelF(chosen.fileName, rows, m_cs, counterNo, prompts);
}
