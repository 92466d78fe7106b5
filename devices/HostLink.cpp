/*
 * Links the station to a host computer over a serial port. InitCom installs the arrival handler
 * and opens the port at 9600 7O1. Each arrival drains the port into readData, which feeds the
 * gatherer under m_mutex and publishes each parsed frame as a whole new m_fields with a new
 * command serial, then writes the ACK outside the lock. The command accessors read, take or clear
 * eCommand under the same mutex, so they never see half a frame's fields. sendData writes a
 * station frame from any thread.
 */
#include "devices/HostLink.h"

#include <algorithm>
#include <cstdio>
#include <utility>

Q_LOGGING_CATEGORY(lcHost, "zolt.host", QtInfoMsg)

using namespace remoteprotocol;

HostLink::HostLink(std::unique_ptr<ISerialPort> port, QString portName)
    : mySerialPort(std::move(port)), m_portName(std::move(portName)) {}

HostLink::~HostLink() {
    if (mySerialPort) {
        // The handler captures this, so it is removed before the port is closed and the object
        // goes away.
        mySerialPort->setDataArrivedHandler({});
        mySerialPort->close();
    }
}

bool HostLink::InitCom() {
    if (!mySerialPort)
        throw RemotePortError("no serial port for the host link");
    // Installed before open, so reception is in place as soon as the port opens.
    mySerialPort->setDataArrivedHandler([this] { onArrival(); });
    QString error;
    if (!mySerialPort->open(m_portName, SerialSettings{9600, 7, 'O', 1}, &error)) {
        qCWarning(lcHost) << "cannot open" << m_portName << error;
        throw RemotePortError(QStringLiteral("Cannot open %1 (%2)").arg(m_portName, error).toStdString());
    }
    qCInfo(lcHost) << "opened" << m_portName;
    return mySerialPort->isOpen();
}

bool HostLink::isOpen() const {
    return mySerialPort && mySerialPort->isOpen();
}

void HostLink::onArrival() {
    // The I/O thread: read everything waiting, a bounded piece at a time.
    for (;;) {
        // Reads at most kMaxGather bytes per pass; the loop ends on the first empty read.
        const QByteArray bytes = mySerialPort->readAvailable(kMaxGather);
        if (bytes.isEmpty())
            return;
        readData(bytes);
    }
}

void HostLink::readData(const QByteArray& bytes) {
    qCDebug(lcHost) << "<-" << readable(bytes);
    bool ack = false;
    {
        std::lock_guard lock(m_mutex);
        const Gatherer::Result r = m_gatherer.take(bytes);
        ack = r.sendAck;
        if (r.connected)
            m_connFlag.store(true);
        if (r.dropped) {
            m_dropped.fetch_add(1);
            qCWarning(lcHost) << "dropped a gathering of more than" << kMaxGather << "characters without ETX";
        }
        if (r.refused) {
            // Longer than any plan the station takes: refused like a frame that does not parse.
            ++m_commandSerial;
            m_fields.eCommand = HostCommand::Error;
        }
        if (r.frame) {
            // Parsed into a copy: a frame that does not parse leaves m_fields and the pending
            // command as they were.
            RemoteFields next = m_fields;
            if (prepareData(*r.frame, next)) {
                // Every parsed frame replaces the pending command, also with the same text.
                ++m_commandSerial;
                m_fields = std::move(next);
                m_framesParsed.fetch_add(1);
                qCDebug(lcHost) << "frame" << readable(*r.frame) << "->" << commandText(m_fields.eCommand);
            }
        }
    }
    // The ACK goes out without the lock: writing hands over to the I/O thread.
    if (ack && mySerialPort && mySerialPort->isOpen()) {
        const QByteArray a(1, ACK);
        if (mySerialPort->write(a) != 1)
            qCWarning(lcHost) << "handshake answer not written";
    }
}

bool HostLink::sendData(const QString& str1, const QString& str2, int lBatch) {
    const QByteArray frame = stationFrame(str1, str2, lBatch);
    qCDebug(lcHost) << "->" << readable(frame);
    // -1 when there is no open port, which never equals the frame size, so that case also prints
    // "time out" and returns false.
    const qint64 n = mySerialPort && mySerialPort->isOpen() ? mySerialPort->write(frame) : -1;
    if (n != frame.size()) {
        std::printf("time out\n");
        std::fflush(stdout);
        return false;
    }
    return true;
}

void HostLink::clearData() {
    std::lock_guard lock(m_mutex);
    m_gatherer.clear();
    std::fill(m_fields.packetNo.begin(), m_fields.packetNo.end(), 0);
    std::fill(m_fields.Amount.begin(), m_fields.Amount.end(), 0);
}

RemoteFields HostLink::fields() const {
    std::lock_guard lock(m_mutex);
    return m_fields;
}

HostCommand HostLink::eCommand() const {
    std::lock_guard lock(m_mutex);
    return m_fields.eCommand;
}

HostLink::Command HostLink::pendingCommand() const {
    std::lock_guard lock(m_mutex);
    return {m_fields.eCommand, m_commandSerial};
}

HostCommand HostLink::takeCommand() {
    std::lock_guard lock(m_mutex);
    // Reads and sets None under one lock, so no frame can land between the read and the clear.
    return std::exchange(m_fields.eCommand, HostCommand::None);
}

void HostLink::clearCommand(quint64 serial) {
    std::lock_guard lock(m_mutex);
    // Example: a reader sees serial 5, frame 6 arrives, then clearCommand(5) changes nothing and
    // frame 6's command stays pending.
    if (serial == m_commandSerial)
        m_fields.eCommand = HostCommand::None;
}

void HostLink::setCommand(HostCommand command) {
    std::lock_guard lock(m_mutex);
    m_fields.eCommand = command;
}
