#pragma once

#include "devices/UpsProtocol.h"
#include "platform/SerialPort.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcUps)

// The UPS monitor's link on the second serial port (115200 8N1): brings it up, asks for its status,
// reads its power reports and finally tells it to cut the power. Every wait is bounded: a line's
// '\n' within kLineWaitMs of its first byte, the status answer within kStatusWaitMs, the power-off
// answer within kPowerOffWaitMs.
//
// The bring-up runs on one thread, then only the power watch reads; the getters may be called from
// anywhere.
class UpsLink {
public:
    static constexpr int kStatusWaitMs = 2000;
    static constexpr int kPowerOffWaitMs = 3000;
    static constexpr int kPingAttempts = 5;

    // The clock (monotonic ms) and the pause the link uses; tests put a simulated clock here.
    struct Timing {
        std::function<qint64()> now;
        std::function<void(int ms)> sleep;
        static Timing real();
    };

    explicit UpsLink(std::unique_ptr<ISerialPort> port = makeSerialPort(), QString portName = "COM2",
                   Timing timing = Timing::real());
    ~UpsLink(); // releases (closes) the port
    UpsLink(const UpsLink&) = delete;
    UpsLink& operator=(const UpsLink&) = delete;

    // Opens the port; false with the port layer's reason in *error.
    bool Init_Com2(QString* error = nullptr);
    bool isOpen() const;
    void close();

    // Reads at most one line, only when bytes are waiting; true when it counts as a message.
    bool read_Com2();
    // Up to kPingAttempts pings; true as soon as one is answered with "$ping OK\r".
    bool send_Ping();
    // Writes str once; true when a reply containing "$getstatus OK" comes within kStatusWaitMs.
    bool send_getstatus(const QString& str);
    // Writes str once; true when a reply containing "$poweroff OK" comes within kPowerOffWaitMs.
    bool send_poweroff(const QString& str);

    int com2_blips() const;
    // When the last "*Backup" report arrived (monotonic ms).
    qint64 iTotal_sec() const;
    bool bRead_Com2() const { return m_lastRead.load(); }
    QByteArray readStr() const;
    QByteArray readStr_1() const;
    // Lines read so far (whatever they were), and lines thrown away unread.
    int linesRead() const { return m_linesRead.load(); }
    int linesDropped() const;

    qint64 now() const { return m_timing.now(); }
    void pause(int ms) const { m_timing.sleep(ms); }

private:
    // Moves waiting bytes into the assembler, stamped now. wait false: only when no other reader is
    // at it.
    bool pull(bool wait);
    // A reply that contains answer, read within waitMs.
    bool awaitReply(const char* answer, int waitMs);
    bool write(const char* what, const QByteArray& bytes);

    std::unique_ptr<ISerialPort> com2SerialPort;
    QString m_portName;
    Timing m_timing;

    std::mutex m_pullMutex;     // one reader of the port at a time
    mutable std::mutex m_mutex; // guards m_reports and m_rx
    upsprotocol::ReportState m_reports;
    upsprotocol::LineAssembler m_rx;
    std::atomic<bool> m_lastRead{false};
    std::atomic<int> m_linesRead{0};
};
