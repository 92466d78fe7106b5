/*
 * Runs a thread that copies bytes between the master ends of two pseudo-terminals, so each side's
 * device reads what the other side writes. start opens both terminals and a wake pipe before the
 * thread begins. stop raises the stop flag, writes one byte into the pipe so the blocked poll
 * returns, joins, and then closes the pipe and both terminals. start calls stop first, so starting
 * again tears down any earlier relay.
 */
#include "PtyBridge.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PtyBridge::~PtyBridge() {
    stop();
}

bool PtyBridge::start(QString* error) {
    stop();
    if (!m_a.open(error) || !m_b.open(error))
        return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_wakeRead = fds[0];
    m_wakeWrite = fds[1];
    m_stop = false;
    m_thread = std::thread([this] { relay(); });
    return true;
}

void PtyBridge::stop() {
    if (m_thread.joinable()) {
        m_stop = true;
        const char c = 0;
        // The byte only wakes poll; its value is never read.
        [[maybe_unused]] auto r = ::write(m_wakeWrite, &c, 1);
        m_thread.join();
    }
    if (m_wakeRead >= 0) {
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
        m_wakeRead = m_wakeWrite = -1;
    }
    m_a.close();
    m_b.close();
}

void PtyBridge::relay() {
    char buf[1024];
    while (!m_stop) {
        pollfd p[3] = {{m_a.masterFd(), POLLIN, 0}, {m_b.masterFd(), POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        // A timeout of -1 waits without limit; an interrupted or failed poll just loops and checks
        // m_stop again.
        if (::poll(p, 3, -1) <= 0)
            continue;
        // The wake pipe is checked before the data sides, so a stop ends the relay even while
        // bytes are still pending.
        if (p[2].revents & POLLIN)
            break;
        for (int side = 0; side < 2; ++side) {
            if (!(p[side].revents & POLLIN)) {
                // Each side's own end stays open, so this is a fault: the cable is cut rather than spun on.
                if (p[side].revents & (POLLHUP | POLLERR | POLLNVAL))
                    return;
                continue;
            }
            Pty& from = side == 0 ? m_a : m_b;
            Pty& to = side == 0 ? m_b : m_a;
            // One read of up to 1024 bytes per ready side per pass; anything more stays for the
            // next poll.
            const ssize_t n = ::read(from.masterFd(), buf, sizeof buf);
            if (n > 0)
                to.write(buf, int(n));
        }
    }
}
