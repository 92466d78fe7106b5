#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// A named background thread. join() on the interface thread keeps serving hand-overs,
// so a worker blocked in ui::invoke() always gets to finish.
class Worker {
public:
    Worker() = default;
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void start(const QString& name, std::function<void()> fn);
    bool running() const { return m_state && !m_state->finished; }
    bool started() const { return m_thread.joinable(); }
    // Waits for the end; timeoutMs < 0 waits for ever. True when the thread has ended.
    bool join(int timeoutMs = -1);
    // Lets the thread run on by itself (its end is no longer waited for).
    void detach();

private:
    struct State {
        std::atomic<bool> finished{false};
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
