#include "devices/UpsLink.h"

#include "platform/UiCall.h"

#include <algorithm>
#include <chrono>

// Lines and commands are traced at debug level: QT_LOGGING_RULES="zolt.ups.debug=true".
Q_LOGGING_CATEGORY(lcUps, "zolt.ups", QtInfoMsg)

using namespace upsprotocol;

namespace {

constexpr int kPingFirstPauseMs = 100;
constexpr int kReplyPauseMs = 50; // after a command, and between reads while an answer is awaited
constexpr int kPingGapMs = 100;
constexpr int kLinePollMs = 5; // while a line's '\n' is awaited

} // namespace

UpsLink::Timing UpsLink::Timing::real() {
    Timing t;
    t.now = [] {
        using namespace std::chrono;
        return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
    // On the interface thread (the bring-up) hand-overs keep running while the link pauses.
    t.sleep = [](int ms) { ui::sleepMs(ms); };
    return t;
}

UpsLink::UpsLink(std::unique_ptr<ISerialPort> port, QString portName, Timing timing)
    : com2SerialPort(std::move(port)), m_portName(std::move(portName)), m_timing(std::move(timing)) {
    // Lines are stamped when their bytes arrive, not when the watch gets round to them, so reports
    // sent 500 ms apart are 500 ms apart here too, however the watch's passes fall.
    if (com2SerialPort)
        com2SerialPort->setDataArrivedHandler([this] { pull(false); });
}

UpsLink::~UpsLink() {
    if (com2SerialPort)
        com2SerialPort->setDataArrivedHandler({});
    close();
}

bool UpsLink::Init_Com2(QString* error) {
    if (!com2SerialPort) {
        if (error)
            *error = QStringLiteral("no serial port for the UPS");
        return false;
    }
    if (com2SerialPort->isOpen())
        return true;
    QString why;
    if (!com2SerialPort->open(m_portName, SerialSettings{115200, 8, 'N', 1}, &why)) {
        qCWarning(lcUps) << "cannot open" << m_portName << why;
        if (error)
            *error = why;
        return false;
    }
    qCInfo(lcUps) << "opened" << m_portName;
    return true;
}

bool UpsLink::isOpen() const {
    return com2SerialPort && com2SerialPort->isOpen();
}

void UpsLink::close() {
    if (isOpen())
        com2SerialPort->close();
}

bool UpsLink::pull(bool wait) {
    // One reader at a time keeps the bytes in order. The arrival handler runs on the port's own
    // thread and must not block it (a reader here may be waiting for that thread): it leaves the
    // bytes to the reader under way.
    std::unique_lock reader(m_pullMutex, std::defer_lock);
    if (wait)
        reader.lock();
    else if (!reader.try_lock())
        return true;
    for (;;) {
        const QByteArray bytes = com2SerialPort->readAvailable(4096);
        if (bytes.isEmpty())
            break;
        std::lock_guard l(m_mutex);
        m_rx.feed(bytes, now());
    }
    return true;
}

bool UpsLink::read_Com2() {
    m_lastRead = false;
    if (!isOpen())
        return false;
    bool buffered = false;
    {
        std::lock_guard l(m_mutex);
        buffered = m_rx.hasLine() || m_rx.hasPartial();
    }
    const qint64 waiting = com2SerialPort->bytesAvailable();
    if (waiting < 0 || (waiting == 0 && !buffered))
        return false;
    if (waiting > 0)
        pull(true);

    QByteArray line;
    qint64 arrivedMs = 0;
    for (;;) {
        int left = 0;
        {
            std::lock_guard l(m_mutex);
            if (m_rx.hasLine()) {
                line = m_rx.takeLine(&arrivedMs);
                break;
            }
            if (!m_rx.hasPartial())
                return false; // an over-long line went
            left = int(kLineWaitMs - (now() - m_rx.partialSinceMs()));
            if (left <= 0) {
                qCWarning(lcUps) << "line without its end dropped";
                m_rx.dropPartial();
                return false;
            }
        }
        pause(std::min(left, kLinePollMs));
        if (com2SerialPort->bytesAvailable() < 0)
            return false;
        pull(true);
    }

    m_linesRead.fetch_add(1);
    qCDebug(lcUps) << "<-" << line;
    bool message = false;
    {
        std::lock_guard l(m_mutex);
        message = m_reports.take(line, arrivedMs);
    }
    m_lastRead = message;
    return message;
}

bool UpsLink::write(const char* what, const QByteArray& bytes) {
    qCDebug(lcUps) << "->" << bytes;
    if (!isOpen() || com2SerialPort->write(bytes) != bytes.size()) {
        qCWarning(lcUps) << "cannot send" << what;
        return false;
    }
    return true;
}

bool UpsLink::send_Ping() {
    pause(kPingFirstPauseMs);
    for (int attempt = 1; attempt <= kPingAttempts; ++attempt) {
        const bool sent = write("ping", kPing);
        pause(kReplyPauseMs);
        const bool answered = sent && read_Com2() && readStr_1() == kPingAnswer;
        pause(kPingGapMs);
        // Any answered attempt counts, the last one too.
        if (answered)
            return true;
    }
    qCWarning(lcUps) << "no answer to" << kPingAttempts << "pings";
    return false;
}

bool UpsLink::awaitReply(const char* answer, int waitMs) {
    const qint64 deadline = now() + waitMs;
    for (;;) {
        pause(kReplyPauseMs);
        if (read_Com2()) {
            std::lock_guard l(m_mutex);
            // Only the reply just read answers: an older one stays in readStr_1.
            if (m_reports.readStr == m_reports.readStr_1 && m_reports.readStr_1.contains(answer))
                return true;
        }
        if (!isOpen() || now() >= deadline)
            return false;
    }
}

bool UpsLink::send_getstatus(const QString& str) {
    if (!write("status request", str.toLatin1()))
        return false;
    if (awaitReply(kStatusAnswer, kStatusWaitMs))
        return true;
    qCWarning(lcUps) << "no status answer";
    return false;
}

bool UpsLink::send_poweroff(const QString& str) {
    if (!write("power-off", str.toLatin1()))
        return false;
    if (awaitReply(kPowerOffAnswer, kPowerOffWaitMs))
        return true;
    qCWarning(lcUps) << "no power-off answer";
    return false;
}

int UpsLink::com2_blips() const {
    std::lock_guard l(m_mutex);
    return m_reports.com2_blips;
}

qint64 UpsLink::iTotal_sec() const {
    std::lock_guard l(m_mutex);
    return m_reports.iTotal_sec;
}

QByteArray UpsLink::readStr() const {
    std::lock_guard l(m_mutex);
    return m_reports.readStr;
}

QByteArray UpsLink::readStr_1() const {
    std::lock_guard l(m_mutex);
    return m_reports.readStr_1;
}

int UpsLink::linesDropped() const {
    std::lock_guard l(m_mutex);
    return m_rx.dropped();
}
