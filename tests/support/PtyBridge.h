#pragma once

#include "sim/Pty.h"

#include <QString>
#include <atomic>
#include <thread>

// Two pseudo-terminals joined back to back, as a null-modem cable between two serial ports: what a
// program writes on one side's device the program on the other side reads. Lets two real programs (the
// station and the lab's client) talk over the serial link they use in the field.
class PtyBridge {
public:
    PtyBridge() = default;
    ~PtyBridge();
    PtyBridge(const PtyBridge&) = delete;
    PtyBridge& operator=(const PtyBridge&) = delete;

    bool start(QString* error = nullptr);
    void stop();
    QString devicePathA() const { return m_a.slavePath(); }
    QString devicePathB() const { return m_b.slavePath(); }

private:
    void relay();

    Pty m_a;
    Pty m_b;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
};
