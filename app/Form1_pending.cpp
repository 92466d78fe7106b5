// The remote mode's entry from the start screen, and its "Exit".
#include "app/Form1.h"

#include "app/RemoteMode.h"
#include "platform/SerialPort.h"


RemoteMode& Form1::remoteMode() {
    if (!m_remoteMode) {
        auto port = m_hooks.hostPort ? m_hooks.hostPort : [] { return makeSerialPort(); };
        m_remoteMode = std::make_shared<RemoteMode>(*this, port, [this](const QStringList& l) { showMessage(l); });
    }
    return *m_remoteMode;
}

void Form1::remote_Click() {
    remoteMode().remote_Click();
}

// "Exit" of the remote screen.
void Form1::btExit_Click() {
    if (m_remoteMode)
        m_remoteMode->btExit_Click();
}

