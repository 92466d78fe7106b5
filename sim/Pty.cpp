/*
 * Opens a raw pseudo-terminal pair with a non-blocking master end, and writes to the master with
 * bounded retries when the other end stops reading.
 */
#include "sim/Pty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

Pty::~Pty() {
    close();
}

bool Pty::open(QString* error) {
    // Reopening first closes the earlier pair, so its descriptors are not kept.
    close();
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        m_master = m_slave = -1;
        return false;
    }
    // Raw on both ends: no echo, no line editing, every byte 0x00-0xFF unchanged.
    tcsetattr(m_slave, TCSANOW, &raw);
    // Non-blocking master: reads drain until empty, and writes report EAGAIN instead of hanging.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
    return true;
}

void Pty::close() {
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_master = m_slave = -1;
}

bool Pty::write(const char* data, int size) {
    int done = 0;
    int stalls = 0;
    while (done < size) {
        const ssize_t n = ::write(m_master, data + done, size_t(size - done));
        if (n > 0) {
            done += int(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // Each stall waits up to 50 ms for room, so about one second without progress ends the
            // write with false.
            if (++stalls > 20)
                return false; // nobody reads the other end
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 50);
        } else {
            return false;
        }
    }
    return true;
}
