/*
 * Serves the card protocol on the pseudo-terminal's master from a thread of its own. run() polls
 * the master and a wake pipe, moves the CardMachine by real time unless the stepped clock is on,
 * and feeds bytes to takeBytes(), which cuts length-prefixed frames and passes whole ones to
 * handle(). handle() logs the request under m_mutex, applies the faults, gets the answer from
 * answerRequest() and queues the reply frames in m_out with their send times. sendDue() writes
 * those whose time has come; m_rx and m_out are touched by that thread alone.
 */
#include "sim/SimCard.h"

#include "devices/CardProtocol.h"
#include "sim/CardResponder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace cardprotocol;

namespace {

qint64 nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Extra frames for one request go out this far apart, so that a station that waits 50 ms before each
// read (and 50 ms after a stale reply) takes each of them on its own.
constexpr int kFirstFollowUpMs = 75;
constexpr int kFollowUpGapMs = 50;
constexpr int kTickMs = 5;           // physics step while idle
constexpr int kPartialFrameMs = 200; // a request not completed by then is thrown away

} // namespace

SimCard::SimCard(CardMachine::Config config) : m_machine(config) {}

SimCard::~SimCard() {
    stop();
}

bool SimCard::start(QString* error) {
    if (m_running.load())
        return true;
    if (!m_pty.open(error))
        return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = "cannot make a pipe";
        m_pty.close();
        return false;
    }
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];
    // Cleared before the thread starts, so a start after stop() runs again.
    m_stop.store(false);
    m_running.store(true);
    m_thread = std::thread([this] { run(); });
    return true;
}

void SimCard::stop() {
    if (!m_thread.joinable())
        return;
    m_stop.store(true);
    const char c = 'x';
    [[maybe_unused]] auto r = ::write(m_wakeWrite, &c, 1);
    m_thread.join();
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
    m_wakeRead = m_wakeWrite = -1;
    m_pty.close();
    m_running.store(false);
}

void SimCard::setFaults(const CardFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

CardFaults SimCard::faults() const {
    std::lock_guard lock(m_mutex);
    return m_faults;
}

int SimCard::received(int cmd) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_byCommand.find(cmd);
    return it == m_byCommand.end() ? 0 : it->second;
}

std::vector<SimCard::Request> SimCard::requests() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

void SimCard::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

bool SimCard::waitForFrames(int n, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_frameArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return m_frames.load() >= n; });
}

void SimCard::run() {
    qint64 last = nowMs();
    char buf[512];
    while (!m_stop.load()) {
        qint64 now = nowMs();
        int wait = kTickMs;
        // Wait no longer than until the next queued reply is due, and at most one tick.
        if (!m_out.empty())
            wait = int(std::clamp<qint64>(m_out.front().dueMs - now, 0, kTickMs));
        pollfd fds[2] = {{m_pty.masterFd(), POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        ::poll(fds, 2, wait);
        now = nowMs();
        if (!steppedClock())
            m_machine.advance(double(now - last) * m_timeScale.load());
        last = now;
        if (fds[0].revents & POLLIN) {
            for (;;) {
                const ssize_t n = ::read(m_pty.masterFd(), buf, sizeof buf);
                if (n <= 0)
                    break;
                takeBytes(buf, int(n), now);
            }
        }
        // A frame begun but not finished within 200 ms of the last progress is counted as bad and
        // dropped.
        if (!m_rx.isEmpty() && now - m_rxSinceMs > kPartialFrameMs) {
            m_badFrames.fetch_add(1);
            m_rx.clear();
        }
        sendDue(now);
    }
}

void SimCard::takeBytes(const char* data, int size, qint64 now) {
    if (m_rx.isEmpty())
        m_rxSinceMs = now;
    m_rx.append(data, size);
    while (!m_rx.isEmpty()) {
        // The first byte is the frame's whole length including itself; below 4 it cannot be a
        // frame, and all buffered bytes go.
        const int len = quint8(m_rx[0]);
        if (len < 4) {
            m_badFrames.fetch_add(1);
            m_rx.clear();
            return;
        }
        if (m_rx.size() < len)
            return;
        const QByteArray frame = m_rx.left(len);
        m_rx.remove(0, len);
        m_rxSinceMs = now;
        if (!isWholeFrame(frame)) {
            m_badFrames.fetch_add(1);
            m_rx.clear(); // lost step with the sender: start afresh
            return;
        }
        handle(frame, now);
    }
}

void SimCard::handle(const QByteArray& frame, qint64 now) {
    const int cmd = quint8(frame[2]);
    const quint8 seq = quint8(frame[1]);
    CardFaults f;
    {
        std::lock_guard lock(m_mutex);
        if (m_faults.deaf)
            return; // the request never reached the card
        m_log.push_back({cmd, seq, frame});
        ++m_byCommand[cmd];
        f = m_faults;
        // f keeps the count from before the decrement, so with pingErrors 2 the next two pings get
        // status 2 and the third gets a normal answer.
        if (cmd == CmdPing && m_faults.pingErrors > 0)
            --m_faults.pingErrors;
    }
    // The machine moves before the answer: the reply tells what happened while the station waited.
    if (const double step = m_stepPerRequestMs.load(); step > 0)
        m_machine.advance(step);

    CardAnswer a;
    if (f.errorCommands.count(cmd))
        a.status = quint8(f.errorStatus); // refused: the machine is not touched
    else if (cmd == CmdPing && f.pingErrors != 0)
        a.status = 2;
    else
        a = answerRequest(m_machine, frame);
    // Counted once the machine has taken the request: a test that waits for it sees its effect.
    {
        std::lock_guard lock(m_mutex); // a waiter between its check and its sleep still wakes
        m_frames.fetch_add(1);
    }
    m_frameArrived.notify_all();
    if (f.silent)
        return;
    if (const auto it = f.replyData.find(cmd); it != f.replyData.end())
        a.data = it->second;

    const QByteArray good = reply(seq, a.status, a.data);
    std::vector<QByteArray> frames;
    // Reply frames are queued in this order: stale replies with the previous sequence number, a
    // copy with its last byte altered, a copy whose length byte is one too big, then the good
    // reply unless corruptOnly drops it.
    for (int i = 0; i < f.staleReplies; ++i)
        frames.push_back(reply(quint8(seq - 1), 0, a.data));
    if (f.badChecksum) {
        QByteArray bad = good;
        bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x5A);
        frames.push_back(bad);
    }
    if (f.badLength) {
        QByteArray bad = good;
        bad[0] = char(bad.size() + 1);
        frames.push_back(bad);
    }
    if (!(f.corruptOnly && (f.badChecksum || f.badLength)))
        frames.push_back(good);

    // A new reply starts no sooner than 50 ms after the last queued frame, so replies to
    // back-to-back requests keep their order and spacing.
    qint64 due = m_out.empty() ? now : std::max(now, m_out.back().dueMs + kFollowUpGapMs);
    bool first = true;
    for (const QByteArray& fr : frames) {
        if (f.splitReply) {
            // A negative splitAt cuts in the middle; otherwise it is kept between 1 and size-1 so
            // both pieces hold bytes. A 7-byte frame cut in the middle gives 3 and 4.
            const int cut = f.splitAt < 0 ? int(fr.size()) / 2 : std::clamp(f.splitAt, 1, int(fr.size()) - 1);
            m_out.push_back({fr.left(cut), due});
            due += f.splitGapMs;
            m_out.push_back({fr.mid(cut), due});
        } else {
            m_out.push_back({fr, due});
        }
        // The second frame follows the first by 75 ms and later ones by 50 ms, e.g. two stale
        // replies and the good one go at now, now+75 and now+125. With split replies the gap runs
        // from the second piece.
        due += first ? kFirstFollowUpMs : kFollowUpGapMs;
        first = false;
    }
}

void SimCard::sendDue(qint64 now) {
    while (!m_out.empty() && m_out.front().dueMs <= now) {
        const QByteArray b = m_out.front().bytes;
        m_out.pop_front();
        m_pty.write(b.constData(), int(b.size()));
    }
}
