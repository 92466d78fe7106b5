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
class QTimer;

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
//
// A lost device is told from the error code Qt reports only by the descriptor itself: Qt derives that
// code from errno even when a read found nothing (a read notification that comes after the bytes were
// taken reports "ResourceError" from a stale EAGAIN), so an error counts as a loss only when the
// descriptor shows a hang-up. While open, a timer on the I/O thread also checks for a hang-up no read
// has met; once lost, the same timer reopens the same name with the same settings until it opens.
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

    bool lost() const override { return m_lost.load(); }
    int returns() const override { return m_returns.load(); }

    // How often the I/O thread checks an open port for a hang-up, and retries a lost one.
    static constexpr int kWatchMs = 250;

    // For tests: the read notifier fires as when bytes were announced but already taken (errno set to
    // EAGAIN first, as the event loop's own reads leave it).
    void fireReadNotifierWithoutData();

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
    // I/O thread: an error Qt reported; a loss only when the descriptor is hung up.
    void portError(int error);
    bool hungUp() const;
    void markLost(const char* why);
    void watch();
    bool openPort(QString* why);

    QThread m_thread;
    SerialPortWorker* m_worker = nullptr;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_lost{false};
    std::atomic<int> m_returns{0};
    // I/O thread only: what the last open() asked for, reopened after a loss.
    QString m_device;
    SerialSettings m_settings;
    QTimer* m_watch = nullptr;

    // Hand-over through a plain mutex and condition: what a call reads and writes is visibly ordered.
    std::mutex m_callMutex;
    std::condition_variable m_callDone;
    std::deque<Call*> m_calls;

    std::mutex m_mutex; // guards m_arrivals and m_handler
    std::condition_variable m_arrival;
    quint64 m_arrivals = 0;
    std::function<void()> m_handler;
};
