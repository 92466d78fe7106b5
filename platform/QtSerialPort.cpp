#include "platform/QtSerialPort.h"

#include "platform/HostPaths.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <chrono>

template <class F> auto QtSerialPort::call(F&& f) -> decltype(f()) {
    if (onIoThread())
        return f();
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        handOver([&] { f(); });
    } else {
        R result{};
        handOver([&] { result = f(); });
        return result;
    }
}

void QtSerialPort::handOver(const std::function<void()>& fn) {
    Call c{fn};
    {
        std::lock_guard lock(m_callMutex);
        m_calls.push_back(&c);
    }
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
                         [this, port](QSerialPort::SerialPortError e) {
                             // A vanished device cannot come back on this handle: close it so nobody waits on
                             // it.
                             if (e == QSerialPort::ResourceError && port->isOpen()) {
                                 port->close();
                                 m_open.store(false);
                                 arrived();
                             }
                         });
    });
}

QtSerialPort::~QtSerialPort() {
    call([this] {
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

bool QtSerialPort::open(const QString& name, const SerialSettings& settings, QString* error) {
    const QString device = hostpaths::portDevice(name);
    QString why;
    const bool ok = call([&] {
        QSerialPort* p = m_worker->port;
        if (p->isOpen())
            p->close();
        p->setPortName(device);
        // Line settings go in before open(): a pseudo-terminal refuses changes once open.
        p->setBaudRate(settings.baudRate);
        p->setDataBits(QSerialPort::DataBits(settings.dataBits));
        p->setParity(settings.parity == 'O'   ? QSerialPort::OddParity
                     : settings.parity == 'E' ? QSerialPort::EvenParity
                                              : QSerialPort::NoParity);
        p->setStopBits(settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
        p->setFlowControl(QSerialPort::NoFlowControl);
        if (!p->open(QIODevice::ReadWrite)) {
            why = QStringLiteral("%1: %2").arg(device, p->errorString());
            return false;
        }
        // Modem lines do not exist on every device (pseudo-terminals): a failure here is harmless.
        p->setDataTerminalReady(true);
        p->clearError();
        return true;
    });
    m_open.store(ok);
    if (!ok && error)
        *error = why;
    return ok;
}

void QtSerialPort::close() {
    call([this] {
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
        return n;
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
    if (handler && onIoThread() && isOpen())
        handler();
}

quint64 QtSerialPort::arrivals() {
    std::lock_guard lock(m_mutex);
    return m_arrivals;
}

void QtSerialPort::waitArrival(quint64 since, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    m_arrival.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)),
                       [&] { return m_arrivals != since || !m_open.load(); });
}

std::unique_ptr<ISerialPort> makeSerialPort() {
    return std::make_unique<QtSerialPort>();
}
