#pragma once

#include "sim/Pty.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A simulated UPS monitor on a pseudo-terminal, on a thread of its own. It answers "Ping\r" with
// "$ping OK\r\n", "getstatus\r" with "$getstatus OK ...", and "poweroff time N" with "$poweroff OK",
// after which its output goes off N seconds later. While the mains is out it reports
// "*Backup <seconds> <charge>%" every reportEveryMs, and "*Main <seconds> <charge>%" once when the
// mains comes back. The station opens devicePath().
class SimUps {
public:
    struct Config {
        int reportEveryMs = 500;
        bool reports = true; // false: power reports only through sendLine()
    };

    explicit SimUps(Config config);
    SimUps() : SimUps(Config{}) {}
    ~SimUps();
    SimUps(const SimUps&) = delete;
    SimUps& operator=(const SimUps&) = delete;

    bool start(QString* error = nullptr);
    void stop();
    QString devicePath() const { return m_pty.slavePath(); }

    // The mains: false pulls it, true restores it.
    void setMains(bool on);
    bool mains() const { return m_mains.load(); }
    // A silent monitor answers nothing (its reports go on).
    void setSilent(bool silent) { m_silent.store(silent); }
    // A monitor out of order answers the status request with "$getstatus FAIL".
    void setStatusFault(bool fault) { m_statusFault.store(fault); }
    // Pulls the monitor's cable: its terminal closes for good.
    void unplug();
    bool unplugged() const { return m_unplugged.load(); }
    // Bytes sent to the station as they are.
    void sendLine(const QByteArray& bytes);

    // Commands received, without their line ends ("Ping", "getstatus", "poweroff time 60").
    QList<QByteArray> commands() const;
    int received(const QByteArray& command) const;
    // Waits (without spinning) until command has been received n times in all; false on timeout.
    bool waitForCommand(const QByteArray& command, int n, int timeoutMs) const;
    // The output went off after a power-off command (the station's computer lost its power).
    bool outputOff() const { return m_outputOff.load(); }

private:
    void run();
    void take(const char* data, int size, qint64 nowMs);
    void answer(const QByteArray& command, qint64 nowMs);
    void send(const QByteArray& bytes);

    Config m_config;
    Pty m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_mains{true};
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_statusFault{false};
    std::atomic<bool> m_outputOff{false};
    std::atomic<bool> m_unplugged{false};
    int m_wakeRead = -1;
    int m_wakeWrite = -1;

    mutable std::mutex m_mutex; // guards the fields below
    mutable std::condition_variable m_commandArrived;
    QList<QByteArray> m_commands;
    QByteArray m_toSend;
    bool m_unplug = false;

    // Sim thread only.
    QByteArray m_rx;
    bool m_onBattery = false;
    qint64 m_batterySinceMs = 0;
    qint64 m_nextReportMs = 0;
    qint64 m_outputOffAtMs = -1;
};
