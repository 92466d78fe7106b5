// The window's handlers and operations whose work a collaborator does: one-line forwards, so callers
// keep the window's names.
#include "app/Form1.h"

#include "app/CountingActions.h"

// ---- Counting-screen actions (app/CountingActions*.cpp) ---------------------------------------------------

void Form1::btStart_Click() {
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

void Form1::stepSpeed(int delta) {
    m_actions->stepSpeed(delta);
}

void Form1::btDecrease_Click() {
    m_actions->btDecrease_Click();
}

void Form1::btIncrease_Click() {
    m_actions->btIncrease_Click();
}

