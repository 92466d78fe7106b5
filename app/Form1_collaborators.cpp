// The window's handlers and operations whose work a collaborator does: one-line forwards, so callers
// keep the window's names.
#include "app/Form1.h"

#include "app/CountingActions.h"
#include "app/SetupFlows.h"
#include "app/StationLifecycle.h"

// ---- Counting-screen actions (app/CountingActions*.cpp) ---------------------------------------------------

void Form1::btStart_Click() {
    // Each counting-screen handler below forwards to m_actions without a check, so m_actions must
    // be set before any of them runs.
    m_actions->btStart_Click();
}

void Form1::btGoNext_Click() {
    m_actions->btGoNext_Click();
}

void Form1::btDone_Click() {
    m_actions->btDone_Click();
}

void Form1::btDump_Click() {
    m_actions->btDump_Click();
}

void Form1::btMore_Click() {
    m_actions->btMore_Click();
}

void Form1::btNext_Click() {
    m_actions->btNext_Click();
}

// Returns the action object's text unchanged; the window reads neither the card nor the display
// itself.
QString Form1::cardCountAfterStop() {
    return m_actions->cardCountAfterStop();
}

void Form1::tbIDinput_Enter() {
    m_actions->tbIDinput_Enter();
}

void Form1::idSourceCode(const QString& code) {
    m_actions->idSourceCode(code);
}

void Form1::idPacketCode(const QString& code) {
    m_actions->idPacketCode(code);
}

void Form1::idError(const QString& text) {
    m_actions->idError(text);
}

void Form1::tbFeedSpeed_MouseClick() {
    m_actions->tbFeedSpeed_MouseClick();
}

// The decrease and increase buttons forward on their own below and do not pass through this signed
// step.
void Form1::stepSpeed(int delta) {
    m_actions->stepSpeed(delta);
}

void Form1::btDecrease_Click() {
    m_actions->btDecrease_Click();
}

void Form1::btIncrease_Click() {
    m_actions->btIncrease_Click();
}

// ---- Set-up flows (app/SetupFlows.cpp) ------------------------------------------------------------------

bool Form1::signIn(const QString& prompt) {
    // The set-up flows forward to m_setup, which must likewise be set before use; return values
    // pass through unchanged.
    return m_setup->signIn(prompt);
}

bool Form1::goBackFromCropList() {
    return m_setup->goBackFromCropList();
}

void Form1::btSignInOut_Click() {
    m_setup->btSignInOut_Click();
}

// The storedProgram out-pointer is handed on as it is, so whether null is allowed is up to the
// set-up flow.
bool Form1::chooseCropAndSheet(int mode, bool* storedProgram) {
    return m_setup->chooseCropAndSheet(mode, storedProgram);
}

void Form1::startCountingThread() {
    m_setup->startCountingThread();
}

void Form1::showCountModeLabel(const QString& text) {
    m_setup->showCountModeLabel(text);
}

CountSession::RowId Form1::addEntryRow(const QStringList& cells) {
    return m_setup->addEntryRow(cells);
}

void Form1::storeRowRemainder(const QString& sourceId, const QString& remainder) {
    m_setup->storeRowRemainder(sourceId, remainder);
}

void Form1::Totalize_Click() {
    m_setup->Totalize_Click();
}

void Form1::Batch_Click() {
    m_setup->Batch_Click();
}

void Form1::batchCount() {
    m_setup->batchCount();
}

bool Form1::startCount_Batch(int packetNo) {
    return m_setup->startCount_Batch(packetNo);
}

// ---- Start-up, closing, threads and the power watch (app/StationLifecycle*.cpp) ------------------------

bool Form1::initial_Counter() {
    // Start-up, closing, thread and power-watch operations forward to m_life, which must be set
    // before any of them is called.
    return m_life->initial_Counter();
}

void Form1::setCountmode() {
    m_life->setCountmode();
}

bool Form1::initial_stups() {
    return m_life->initial_stups();
}

// The window's serial-port name maps onto the lifecycle object's ups(); whatever pointer that
// returns, null included, reaches the caller unchanged.
STups* Form1::Serialport_com2() {
    return m_life->ups();
}

void Form1::powerHandler() {
    m_life->powerHandler();
}

bool Form1::powerWatchRunning() const {
    return m_life->powerWatchRunning();
}

void Form1::startSendThread(std::function<void()> body) {
    // The body is moved on, so the function object taken by value here is not copied a second
    // time.
    m_life->startSendThread(std::move(body));
}

void Form1::backtoMainform() {
    m_life->backtoMainform();
}

void Form1::closeTFH() {
    m_life->closeTFH();
}

void Form1::closeCountingTotalizeRow() {
    m_life->closeCountingTotalizeRow();
}

void Form1::closeinitObject() {
    m_life->closeinitObject();
}

bool Form1::isClosing() const {
    return m_life->isClosing();
}
