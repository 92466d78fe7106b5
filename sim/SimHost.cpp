/*
 * Records what the station sends over a pseudo-terminal and lets tests or a script answer.
 * readLoop() on its own thread decodes bytes with a StationReader, appends whole items to m_items
 * under m_mutex and wakes m_arrived; queries and waits read the same list under the same lock.
 * send() serialises writes with a mutex of its own, so frames from a test and from the script
 * thread do not interleave. stop() wakes the reader through the self-pipe and the waiters through
 * m_arrived, then joins both threads.
 */
#include "sim/SimHost.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace remoteprotocol;

// The script's view of the host: it reads the recorded items from where it started.
class SimHost::ItemWire : public remotehost::Wire {
public:
    explicit ItemWire(SimHost& host) : m_host(host) {
        std::lock_guard lock(host.m_mutex);
        // The script sees only items that arrive after it starts, not earlier traffic.
        m_next = host.m_items.size();
    }
    bool write(const QByteArray& bytes) override { return m_host.send(bytes); }
    std::optional<Item> next(int timeoutMs) override {
        std::unique_lock lock(m_host.m_mutex);
        if (!m_host.m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                       [&] { return m_host.m_items.size() > m_next || m_host.m_stop.load(); }))
            return std::nullopt;
        // Woken by stop() with nothing new, so there is no item.
        if (m_host.m_items.size() <= m_next)
            return std::nullopt;
        return m_host.m_items[m_next++];
    }

private:
    SimHost& m_host;
    size_t m_next = 0;
};

SimHost::~SimHost() {
    stop();
}

bool SimHost::start(QString* error) {
    if (!m_pty.open(error))
        return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = "cannot make a pipe";
        return false;
    }
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];
    m_stop.store(false);
    m_reader = std::thread([this] { readLoop(); });
    return true;
}

void SimHost::stop() {
    if (!m_reader.joinable())
        return;
    m_stop.store(true);
    const char c = 0;
    [[maybe_unused]] auto r = ::write(m_wakeWrite, &c, 1);
    // Also wakes a script waiting in next(), whose wait ends once m_stop is set.
    m_arrived.notify_all();
    m_reader.join();
    if (m_script.joinable())
        m_script.join();
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
    m_wakeRead = m_wakeWrite = -1;
    m_pty.close();
}

void SimHost::readLoop() {
    StationReader reader;
    char buf[512];
    while (!m_stop.load()) {
        pollfd p[2] = {{m_pty.masterFd(), POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        // A timeout or a wake byte just returns to the loop test, which ends the loop once m_stop
        // is set.
        if (::poll(p, 2, 1000) <= 0 || (p[1].revents & POLLIN))
            continue;
        const ssize_t n = ::read(m_pty.masterFd(), buf, sizeof buf);
        if (n <= 0) {
            // The station closed its end; wait for it to come back without spinning.
            ::poll(&p[1], 1, 20);
            continue;
        }
        auto got = reader.take(QByteArray(buf, int(n)));
        if (got.empty())
            continue;
        {
            std::lock_guard lock(m_mutex);
            for (auto& i : got)
                m_items.push_back(std::move(i));
        }
        m_arrived.notify_all();
    }
}

bool SimHost::send(const QByteArray& bytes) {
    std::lock_guard lock(m_writeMutex);
    return m_pty.isOpen() && m_pty.write(bytes.constData(), int(bytes.size()));
}

std::vector<SimHost::Item> SimHost::items() const {
    std::lock_guard lock(m_mutex);
    return m_items;
}

int SimHost::acks() const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const Item& i : m_items)
        n += i.ack ? 1 : 0;
    return n;
}

QStringList SimHost::events() const {
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const Item& i : m_items)
        if (i.frame && i.frame->kind == StationFrame::Event)
            out << i.frame->text;
    return out;
}

QStringList SimHost::data() const {
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const Item& i : m_items)
        if (i.frame && i.frame->kind == StationFrame::Data)
            out << QStringLiteral("%1/%2").arg(i.frame->text).arg(i.frame->packet);
    return out;
}

bool SimHost::waitFor(const std::function<bool(const std::vector<Item>&)>& pred, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    // pred runs with m_mutex held, so it must not call items(), acks() or other members that take
    // the same lock.
    return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(m_items); });
}

bool SimHost::waitForEvent(const QString& name, int timeoutMs) const {
    return waitFor(
        [&](const std::vector<Item>& items) {
            for (const Item& i : items)
                if (i.frame && i.frame->kind == StationFrame::Event && i.frame->text == name)
                    return true;
            return false;
        },
        timeoutMs);
}

void SimHost::runScript(std::vector<remotehost::Step> steps, std::function<void(const remotehost::Record&)> onRecord) {
    // A previous script is joined first, so this call blocks until that one ends.
    if (m_script.joinable())
        m_script.join();
    m_scriptRunning.store(true);
    m_script = std::thread([this, steps = std::move(steps), onRecord = std::move(onRecord)] {
        ItemWire wire(*this);
        remotehost::Runner runner(wire, onRecord, &m_stop);
        // The outcome is stored before the running flag clears, so a caller that sees
        // scriptRunning() false reads this script's outcome.
        m_scriptOutcome.store(int(runner.run(steps)));
        m_scriptRunning.store(false);
    });
}
