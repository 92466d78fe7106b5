#pragma once

#include "sim/CardFaults.h"
#include "sim/CardMachine.h"
#include "sim/Pty.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// A simulated counter card: a protocol server on a pseudo-terminal, on a thread of its own, driving a
// CardMachine by the monotonic clock (times timeScale), or by a stepped clock that tests choose so
// that the machine does not run ahead of a station slowed by a busy computer. The station opens
// devicePath().
class SimCard {
public:
    struct Request {
        int cmd = 0;
        int seq = 0;
        QByteArray frame;
    };

    explicit SimCard(CardMachine::Config config = {});
    ~SimCard();
    SimCard(const SimCard&) = delete;
    SimCard& operator=(const SimCard&) = delete;

    bool start(QString* error = nullptr);
    void stop();
    bool running() const { return m_running.load(); }
    QString devicePath() const { return m_pty.slavePath(); }

    CardMachine& machine() { return m_machine; }

    void setFaults(const CardFaults& faults);
    CardFaults faults() const;
    // Machine time per real time: 10 runs the machine ten times faster than the clock.
    void setTimeScale(double scale) { m_timeScale.store(scale); }

    // Stepped clock: machine time no longer follows the real clock; it moves msPerRequest with every
    // request the card takes (the station waits about that long for each reply, so its exchanges pace
    // the machine as the real one would) and by advance(). 0 returns to the real clock.
    void setSteppedClock(double msPerRequest) { m_stepPerRequestMs.store(msPerRequest); }
    bool steppedClock() const { return m_stepPerRequestMs.load() > 0; }
    // Moves machine time on, e.g. while the station sends nothing and the operator is at work.
    void advance(double ms) { m_machine.advance(ms); }

    // What the card received.
    int framesReceived() const { return m_frames.load(); }
    int badFramesReceived() const { return m_badFrames.load(); }
    int received(int cmd) const;
    std::vector<Request> requests() const;
    void clearRequests();
    // Waits (without spinning) until n whole frames have been received in all; false on timeout.
    bool waitForFrames(int n, int timeoutMs) const;

private:
    struct Outgoing {
        QByteArray bytes;
        qint64 dueMs;
    };

    void run();
    void takeBytes(const char* data, int size, qint64 nowMs);
    void handle(const QByteArray& frame, qint64 nowMs);
    void sendDue(qint64 nowMs);

    CardMachine m_machine;
    Pty m_pty;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_timeScale{1.0};
    std::atomic<double> m_stepPerRequestMs{0};
    int m_wakeRead = -1; // self-pipe that ends the thread's wait at stop()
    int m_wakeWrite = -1;

    mutable std::mutex m_mutex; // guards faults, log, counters by command
    mutable std::condition_variable m_frameArrived;
    CardFaults m_faults;
    std::vector<Request> m_log;
    std::map<int, int> m_byCommand;
    std::atomic<int> m_frames{0};
    std::atomic<int> m_badFrames{0};

    // Sim thread only.
    QByteArray m_rx;
    qint64 m_rxSinceMs = 0;
    std::deque<Outgoing> m_out;
};
