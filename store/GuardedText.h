#pragma once

#include <QMutex>
#include <QString>

// A process-wide text that any thread may read or write; every access takes a short lock.
// Reads hand out a copy, so a caller never holds a reference into shared storage.
class GuardedText {
public:
    GuardedText() = default;
    explicit GuardedText(const QString& v) : m_value(v) {}
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    QString get() const {
        QMutexLocker l(&m_mutex);
        return m_value;
    }
    void set(const QString& v) {
        QMutexLocker l(&m_mutex);
        m_value = v;
    }
    operator QString() const { return get(); }
    GuardedText& operator=(const QString& v) {
        set(v);
        return *this;
    }
    bool operator==(const QString& other) const { return get() == other; }
    bool isEmpty() const { return get().isEmpty(); }

private:
    mutable QMutex m_mutex;
    QString m_value;
};
