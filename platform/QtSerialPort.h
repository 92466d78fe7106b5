#pragma once

#include "platform/SerialPort.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class QSerialPort;

// Lives on the port's I/O thread and owns the QSerialPort there (it is not thread-safe).
class SerialPortWorker : public QObject {
    Q_OBJECT
public:
    QSerialPort* port = nullptr;
    std::function<void()> drain; // runs the calls handed over; set before the thread starts

public slots:
    void runCalls() { drain(); }
};

// ISerialPort on Qt Serial Port. The port belongs to an I/O thread of its own running an event loop;
// calls from other threads are blocking queued calls into it, calls from the I/O thread itself (the
// data-arrival handler) run in place.
class QtSerialPort : public ISerialPort {
public:
    QtSerialPort();
    ~QtSerialPort() override;

    bool open(const QString& name, const SerialSettings& settings, QString* error = nullptr) override;
    bool isOpen() const override { return m_open.load(); }
    void close() override;

    qint64 write(const QByteArray& bytes) override;
    qint64 bytesAvailable() override;
    QByteArray readAvailable(qint64 maxBytes = 4096) override;
    bool waitForBytes(int timeoutMs) override;
    QByteArray readLine(int timeoutMs) override;

    void setDataArrivedHandler(std::function<void()> handler) override;

private:
    // A call handed to the I/O thread; the caller waits until done.
    struct Call {
        std::function<void()> fn;
        bool done = false;
    };

    template <class F> auto call(F&& f) -> decltype(f());
    void handOver(const std::function<void()>& fn);
    void runCalls();
    bool onIoThread() const { return QThread::currentThread() == &m_thread; }
    void arrived();
    quint64 arrivals();
    // Waits until an arrival after `since`, the port closes or timeoutMs pass.
    void waitArrival(quint64 since, int timeoutMs);

    QThread m_thread;
    SerialPortWorker* m_worker = nullptr;
    std::atomic<bool> m_open{false};

    // Hand-over through a plain mutex and condition: what a call reads and writes is visibly ordered.
    std::mutex m_callMutex;
    std::condition_variable m_callDone;
    std::deque<Call*> m_calls;

    std::mutex m_mutex; // guards m_arrivals and m_handler
    std::condition_variable m_arrival;
    quint64 m_arrivals = 0;
    std::function<void()> m_handler;
};
