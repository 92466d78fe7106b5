/*
 * Runs a function on a named std::thread and marks its end in a State flag shared with the thread.
 * That lets join() poll through ui::waitUntil(), which keeps serving hand-overs on the interface
 * thread, before the blocking join. Each start() makes a fresh State.
 */
#include "platform/Worker.h"

#include "platform/UiCall.h"

#include <pthread.h>

Worker::~Worker() {
    if (m_thread.joinable())
        join();
}

void Worker::start(const QString& name, std::function<void()> fn) {
    if (m_thread.joinable())
        join();
    m_state = std::make_shared<State>();
    auto state = m_state;
    // pthread names hold at most 15 characters plus the terminator.
    const QByteArray threadName = name.left(15).toUtf8();
    m_thread = std::thread([state, threadName, fn = std::move(fn)] {
        pthread_setname_np(pthread_self(), threadName.constData());
        fn();
        state->finished = true;
    });
}

bool Worker::join(int timeoutMs) {
    if (!m_thread.joinable())
        return true;
    // A thread cannot join itself, so that case returns false.
    if (m_thread.get_id() == std::this_thread::get_id())
        return false;
    auto state = m_state;
    if (!ui::waitUntil([&] { return state->finished.load(); }, timeoutMs, 2))
        return false;
    // A join nested inside this wait may have joined the thread already.
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

void Worker::detach() {
    if (m_thread.joinable())
        m_thread.detach();
}
