// The window's handlers and operations whose work a collaborator does: one-line forwards, so callers
// keep the window's names.
#include "app/StationWindow.h"

#include "app/CountingActions.h"
#include "app/SetupFlows.h"
#include "app/StationLifecycle.h"

// ---- Counting-screen actions (app/CountingActions*.cpp) ---------------------------------------------------

void StationWindow::btStart_Click() {
    // Each handler below forwards to the counting-screen actions object, which the start-up makes
    // only once the card, engine and settings exist; calling one before then goes through an empty
    // pointer.
    m_actions->btStart_Click();
}

void StationWindow::btGoNext_Click() {
    m_actions->btGoNext_Click();
}

void StationWindow::btDone_Click() {
    m_actions->btDone_Click();
}

void StationWindow::btDump_Click() {
    m_actions->btDump_Click();
}

void StationWindow::btMore_Click() {
    m_actions->btMore_Click();
}

void StationWindow::btNext_Click() {
    m_actions->btNext_Click();
}

// Returns the actions object's text for the card's count after a stop, unchanged.
QString StationWindow::cardCountAfterStop() {
    return m_actions->cardCountAfterStop();
}

void StationWindow::tbIDinput_Enter() {
    m_actions->tbIDinput_Enter();
}

void StationWindow::idSourceCode(const QString& code) {
    m_actions->idSourceCode(code);
}

void StationWindow::idPacketCode(const QString& code) {
    m_actions->idPacketCode(code);
}

void StationWindow::idError(const QString& text) {
    m_actions->idError(text);
}

void StationWindow::tbFeedSpeed_MouseClick() {
    m_actions->tbFeedSpeed_MouseClick();
}

// The delta passes through as given; there is no range check at this level.
void StationWindow::stepSpeed(int delta) {
    m_actions->stepSpeed(delta);
}

void StationWindow::btDecrease_Click() {
    m_actions->btDecrease_Click();
}

void StationWindow::btIncrease_Click() {
    m_actions->btIncrease_Click();
}

// ---- Set-up flows (app/SetupFlows.cpp) ------------------------------------------------------------------

bool StationWindow::signIn(const QString& prompt) {
    // Each result comes straight from SetupFlows, and the window acts on none of them before
    // returning it.
    return m_setup->signIn(prompt);
}

bool StationWindow::goBackFromCropList() {
    return m_setup->goBackFromCropList();
}

void StationWindow::btSignInOut_Click() {
    m_setup->btSignInOut_Click();
}

// ranStoredProgram is handed on as the same pointer, so SetupFlows writes the caller's flag
// directly.
bool StationWindow::chooseCropAndSheet(int mode, bool* ranStoredProgram) {
    return m_setup->chooseCropAndSheet(mode, ranStoredProgram);
}

void StationWindow::startCountingThread() {
    m_setup->startCountingThread();
}

void StationWindow::showCountModeLabel(const QString& text) {
    m_setup->showCountModeLabel(text);
}

// The row id returned is the one SetupFlows reports for the new row; the window keeps no copy of
// it.
CountSession::RowId StationWindow::addEntryRow(const QStringList& cells) {
    return m_setup->addEntryRow(cells);
}

void StationWindow::storeRowRemainder(const QString& sourceId, const QString& remainder) {
    m_setup->storeRowRemainder(sourceId, remainder);
}

void StationWindow::Totalize_Click() {
    m_setup->Totalize_Click();
}

void StationWindow::Batch_Click() {
    m_setup->Batch_Click();
}

void StationWindow::batchCount() {
    m_setup->batchCount();
}

bool StationWindow::startCount_Batch(int packetNo) {
    return m_setup->startCount_Batch(packetNo);
}

// ---- Start-up, closing, threads and the power watch (app/StationLifecycle*.cpp) ------------------------

bool StationWindow::initial_Counter() {
    return m_life->initial_Counter();
}

void StationWindow::setCountmode() {
    m_life->setCountmode();
}

bool StationWindow::initial_stups() {
    return m_life->initial_stups();
}

// Named upsLink here but answered by the lifecycle's ups(); the window neither owns nor checks the
// pointer it hands back.
UpsLink* StationWindow::upsLink() {
    return m_life->ups();
}

void StationWindow::powerHandler() {
    m_life->powerHandler();
}

bool StationWindow::powerWatchRunning() const {
    return m_life->powerWatchRunning();
}

// The body is moved into the lifecycle, so the caller's function object is left moved-from and the
// window keeps nothing of it.
void StationWindow::startSendThread(std::function<void()> body) {
    m_life->startSendThread(std::move(body));
}

void StationWindow::backtoMainform() {
    m_life->backtoMainform();
}

void StationWindow::closeTFH() {
    m_life->closeTFH();
}

void StationWindow::closeCountingTotalizeRow() {
    m_life->closeCountingTotalizeRow();
}

void StationWindow::closeinitObject() {
    m_life->closeinitObject();
}

// Const here because m_life is only read through; the lifecycle alone holds the closing state.
bool StationWindow::isClosing() const {
    return m_life->isClosing();
}
