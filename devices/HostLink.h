#pragma once

#include "devices/RemoteProtocol.h"
#include "platform/SerialPort.h"

#include <QLoggingCategory>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>

Q_DECLARE_LOGGING_CATEGORY(lcHost)

// Raised by InitCom when the host's port cannot be opened; the message says why.
class RemotePortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The link to the host computer on the third port: answers the handshake, gathers and parses the
// host's frames, sends the station's frames. It holds no logic of the count.
//
// Reception runs on the port's I/O thread. What it parses is published as one guarded snapshot, so a
// reader never sees half a parameter frame; the pending command carries a number so that clearing it
// never wipes a newer one that arrived meanwhile.
class HostLink {
public:
    // A pending command and the number of the frame that set it (0: none yet).
    struct Command {
        remoteprotocol::HostCommand command = remoteprotocol::HostCommand::None;
        quint64 serial = 0;
    };

    explicit HostLink(std::unique_ptr<ISerialPort> port = makeSerialPort(), QString portName = "COM3");
    ~HostLink(); // closes the port
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;

    // Opens the port at 9600 7O1 and starts reception. Throws RemotePortError when it cannot be opened.
    bool InitCom();
    bool isOpen() const;
    // connFlag: the host confirmed the connection.
    bool Ping() const { return m_connFlag.load(); }
    // A data frame for "Data" (count str2, packet lBatch), an event frame named str1 otherwise.
    // Any thread. False, after "time out" on standard output, when the port did not take it all.
    bool sendData(const QString& str1, const QString& str2, int lBatch);
    // Drops the unfinished gathering and zeroes the plan arrays (kept at their length).
    void clearData();

    // Everything parsed so far, as one consistent copy.
    remoteprotocol::RemoteFields fields() const;
    remoteprotocol::HostCommand eCommand() const;
    Command pendingCommand() const;
    // Takes the pending command and clears it in one step.
    remoteprotocol::HostCommand takeCommand();
    // Clears the command only if it is still the one read (a newer frame stays pending).
    void clearCommand(quint64 serial);
    // Sets eCommand directly (None clears whatever is pending).
    void setCommand(remoteprotocol::HostCommand command);

    // Frames parsed and gatherings dropped, for tests and logs.
    int framesParsed() const { return m_framesParsed.load(); }
    int gatheringsDropped() const { return m_dropped.load(); }

    // Runs reception on whatever bytes are given; the port's handler calls it with what arrived.
    void readData(const QByteArray& bytes);

private:
    void onArrival();

    std::unique_ptr<ISerialPort> mySerialPort;
    QString m_portName;
    std::atomic<bool> m_connFlag{false};
    std::atomic<int> m_framesParsed{0};
    std::atomic<int> m_dropped{0};

    mutable std::mutex m_mutex; // guards everything below; never held across a port call
    remoteprotocol::Gatherer m_gatherer;
    remoteprotocol::RemoteFields m_fields;
    quint64 m_commandSerial = 0;
};
