/*
 * Turns SIGTERM and SIGINT into a call of the stored function on the thread that owns the socket
 * notifier. The handler writes the signal number as one byte into one end of a socket pair, and
 * the notifier watching the other end calls readSignal. While a pair is open, a second instance
 * installs nothing and reports that it is not installed.
 */
#include "app/SignalClose.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_fds[2] = {-1, -1}; // [0] written by the handler, [1] read on the interface thread

void onSignal(int sig) {
    // write may change errno, so it is restored for the code the signal interrupted.
    const int saved = errno;
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

void setHandler(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes slow system calls interrupted by the signal restart instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

} // namespace

SignalClose::SignalClose(std::function<void()> onSignalFn, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignalFn)) {
    if (g_fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0) {
        std::perror("signal pipe");
        return;
    }
    // The handler must never block, even if the interface thread is slow to read.
    ::fcntl(g_fds[0], F_SETFL, ::fcntl(g_fds[0], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalClose::readSignal);
    setHandler(SIGTERM, onSignal);
    setHandler(SIGINT, onSignal);
    m_installed = true;
}

SignalClose::~SignalClose() {
    if (!m_installed)
        return;
    setHandler(SIGTERM, SIG_DFL);
    setHandler(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    // Back to -1 so the check in the constructor lets a later instance open a new pair.
    g_fds[0] = g_fds[1] = -1;
}

void SignalClose::readSignal() {
    char byte = 0;
    // The byte only wakes the notifier; its value is not used.
    [[maybe_unused]] const ssize_t n = ::read(g_fds[1], &byte, 1);
    if (m_onSignal)
        m_onSignal();
}
