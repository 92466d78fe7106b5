#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// Line settings applied before a port opens.
struct SerialSettings {
    qint32 baudRate = 115200;
    int dataBits = 8;
    char parity = 'N'; // 'N', 'O' or 'E'
    int stopBits = 1;
};

// A serial port as the device links see it. Any thread may call any operation;
// implementations serialise the calls onto the port's own I/O thread.
class ISerialPort {
public:
    virtual ~ISerialPort() = default;

    // Opens "COMn" (mapped through hostpaths::portDevice) or a device path. False with *error on failure.
    virtual bool open(const QString& name, const SerialSettings& settings, QString* error = nullptr) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    // Bytes written, or -1 on a port fault.
    virtual qint64 write(const QByteArray& bytes) = 0;
    // Bytes waiting now (asks the port, so bytes that arrived since the last call count); -1 on a fault.
    virtual qint64 bytesAvailable() = 0;
    // Up to maxBytes of the bytes already waiting; never waits.
    virtual QByteArray readAvailable(qint64 maxBytes = 4096) = 0;
    // Waits up to timeoutMs for bytes to be waiting, without spinning. True when some are.
    virtual bool waitForBytes(int timeoutMs) = 0;
    // One line ending in '\n' (kept), waiting up to timeoutMs for it; empty when none came.
    virtual QByteArray readLine(int timeoutMs) = 0;

    // Called on the port's I/O thread each time bytes arrive. Set it before open().
    virtual void setDataArrivedHandler(std::function<void()> handler) = 0;

    // The device went away (unplugged, hung up, a read or write error) after it was open, and the port
    // has not got it back yet. Only close() by the owner ends the watch for its return.
    virtual bool lost() const { return false; }
    // How many times the port got its device back after a loss.
    virtual int returns() const { return 0; }
};

// The real port: Qt Serial Port, owned by an I/O thread of its own.
std::unique_ptr<ISerialPort> makeSerialPort();
