// Start-screen and menu entries whose screens are not part of the station yet (prepared files,
// remote mode, the sampled-data viewer). Each does nothing until its flow is added.
#include "app/Form1.h"

#include "app/RemoteMode.h"
#include "platform/SerialPort.h"

void Form1::btnLoadfile_Click() {}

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
void Form1::viewSampledData_Click() {}
