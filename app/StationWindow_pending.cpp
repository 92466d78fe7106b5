// Entries that hand over to another part: the remote mode (from the start screen, and its "Exit"),
// and the "Counter State" screen.
#include "app/StationWindow.h"

#include "app/RemoteMode.h"
#include "diagnostics/CounterState.h"
#include "platform/SerialPort.h"


RemoteMode& StationWindow::remoteMode() {
    if (!m_remoteMode) {
        auto port = m_hooks.hostPort ? m_hooks.hostPort : [] { return makeSerialPort(); };
        m_remoteMode = std::make_shared<RemoteMode>(*this, controls(), port,
                                                    [this](const QStringList& l) { showMessage(l); });
    }
    return *m_remoteMode;
}

void StationWindow::remote_Click() {
    remoteMode().remote_Click();
}

// "Exit" of the remote screen.
void StationWindow::btExit_Click() {
    if (m_remoteMode)
        m_remoteMode->btExit_Click();
}

// "Counter State".
void StationWindow::ID_bnCOUNTERSTATE_Click() {
    m_cs.countEnded = true;
    if (actionDialogs.counterState) {
        actionDialogs.counterState();
        return;
    }
    CounterState::openScreen(*m_cpData, *m_card, this);
}
