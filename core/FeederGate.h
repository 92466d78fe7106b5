#pragma once

#include <atomic>
#include <functional>
#include <mutex>

// Makes every operator stop hold. A stop and the engine's restarts of the feeder (a non-zero speed)
// pass through one lock: a restart that comes after the stop is not sent, and one that came before it
// is overridden by the stop's own command. Only the operator starts the feeder again (allow).
//
// The lock is held around one card command and never around a hand-over to the interface thread,
// so the interface thread can always take it.
class FeederGate {
public:
    // Sends a restart unless a stop holds; true when it was sent.
    bool run(const std::function<void()>& send) {
        std::lock_guard l(m_mutex);
        if (m_stopped)
            return false;
        send();
        return true;
    }
    // Stops: from here on restarts are refused. send stops the feeder on the card.
    void stop(const std::function<void()>& send) {
        std::lock_guard l(m_mutex);
        m_stopped = true;
        send();
    }
    void allow() {
        std::lock_guard l(m_mutex);
        m_stopped = false;
    }
    bool stopped() const { return m_stopped.load(); }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_stopped{false};
};
