// Return to the start screen, and closing: feeder stopped, inventory and counting data written,
// threads ended, ports closed.
#include "app/StationLifecycle.h"

#include "app/FeederControl.h"
#include "app/PlanRows.h"
#include "app/StationDialogs.h"
#include "core/ViewUpdate.h"

#include "app/JournalRecovery.h"
#include "app/LabLink.h"
#include "app/SaveResults.h"
#include "core/CountState.h"
#include "core/CountSession.h"
#include "devices/CounterCard.h"
#include "devices/UpsLink.h"
#include "platform/UiCall.h"
#include "platform/widgets/WorkerPrompt.h"
#include "store/CountRecords.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMainWindow>
#include <QTimer>

void StationLifecycle::backtoMainform() {
    m_cs.countEnded = true;
    m_assembly.showStartScreen();
    SettingsStore& cp = (*m_parts.settings);
    cp.Location = "";
    cp.Remark = "";
    cp.NoperPacket = "";
    cp.PacketNo = "";
    setCountmode();
    m_cs.rowCount = 0;
    m_cs.iCurrentNo = 0;
    m_cs.iBatchNo = 0;
    m_cs.subBatchNo = 0;
    // The counting thread ends by itself; the next set-up or the closing waits for it.
    m_cs._sendContinue = false;
    ui::sleepMs(1000);
    m_cs.fCountMode = CountMode::Idle;
}

void StationLifecycle::closeEvent(QCloseEvent* event) {
    QWidget* window = m_parts.window;
    if (m_threadsStopped) {
        event->accept();
        return;
    }
    if (m_closing) { // already on its way (a second signal, say)
        event->ignore();
        return;
    }
    // The power watch's hand-over runs beneath this call, and the closing would wait for that very
    // thread: close once it has returned.
    if (m_powerHandOver) {
        event->ignore();
        QTimer::singleShot(20, window, &QWidget::close);
        return;
    }
    // Closing from inside an action's wait (a stop signal while a button waits for the card) would
    // run the whole closing nested in it: close once the action is over, or after 5 s of waiting for
    // it (an action waiting for a notice nobody answers).
    if (ui::actionRunning() && !QApplication::activeModalWidget() && m_closeDeferrals++ < 100) {
        event->ignore();
        QTimer::singleShot(50, window, &QWidget::close);
        return;
    }
    // A modal window runs its own loop beneath this call, and whoever waits for it (the engine,
    // perhaps) could not end while we wait for them. Take it down and close once its loop returned.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dlg = qobject_cast<QDialog*>(modal))
            dlg->done(QDialog::Rejected);
        else
            modal->hide();
        event->ignore();
        QTimer::singleShot(0, window, &QWidget::close);
        return;
    }
    m_closing = true;

    // Feeder stopped, and a totalize source still counting closed with the card's count.
    if (m_parts.card->isOpen())
        m_parts.feeder->stop();
    closeCountingTotalizeRow();
    // Inventory.
    m_parts.settings->writeInventory(SettingsStore::filePath("Inventory_TS.txt"));
    // Counting data file.
    // During a dump the rows still have the layout of the mode the dump returns to.
    const CountMode mode =
        m_cs.fCountMode == CountMode::Dumping ? m_cs.oldfCountMode.load() : m_cs.fCountMode.load();
    // Nobody may be there to answer a notice, except an operator who left for the desktop.
    const ResultRows rows = m_parts.session->rows();
    if (!records::writeCount(rows, toChar(mode), m_cs.rowCount)) {
        results::dataFileFailedAtClose(m_cs.ExittoDesk
                                           ? [this](const QString& t) { m_parts.layout->showMessage({t}); }
                                           : std::function<void(const QString&)>());
        // An operator who leaves for the desktop can still take the rows to another folder.
        if (m_cs.ExittoDesk && !m_cs.resultsSaved && m_cs.rowCount > 0 &&
            m_parts.dialogs->askQuestion("Data Has not been saved !", "Do you want to save ?")) {
            results::Prompts prompts;
            prompts.notice = [this](const QString& text) { m_parts.layout->showMessage({text}); };
            prompts.question = [this](const QString& a, const QString& b) { return m_parts.dialogs->askQuestion(a, b); };
            results::saveEfile(rows, m_cs, (*m_parts.settings), prompts);
        }
    }
    // Threads and ports.
    closeTFH();
    event->accept();
}

void StationLifecycle::closeCountingTotalizeRow() {
    CounterCard& card = (*m_parts.card);
    // A lost card port still closes the row, with the last count shown.
    if (m_cs.fCountMode != CountMode::Totalize || m_cs.countEnded ||
        m_parts.session->entryRow() == CountSession::kNoRow || (!card.isOpen() && !card.linkLost()))
        return;
    m_cs.countEnded = true;
    const QString counted = m_parts.feeder->countAfterStop();
    m_parts.rows->finishTotalizeRow(counted);
}

void StationLifecycle::closeTFH() {
    closeinitObject();
}

void StationLifecycle::closeinitObject() {
    m_cs._sendContinue = false;
    ui::sleepMs(100);
    // The engine's own windows go first: the threads waiting for them must be able to end.
    WorkerPrompt::closeAll();
    // From here on, screen changes that the threads still ask for are dropped, so nothing they
    // request (a prompt, a question) can hold the closing up.
    ui::setClosing(true);
    stopThreads();
    // The journal's last lines are on the disk before the program ends.
    journalrecovery::flush();
    lablink::stop();
    // Whatever the engine sent before it ended, the feeder is left stopped.
    CounterCard& card = (*m_parts.card);
    if (card.isOpen())
        card.SetSpeed("0");
    card.close(); // a lost port stops looking for its device too
    if (m_ups)
        m_ups->close();
}

void StationLifecycle::stopThreads() {
    if (m_threadsStopped)
        return;
    m_cs._sendContinue = false;
    m_assembly.stopRemoteMode();
    m_sendThread.join();
    m_assembly.endPromptThreads();
    m_cs.bPowerFlag = false;
    ui::sleepMs(100);
    // The watch's end path may still offer to save: its hand-overs must run, and the threads that
    // could otherwise hold the closing up with theirs have ended above.
    const bool wasClosing = ui::closing();
    ui::setClosing(false);
    m_powerThread.join();
    ui::setClosing(wasClosing);
    m_threadsStopped = true;
}

void StationLifecycle::endWithoutClosing() {
    if (m_threadsStopped)
        return;
    m_cs._sendContinue = false;
    WorkerPrompt::closeAll();
    ui::setClosing(true);
    stopThreads();
    ui::setClosing(false);
}

void StationLifecycle::exitToDesktop() {
    const std::optional<QString> code = m_parts.dialogs->askCode();
    if (!code)
        return;
    if (*code == SettingsStore::authoAdmin.get()) {
        m_cs.ExittoDesk = true;
        m_parts.window->close();
    } else {
        m_cs.ExittoDesk = false;
        m_parts.layout->showMessage({"Wrong password, try again !"});
    }
}
