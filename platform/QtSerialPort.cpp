/*
 * Serial port over QSerialPort in which every use of the port runs on one worker thread: call()
 * runs a function directly when already there, otherwise queues it and blocks until the worker has
 * run it. Arriving bytes, a loss and close() all pass through arrived(), which counts arrivals and
 * wakes threads in waitArrival, so other threads wait on that counter instead of on QSerialPort. A
 * timer on the worker looks for hang-ups on an open port, marks it lost, then retries opening it
 * with the same device and settings each tick until it comes back, counting each return.
 */
#include "platform/QtSerialPort.h"

#include "platform/HostPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <poll.h>

Q_LOGGING_CATEGORY(lcSerial, "zolt.serial", QtInfoMsg)

template <class F> auto QtSerialPort::call(F&& f) -> decltype(f()) {
    if (onIoThread())
        return f();
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        handOver([&] { f(); });
    } else {
        // R must be default-constructible: result holds that value until the worker assigns the
        // real one.
        R result{};
        handOver([&] { result = f(); });
        return result;
    }
}

// c lives on this stack; the wait for c.done keeps it alive for as long as the worker holds its
// pointer. Calls from several threads queue in order and each waits for its own flag.
void QtSerialPort::handOver(const std::function<void()>& fn) {
    Call c{fn};
    {
        std::lock_guard lock(m_callMutex);
        m_calls.push_back(&c);
    }
    // One queued runCalls may drain several calls; later invocations then find the queue empty and
    // return.
    QMetaObject::invokeMethod(m_worker, "runCalls", Qt::QueuedConnection);
    std::unique_lock lock(m_callMutex);
    m_callDone.wait(lock, [&] { return c.done; });
}

void QtSerialPort::runCalls() {
    for (;;) {
        Call* c = nullptr;
        {
            std::lock_guard lock(m_callMutex);
            if (m_calls.empty())
                return;
            c = m_calls.front();
            m_calls.pop_front();
        }
        c->fn();
        {
            std::lock_guard lock(m_callMutex);
            // done is set under the mutex so a waiter that has just tested it cannot miss the
            // notify that follows.
            c->done = true;
        }
        m_callDone.notify_all();
    }
}

QtSerialPort::QtSerialPort() {
    m_thread.setObjectName("serial port");
    m_worker = new SerialPortWorker;
    m_worker->drain = [this] { runCalls(); };
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    call([this] {
        auto* port = new QSerialPort(m_worker);
        m_worker->port = port;
        QObject::connect(port, &QSerialPort::readyRead, m_worker, [this] { arrived(); });
        QObject::connect(port, &QSerialPort::errorOccurred, m_worker,
                         [this](QSerialPort::SerialPortError e) { portError(int(e)); });
        m_watch = new QTimer(m_worker);
        m_watch->setInterval(kWatchMs);
        QObject::connect(m_watch, &QTimer::timeout, m_worker, [this] { watch(); });
    });
}

QtSerialPort::~QtSerialPort() {
    // Port and timer are deleted on their own thread before it stops; m_worker is deleted only
    // after wait(), when none of its events can run.
    call([this] {
        delete m_watch;
        m_watch = nullptr;
        if (m_worker->port->isOpen())
            m_worker->port->close();
        delete m_worker->port;
        m_worker->port = nullptr;
    });
    m_open.store(false);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

bool QtSerialPort::openPort(QString* why) {
    QSerialPort* p = m_worker->port;
    if (p->isOpen())
        p->close();
    // Also used by watch() to reopen after a loss, hence the close first. Any parity letter other
    // than O or E gives no parity, any stop-bit count other than 2 gives one.
    p->setPortName(m_device);
    // Line settings go in before open(): a pseudo-terminal refuses changes once open.
    p->setBaudRate(m_settings.baudRate);
    p->setDataBits(QSerialPort::DataBits(m_settings.dataBits));
    p->setParity(m_settings.parity == 'O'   ? QSerialPort::OddParity
                 : m_settings.parity == 'E' ? QSerialPort::EvenParity
                                            : QSerialPort::NoParity);
    p->setStopBits(m_settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    p->setFlowControl(QSerialPort::NoFlowControl);
    if (!p->open(QIODevice::ReadWrite)) {
        *why = QStringLiteral("%1: %2").arg(m_device, p->errorString());
        return false;
    }
    // Modem lines do not exist on every device (pseudo-terminals): a failure here is harmless.
    p->setDataTerminalReady(true);
    p->clearError();
    return true;
}

bool QtSerialPort::open(const QString& name, const SerialSettings& settings, QString* error) {
    const QString device = hostpaths::portDevice(name);
    QString why;
    const bool ok = call([&] {
        m_device = device;
        m_settings = settings;
        // Opening clears an earlier loss; the watch timer runs only while the port is open.
        m_lost.store(false);
        const bool opened = openPort(&why);
        if (opened)
            m_watch->start();
        else
            m_watch->stop();
        return opened;
    });
    m_open.store(ok);
    if (!ok && error)
        *error = why;
    return ok;
}

bool QtSerialPort::hungUp() const {
    QSerialPort* p = m_worker->port;
    if (!p->isOpen())
        return false;
    // A zero timeout makes poll only inspect the descriptor; a hang-up, error or invalid
    // descriptor counts as hung up, a failing poll does not.
    pollfd f{int(p->handle()), POLLIN, 0};
    if (::poll(&f, 1, 0) < 0)
        return false;
    return (f.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void QtSerialPort::portError(int error) {
    QSerialPort* p = m_worker->port;
    const auto e = QSerialPort::SerialPortError(error);
    if (!p->isOpen() || e == QSerialPort::NoError || e == QSerialPort::TimeoutError ||
        e == QSerialPort::UnsupportedOperationError)
        return;
    if (hungUp()) {
        markLost(qPrintable(p->errorString()));
        return;
    }
    // Nothing wrong with the device: a read that found no bytes. Qt stops reading after a "resource"
    // error; setting the buffer size starts it again.
    qCDebug(lcSerial) << m_device << "error without a hang-up, ignored:" << p->errorString();
    p->clearError();
    p->setReadBufferSize(p->readBufferSize());
}

// Closes and clears m_open before arrived(), so waiters wake to find the port closed instead of
// waiting out their timeout.
void QtSerialPort::markLost(const char* why) {
    qCWarning(lcSerial) << m_device << "lost:" << why;
    m_worker->port->close();
    m_open.store(false);
    m_lost.store(true);
    arrived(); // wakes anyone waiting for bytes
}

// Every kWatchMs on the worker: while the port is held it only looks for a hang-up; once lost,
// each tick tries openPort once and, on success, marks it open and counts the return.
void QtSerialPort::watch() {
    if (!m_lost.load()) {
        if (hungUp())
            markLost("hung up");
        return;
    }
    QString why;
    if (!openPort(&why))
        return; // not back yet
    m_lost.store(false);
    m_open.store(true);
    m_returns.fetch_add(1);
    qCInfo(lcSerial) << m_device << "back";
}

void QtSerialPort::fireReadNotifierWithoutData() {
    call([this] {
        for (QSocketNotifier* n : m_worker->port->findChildren<QSocketNotifier*>()) {
            if (n->type() != QSocketNotifier::Read || !n->isEnabled())
                continue;
            errno = EAGAIN;
            QEvent activated(QEvent::SockAct);
            QCoreApplication::sendEvent(n, &activated);
        }
    });
}

void QtSerialPort::close() {
    call([this] {
        m_watch->stop();
        m_lost.store(false);
        if (m_worker->port->isOpen())
            m_worker->port->close();
    });
    m_open.store(false);
    arrived(); // wakes anyone waiting for bytes
}

qint64 QtSerialPort::write(const QByteArray& bytes) {
    return call([&]() -> qint64 {
        QSerialPort* p = m_worker->port;
        if (!p->isOpen())
            return -1;
        const qint64 n = p->write(bytes);
        if (n >= 0)
            p->flush(); // out now, not at the next turn of the event loop
        return p->isOpen() ? n : -1; // a write that met a hang-up lost the port
    });
}

qint64 QtSerialPort::bytesAvailable() {
    return call([&]() -> qint64 {
        QSerialPort* p = m_worker->port;
        if (!p->isOpen())
            return -1;
        // QSerialPort learns of waiting bytes only from its notifier or a wait call.
        p->waitForReadyRead(0);
        return p->bytesAvailable();
    });
}

QByteArray QtSerialPort::readAvailable(qint64 maxBytes) {
    return call([&]() -> QByteArray {
        QSerialPort* p = m_worker->port;
        if (!p->isOpen())
            return {};
        return p->read(maxBytes);
    });
}

bool QtSerialPort::waitForBytes(int timeoutMs) {
    // On the worker no other thread can deliver arrivals, so it waits inside QSerialPort.
    // Elsewhere since is read before asking for bytes, so an arrival between the check and the
    // wait ends the wait at once; -1 from a closed port returns false.
    if (onIoThread())
        return call([&] {
            return m_worker->port->bytesAvailable() > 0 || m_worker->port->waitForReadyRead(timeoutMs);
        });
    const quint64 since = arrivals();
    const qint64 n = bytesAvailable();
    if (n != 0)
        return n > 0;
    waitArrival(since, timeoutMs);
    return bytesAvailable() > 0;
}

QByteArray QtSerialPort::readLine(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // since is read before each attempt so bytes that arrive in between are not missed; a
        // timeout or a closed port returns an empty array, even with a partial line buffered.
        const quint64 since = arrivals();
        const QByteArray line = call([&]() -> QByteArray {
            QSerialPort* p = m_worker->port;
            if (!p->isOpen())
                return {};
            p->waitForReadyRead(0);
            return p->canReadLine() ? p->readLine() : QByteArray();
        });
        const qint64 left = timeoutMs - clock.elapsed();
        if (!line.isEmpty() || left <= 0 || !isOpen())
            return line;
        if (onIoThread())
            call([&] { m_worker->port->waitForReadyRead(int(left)); });
        else
            waitArrival(since, int(left));
    }
}

void QtSerialPort::setDataArrivedHandler(std::function<void()> handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void QtSerialPort::arrived() {
    std::function<void()> handler;
    {
        std::lock_guard lock(m_mutex);
        ++m_arrivals;
        handler = m_handler;
    }
    m_arrival.notify_all();
    // The handler runs only on the worker and only while open, so the wakes from markLost and
    // close() never call it; it is copied under the lock and called outside it.
    if (handler && onIoThread() && isOpen())
        handler();
}

quint64 QtSerialPort::arrivals() {
    std::lock_guard lock(m_mutex);
    return m_arrivals;
}

void QtSerialPort::waitArrival(quint64 since, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // Ends when the counter has moved past since, the port is no longer open, or the timeout
    // passes; a negative timeout counts as zero.
    m_arrival.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)),
                       [&] { return m_arrivals != since || !m_open.load(); });
}

std::unique_ptr<ISerialPort> makeSerialPort() {
    return std::make_unique<QtSerialPort>();
}
