#pragma once

// An in-memory serial port on a simulated clock: bytes arrive at the simulated times a test gives,
// writes are captured and may be answered, and the clock moves only when the link pauses. A link
// built on it runs its waits and timeouts in no real time, the same way on every run.

#include "platform/SerialPort.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class SimClock {
public:
    qint64 now() const {
        std::lock_guard l(m_mutex);
        return m_now;
    }
    void advance(qint64 ms) {
        std::lock_guard l(m_mutex);
        m_now += ms;
    }
    void set(qint64 ms) {
        std::lock_guard l(m_mutex);
        m_now = ms;
    }

private:
    mutable std::mutex m_mutex;
    qint64 m_now = 0;
};

class FakeSerialPort : public ISerialPort {
public:
    struct Shared {
        std::mutex mutex;
        SimClock* clock = nullptr;
        bool opens = true;
        bool open = false;
        bool fault = false; // reads report a port fault
        QByteArray waiting;
        std::multimap<qint64, QByteArray> scheduled; // bytes by the simulated time they arrive
        QList<QByteArray> written;
        // Called with each write; what it returns arrives at once.
        std::function<QByteArray(const QByteArray&)> answer;
        std::function<void()> arrived; // the link's data-arrival handler
    };

    // Moves the clock to target, delivering scheduled bytes on the way at their own times (the
    // link's arrival handler runs then, as on a port's I/O thread).
    static void runUntil(Shared& s, SimClock& clock, qint64 target) {
        for (;;) {
            std::function<void()> handler;
            {
                std::lock_guard l(s.mutex);
                if (s.scheduled.empty() || s.scheduled.begin()->first > target)
                    break;
                clock.set(std::max(clock.now(), s.scheduled.begin()->first));
                s.waiting += s.scheduled.begin()->second;
                s.scheduled.erase(s.scheduled.begin());
                if (s.open)
                    handler = s.arrived;
            }
            if (handler)
                handler();
        }
        clock.set(std::max(clock.now(), target));
    }

    explicit FakeSerialPort(std::shared_ptr<Shared> s) : m_s(std::move(s)) {}

    bool open(const QString&, const SerialSettings&, QString* error) override {
        std::lock_guard l(m_s->mutex);
        m_s->open = m_s->opens;
        if (!m_s->open && error)
            *error = QStringLiteral("fake: cannot open");
        return m_s->open;
    }
    bool isOpen() const override {
        std::lock_guard l(m_s->mutex);
        return m_s->open;
    }
    void close() override {
        std::lock_guard l(m_s->mutex);
        m_s->open = false;
    }
    qint64 write(const QByteArray& bytes) override {
        std::lock_guard l(m_s->mutex);
        if (!m_s->open || m_s->fault)
            return -1;
        m_s->written << bytes;
        if (m_s->answer)
            m_s->waiting += m_s->answer(bytes);
        return bytes.size();
    }
    qint64 bytesAvailable() override {
        std::lock_guard l(m_s->mutex);
        if (!m_s->open || m_s->fault)
            return -1;
        arrive();
        return m_s->waiting.size();
    }
    QByteArray readAvailable(qint64 maxBytes) override {
        std::lock_guard l(m_s->mutex);
        arrive();
        const QByteArray out = m_s->waiting.left(maxBytes);
        m_s->waiting.remove(0, out.size());
        return out;
    }
    bool waitForBytes(int) override { return bytesAvailable() > 0; }
    QByteArray readLine(int) override { return {}; }
    void setDataArrivedHandler(std::function<void()> handler) override {
        std::lock_guard l(m_s->mutex);
        m_s->arrived = std::move(handler);
    }

private:
    void arrive() {
        const qint64 now = m_s->clock ? m_s->clock->now() : 0;
        while (!m_s->scheduled.empty() && m_s->scheduled.begin()->first <= now) {
            m_s->waiting += m_s->scheduled.begin()->second;
            m_s->scheduled.erase(m_s->scheduled.begin());
        }
    }

    std::shared_ptr<Shared> m_s;
};
