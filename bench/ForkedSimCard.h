#pragma once

#include "sim/SimCard.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/types.h>
#include <unistd.h>

// A simulated card on a pseudo-terminal in a child process, so its timing is not the benchmark's:
// forked before any thread exists. Returns the card's device path (empty on failure) and the child's
// pid, which the caller ends with SIGTERM.
inline QString forkSimulatedCard(pid_t* child) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    *child = ::fork();
    if (*child == 0) {
        ::close(fds[0]);
        SimCard card;
        QString error;
        if (!card.start(&error)) {
            std::fprintf(stderr, "cannot start the simulated card: %s\n", qPrintable(error));
            std::_Exit(1);
        }
        const QByteArray path = card.devicePath().toLocal8Bit() + '\n';
        [[maybe_unused]] auto w = ::write(fds[1], path.constData(), size_t(path.size()));
        ::close(fds[1]);
        for (;;)
            ::pause();
    }
    ::close(fds[1]);
    char buf[512] = {};
    const ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
    ::close(fds[0]);
    return n > 0 ? QString::fromLocal8Bit(buf).trimmed() : QString();
}
