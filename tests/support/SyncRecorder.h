#pragma once

// A stand-in for the journal's disk sync: counts the syncs instead of making them, and can hold them at
// a gate so a test sees what goes on while a sync is under way.

#include "store/Journal.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class SyncRecorder {
public:
    // onRequestOnly: the journal syncs only for flush() and its close.
    journal::SyncPolicy policy(bool onRequestOnly = false) {
        journal::SyncPolicy p;
        auto s = m_state;
        p.sync = [s](int) {
            std::unique_lock l(s->mutex);
            ++s->entered;
            s->changed.notify_all();
            s->changed.wait(l, [&] { return s->open; });
            ++s->calls;
            s->changed.notify_all();
            return s->succeed;
        };
        p.onRequestOnly = onRequestOnly;
        return p;
    }

    // Syncs wait at the gate until it is opened again.
    void closeGate() {
        set([](State& s) { s.open = false; });
    }
    void openGate() {
        set([](State& s) { s.open = true; });
    }
    // Later syncs report a failure.
    void failSyncs() {
        set([](State& s) { s.succeed = false; });
    }

    // Syncs completed, and syncs begun (the one waiting at the gate too).
    int calls() const {
        return get([](const State& s) { return s.calls; });
    }
    int entered() const {
        return get([](const State& s) { return s.entered; });
    }

    // Waits until n syncs have begun; false if that never happens (a generous bound against a hang,
    // not a measure of time).
    bool waitEntered(int n) {
        std::unique_lock l(m_state->mutex);
        return m_state->changed.wait_for(l, std::chrono::minutes(1), [&] { return m_state->entered >= n; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = true;
        bool succeed = true;
        int calls = 0;
        int entered = 0;
    };
    template <typename F> void set(F f) {
        std::lock_guard l(m_state->mutex);
        f(*m_state);
        m_state->changed.notify_all();
    }
    template <typename F> int get(F f) const {
        std::lock_guard l(m_state->mutex);
        return f(*m_state);
    }
    // Shared with the policy's function, which the journal may keep longer than the recorder lives.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
