/*
 * Runs a simulated UPS monitor on its own thread, behind a pseudo-terminal that the station opens
 * as its serial port. start opens the terminal and a non-blocking wake pipe, then runs a loop that
 * waits at most 10 ms per pass on the terminal and the pipe. Incoming bytes are split into
 * commands at '\r', recorded for the test-side queries, and answered. Other threads act on the
 * loop through atomics, or through the mutex-guarded send buffer and unplug flag, which the loop
 * drains on every pass.
 */
#include "sim/SimUps.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

qint64 nowMs() {
    using namespace std::chrono;
    // A steady clock keeps battery time and report timing immune to wall-clock changes.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr int kTickMs = 10;
constexpr int kMaxCommandBytes = 256; // a command longer than this is noise

} // namespace

SimUps::SimUps(Config config) : m_config(config) {}

SimUps::~SimUps() {
    stop();
}

bool SimUps::start(QString* error) {
    // A second start while running opens nothing new and reports success.
    if (m_thread.joinable())
        return true;
    if (!m_pty.open(error))
        return false;
    int fds[2];
    // Non-blocking, so the draining read in run ends when the pipe is empty instead of waiting
    // there.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = "cannot make a pipe";
        m_pty.close();
        return false;
    }
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];
    // Cleared here so that a start after an earlier stop runs the loop again.
    m_stop.store(false);
    m_thread = std::thread([this] { run(); });
    return true;
}

void SimUps::stop() {
    if (!m_thread.joinable())
        return;
    // The flag is set before the wake byte, so the woken loop sees it at its next check and
    // leaves.
    m_stop.store(true);
    const char c = 'x';
    [[maybe_unused]] auto r = ::write(m_wakeWrite, &c, 1);
    m_thread.join();
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
    // With -1, a later setMains only stores the value and writes to no closed descriptor.
    m_wakeRead = m_wakeWrite = -1;
    m_pty.close();
}

void SimUps::setMains(bool on) {
    m_mains.store(on);
    const char c = 'm';
    if (m_wakeWrite >= 0)
        [[maybe_unused]] auto r = ::write(m_wakeWrite, &c, 1);
}

void SimUps::unplug() {
    std::lock_guard l(m_mutex);
    m_unplug = true;
}

void SimUps::sendLine(const QByteArray& bytes) {
    std::lock_guard l(m_mutex);
    m_toSend += bytes;
}

QList<QByteArray> SimUps::commands() const {
    std::lock_guard l(m_mutex);
    return m_commands;
}

int SimUps::received(const QByteArray& command) const {
    std::lock_guard l(m_mutex);
    return int(m_commands.count(command));
}

// The count is over all commands since start, so waiting for "Ping" 2 times after one Ping waits
// for one more; it returns true at once if enough have already arrived.
bool SimUps::waitForCommand(const QByteArray& command, int n, int timeoutMs) const {
    std::unique_lock l(m_mutex);
    return m_commandArrived.wait_for(l, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_commands.count(command) >= n; });
}

void SimUps::send(const QByteArray& bytes) {
    if (m_pty.isOpen())
        m_pty.write(bytes.constData(), int(bytes.size()));
}

void SimUps::run() {
    char buf[512];
    while (!m_stop.load()) {
        // An unplugged terminal's descriptor is -1, which poll passes over.
        pollfd fds[2] = {{m_pty.masterFd(), POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        ::poll(fds, 2, kTickMs);
        // Only the wakeup matters, so every pending byte is discarded.
        if (fds[1].revents & POLLIN)
            while (::read(m_wakeRead, buf, sizeof buf) > 0) {
            }
        // One timestamp per pass serves both command deadlines and power reports.
        const qint64 now = nowMs();
        if (m_pty.isOpen() && (fds[0].revents & POLLIN)) {
            for (;;) {
                const ssize_t n = ::read(m_pty.masterFd(), buf, sizeof buf);
                if (n <= 0)
                    break;
                take(buf, int(n), now);
            }
        }

        QByteArray out;
        bool unplug = false;
        {
            std::lock_guard l(m_mutex);
            // The swap empties the shared buffer under the lock; the write happens outside it.
            out.swap(m_toSend);
            unplug = m_unplug;
        }
        if (!out.isEmpty())
            send(out);
        if (unplug && m_pty.isOpen()) {
            m_pty.close();
            m_unplugged.store(true);
        }

        // Power reports.
        const bool mains = m_mains.load();
        // Charge starts at 100% on battery and loses one point per 6 s, down to a floor of 5.
        // After 90 s it is 100 - 15 = 85; from 570 s on it is 5.
        const int charge = [&] {
            const qint64 secs = m_onBattery ? (now - m_batterySinceMs) / 1000 : 0;
            return int(std::max<qint64>(5, 100 - secs / 6));
        }();
        // The first report is due immediately, so "*Backup 0 100%" goes out on this same pass.
        if (!mains && !m_onBattery) {
            m_onBattery = true;
            m_batterySinceMs = now;
            m_nextReportMs = now;
        } else if (mains && m_onBattery) {
            m_onBattery = false;
            if (m_config.reports)
                send(QByteArray("*Main ") + QByteArray::number((now - m_batterySinceMs) / 1000) + ' ' +
                     QByteArray::number(charge) + "%\r\n");
        }
        if (m_onBattery && m_config.reports && now >= m_nextReportMs) {
            send(QByteArray("*Backup ") + QByteArray::number((now - m_batterySinceMs) / 1000) + ' ' +
                 QByteArray::number(charge) + "%\r\n");
            // Adding the interval keeps reports on a fixed grid: with 500 ms they fall at 0, 500,
            // 1000 ms.
            m_nextReportMs += m_config.reportEveryMs;
        }
        // Nothing clears this, so once the output is off it stays off.
        if (m_outputOffAtMs >= 0 && now >= m_outputOffAtMs && !m_outputOff.load())
            m_outputOff.store(true);
    }
}

void SimUps::take(const char* data, int size, qint64 now) {
    for (int i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n')
            continue; // "poweroff time 60\r\n": the command ended at its '\r'
        if (c != '\r') {
            // Bytes past 256 are dropped, but the '\r' still ends the command.
            if (m_rx.size() < kMaxCommandBytes)
                m_rx.append(c);
            continue;
        }
        const QByteArray command = m_rx;
        m_rx.clear();
        {
            std::lock_guard l(m_mutex);
            m_commands << command;
        }
        m_commandArrived.notify_all();
        answer(command, now);
    }
}

void SimUps::answer(const QByteArray& command, qint64 now) {
    // Commands are already recorded in take, so a silent monitor still counts them.
    if (m_silent.load())
        return;
    if (command == "Ping") {
        send("$ping OK\r\n");
    } else if (command == "getstatus") {
        if (m_statusFault.load())
            send("$getstatus FAIL\r\n");
        else
            send(m_mains.load() ? "$getstatus OK mains 100%\r\n" : "$getstatus OK battery\r\n");
    } else if (command.startsWith("poweroff time ")) {
        bool ok = false;
        // Characters from 14 on follow "poweroff time ". "poweroff time 60" switches the output
        // off 60000 ms after now, and a later valid command replaces that deadline.
        const int secs = command.mid(14).trimmed().toInt(&ok);
        if (!ok || secs < 0) {
            send("$poweroff ERR\r\n");
            return;
        }
        m_outputOffAtMs = now + qint64(secs) * 1000;
        send("$poweroff OK\r\n");
    } else {
        send("$unknown command\r\n");
    }
}
