/*
 * Drives the counter card over a serial port, one request and one reply at a time. Each command
 * goes through exchange, which takes the exchange lock and numbers and writes the request. It
 * waits the first pause, then gathers bytes through ReadData until a frame with its own sequence
 * arrives or the reply timeout passes. Finally it records in CardSilence whether the card
 * answered. The lock stays shut until releaseExchangeLock is called. Waits on the interface thread
 * keep the event loop running through the ui helpers, while other threads block.
 */
#include "devices/CounterCard.h"

#include "devices/CardProtocol.h"
#include "platform/UiCall.h"

#include <QCoreApplication>

#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>

// Exchanges are traced at debug level: QT_LOGGING_RULES="zolt.card.debug=true".
Q_LOGGING_CATEGORY(lcCard, "zolt.card", QtInfoMsg)

using namespace cardprotocol;

namespace {

constexpr int kReplyPauseMs = 50;   // lets the whole reply arrive before the first read
constexpr int kCalibPauseMs = 500;  // ADC_DAC_Calib takes longer
constexpr int kStalePauseMs = 50;   // after a reply to an older request
constexpr int kMaxStaleReplies = 4; // the fifth ends the exchange
constexpr int kLockWaitMs = 10000;  // longer than any queue of bounded exchanges
constexpr int kPingResends = 2;

qint64 monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// On the interface thread the waits of an exchange keep the window painting and hand-overs running
// (taps wait until the action is over), so a silent card never freezes the screen.
bool servesScreen() {
    // Without an application object there is no event loop to serve, so plain sleeps are used.
    return QCoreApplication::instance() && ui::isUiThread();
}

void pauseMs(int ms) {
    if (servesScreen())
        ui::sleepMs(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

} // namespace

CounterCard::CounterCard(std::unique_ptr<ISerialPort> port, QString portName)
    : mySerialPort(std::move(port)), m_portName(std::move(portName)) {}

CounterCard::~CounterCard() = default;

bool CounterCard::InitCom() {
    // Only the first call opens the port, at 115200 baud, 8 data bits, no parity and 1 stop bit. A
    // missing port or a failed open throws CardPortError rather than returning false.
    if (!mySerialPort)
        throw CardPortError("no serial port for the counter card");
    if (mySerialPort->isOpen())
        return true;
    QString error;
    if (!mySerialPort->open(m_portName, SerialSettings{115200, 8, 'N', 1}, &error)) {
        qCWarning(lcCard) << "cannot open" << m_portName << error;
        throw CardPortError(QStringLiteral("Cannot open %1 (%2)").arg(m_portName, error).toStdString());
    }
    qCInfo(lcCard) << "opened" << m_portName;
    return true;
}

bool CounterCard::linkLost() const {
    // The card counts as lost when the port reports a hang-up or when the run of unanswered
    // exchanges has lasted long enough. linkReturns adds the returns of both.
    if (mySerialPort && mySerialPort->lost())
        return true;
    std::lock_guard lock(m_silenceMutex);
    return m_silence.lost();
}

int CounterCard::linkReturns() const {
    std::lock_guard lock(m_silenceMutex);
    return (mySerialPort ? mySerialPort->returns() : 0) + m_silence.returns();
}

bool CounterCard::isOpen() const {
    return mySerialPort && mySerialPort->isOpen();
}

void CounterCard::close() {
    if (mySerialPort)
        mySerialPort->close();
}

void CounterCard::releaseExchangeLock() {
    {
        std::lock_guard lock(m_lockMutex);
        m_lockOpened = true;
    }
    m_lockFree.notify_all();
}

bool CounterCard::takeLock() {
    std::unique_lock lock(m_lockMutex);
    if (!m_lockOpened)
        return false; // the bring-up never got this far: fail instead of blocking the screens
    // On the interface thread the lock is polled through ui::waitUntil, so the screen keeps
    // running. m_screenExchange marks that this thread holds the lock, and a second take from
    // inside that wait is refused instead of waiting for itself.
    if (servesScreen()) {
        // A hand-over run inside this thread's own exchange would wait for itself.
        if (m_screenExchange) {
            qCWarning(lcCard) << "exchange refused: called from inside another exchange's wait";
            return false;
        }
        lock.unlock();
        const bool got = ui::waitUntil(
            [this] {
                std::lock_guard l(m_lockMutex);
                if (m_lockBusy)
                    return false;
                m_lockBusy = true;
                return true;
            },
            kLockWaitMs, 2);
        m_screenExchange = got;
        return got;
    }
    // Other threads block on the condition variable for up to 10 seconds, then give up with false.
    if (!m_lockFree.wait_for(lock, std::chrono::milliseconds(kLockWaitMs), [this] { return !m_lockBusy; }))
        return false;
    m_lockBusy = true;
    return true;
}

void CounterCard::giveLock() {
    if (servesScreen())
        m_screenExchange = false;
    {
        std::lock_guard lock(m_lockMutex);
        m_lockBusy = false;
    }
    m_lockFree.notify_one();
}

void CounterCard::timeOut(const char* what) {
    std::puts("time out");
    std::fflush(stdout);
    qCWarning(lcCard) << "port fault:" << what;
}

QByteArray CounterCard::MsgToBytes(int cmd, int seque, int data) {
    const QByteArray f = cardprotocol::MsgToBytes(cmd, seque, data);
    // The frame length, 0 for a code without a frame, is kept in m_cmdSend.
    m_cmdSend.store(int(f.size()));
    return f;
}

QByteArray CounterCard::MsgToBytes_ADC_DAC(int cmd, int seque, quint8 adc_Index, int date) {
    const QByteArray f = cardprotocol::MsgToBytes_ADC_DAC(cmd, seque, adc_Index, date);
    m_cmdSend.store(int(f.size()));
    return f;
}

QByteArray CounterCard::replyFrame() const {
    std::lock_guard lock(m_bufMutex);
    return QByteArray(buf1.constData(), buf1.size()); // a copy of its own: no data shared across threads
}

bool CounterCard::ReadData() {
    if (!isOpen())
        return false;
    const qint64 waiting = mySerialPort->bytesAvailable();
    // A negative count is a port fault: it is logged and nothing is read.
    if (waiting < 0) {
        timeOut("bytesAvailable");
        return false;
    }
    std::lock_guard lock(m_bufMutex);
    if (waiting > 0)
        m_rx += mySerialPort->readAvailable(4096);
    // A loaded adapter hands a reply over in pieces: the bytes gather until the frame's own length and
    // checksum close it. Bytes before a whole frame (a cut or corrupted copy) are passed over.
    const cardprotocol::FrameScan scan = cardprotocol::findFrame(m_rx);
    if (scan.skip > 0)
        qCDebug(lcCard) << "passed over" << hex(m_rx.left(scan.skip));
    if (scan.length == 0) {
        // With no whole frame, only bytes that can no longer start one are dropped. A frame still
        // arriving stays in m_rx for the next call, and any bytes after a taken frame wait there
        // too.
        m_rx.remove(0, scan.skip);
        return false;
    }
    buf1 = m_rx.mid(scan.skip, scan.length);
    m_rx.remove(0, scan.skip + scan.length);
    return true;
}

void CounterCard::dropPartialReply() {
    std::lock_guard lock(m_bufMutex);
    if (!m_rx.isEmpty())
        qCDebug(lcCard) << "dropped" << hex(m_rx);
    m_rx.clear();
}

bool CounterCard::waitForReply(qint64 deadlineMs) {
    const qint64 left = deadlineMs - monotonicMs();
    // False only when the deadline has passed or the port is shut. Otherwise it returns true after
    // waiting, whether or not bytes came, so exchange calls ReadData again and this check ends the
    // loop.
    if (left <= 0 || !isOpen())
        return false;
    const qint64 before = monotonicMs();
    bool arrived = false;
    if (servesScreen())
        arrived = ui::waitUntil([this] { return !isOpen() || mySerialPort->bytesAvailable() != 0; }, int(left), 2) &&
                  isOpen() && mySerialPort->bytesAvailable() > 0;
    else
        arrived = mySerialPort->waitForBytes(int(left));
    if (!arrived && monotonicMs() - before < 2)
        pauseMs(5); // a port that reports a fault at once must not make this loop spin
    return true;
}

bool CounterCard::exchange(const std::function<QByteArray(int)>& build, int firstWaitMs, Check check,
                           QByteArray* reply) {
    if (!isOpen())
        return false;
    if (!takeLock()) {
        qCWarning(lcCard) << "exchange refused: the card link is not free";
        return false;
    }
    // Sequence numbers wrap after 255: after 7 comes 8, after 255 comes 0.
    const int s = m_seq.load() >= 255 ? 0 : m_seq.load() + 1;
    m_seq.store(s);
    const QByteArray request = build(s);
    bool ok = false;
    bool answered = false; // a valid reply came, whatever its status
    // Leftover bytes from an earlier exchange are dropped so they cannot be read as this reply.
    dropPartialReply();
    qCDebug(lcCard) << "->" << hex(request);
    // The pause runs from the moment the request goes out, the hand-over to the port included.
    const auto sent = std::chrono::steady_clock::now();
    if (mySerialPort->write(request) != request.size()) {
        timeOut("write");
    } else {
        const auto firstRead = sent + std::chrono::milliseconds(firstWaitMs);
        if (servesScreen())
            ui::waitUntil([&] { return std::chrono::steady_clock::now() >= firstRead; }, -1, 2);
        else
            std::this_thread::sleep_until(firstRead);
        // The reply timeout counts from the end of the first pause, not from the write.
        const qint64 deadline = monotonicMs() + m_replyTimeoutMs.load();
        int stale = 0;
        for (;;) {
            if (!ReadData()) {
                if (!isOpen()) {
                    timeOut("port closed during the exchange");
                    break;
                }
                if (!waitForReply(deadline)) {
                    qCWarning(lcCard) << "no reply to" << hex(request);
                    break;
                }
                continue;
            }
            const QByteArray frame = replyFrame();
            qCDebug(lcCard) << "<-" << hex(frame);
            // A frame with another sequence answers an older request. Up to four are passed over,
            // each with a short pause, and the fifth ends the exchange unanswered.
            if (quint8(frame[1]) != s) {
                if (stale++ >= kMaxStaleReplies)
                    break;
                pauseMs(kStalePauseMs);
                continue;
            }
            // A valve reply that is too short or holds a state above 4 is passed over without
            // counting as stale, so reading goes on until the deadline.
            if (check == Check::ValveByte) {
                // The status byte is not looked at; a state outside 0..4 is no answer.
                if (frame.size() < 5 || quint8(frame[3]) > ValveClosed)
                    continue;
            } else if (frame[2] != 0) {
                answered = true; // refused, but the card hears
                break;
            }
            answered = true;
            if (reply)
                *reply = frame;
            ok = true;
            break;
        }
    }
    // Silence is recorded only while the port is open. Example: failures ending at 0 ms and 1000
    // ms mark the card lost; the next answered exchange clears that and counts a return.
    if (isOpen()) {
        std::lock_guard lock(m_silenceMutex);
        const bool wasLost = m_silence.lost();
        m_silence.noteExchange(answered, monotonicMs());
        if (m_silence.lost() != wasLost)
            qCWarning(lcCard) << (wasLost ? "the card answers again" : "the card gives no valid reply: taken as lost");
    }
    // The lock is given back on every path through the exchange, whether it succeeded or not.
    giveLock();
    return ok;
}

bool CounterCard::exchange(int cmd, int data, QByteArray* reply, Check check) {
    return exchange([&](int s) { return MsgToBytes(cmd, s, data); }, kReplyPauseMs, check, reply);
}

bool CounterCard::Ping() {
    if (!isOpen())
        return false;
    // The ping always carries sequence 1 and is written straight to the port, without the exchange
    // lock or the silence record.
    const QByteArray ping = MsgToBytes(CmdPing, 1, 0);
    bool result = false;
    int resends = 0;
    if (mySerialPort->write(ping) != ping.size())
        timeOut("write");
    // Whole seconds of a monotonic clock: the window lasts between one and two seconds.
    const qint64 startSecond = monotonicMs() / 1000;
    // Example: a start at 5300 ms gives an end at 7000 ms, a window of 1.7 s.
    const qint64 endMs = (startSecond + 2) * 1000;
    while (monotonicMs() < endMs) {
        if (ReadData()) {
            const QByteArray frame = replyFrame();
            qCDebug(lcCard) << "ping <-" << hex(frame);
            // The window always runs to its end. A reply of status 0 sets the result; a refusal
            // resends the ping up to twice, and a refusal after that sets the result back to
            // false.
            if (frame[2] == 0) {
                result = true;
            } else if (resends < kPingResends) {
                mySerialPort->write(ping);
                ++resends;
            } else {
                result = false;
            }
            continue;
        }
        const qint64 left = endMs - monotonicMs();
        if (left <= 0)
            break;
        // A closed port cannot be waited on, so the rest of the window is slept.
        if (!isOpen())
            pauseMs(int(left));
        else
            mySerialPort->waitForBytes(int(left));
    }
    qCInfo(lcCard) << "ping" << (result ? "answered" : "failed");
    return result;
}

// --- command table ---

bool CounterCard::GetDIOState() {
    QByteArray r;
    // The reply must carry three data bytes: output low, input high and input low. Output high is
    // not among them and is set to 0.
    if (!exchange(CmdGetDIOState, 0, &r) || r.size() < 7)
        return false;
    m_dOutputLow.store(quint8(r[3]));
    m_dInputHigh.store(quint8(r[4]));
    m_dInputLow.store(quint8(r[5]));
    m_dOutputHigh.store(0);
    return true;
}

bool CounterCard::SetDO(quint8 doIndex, quint8 value) {
    // The index goes in the high nibble of the low byte, so only indexes and values 0..15 arrive
    // intact.
    return exchange(CmdSetDO, doIndex * 16 + value);
}

bool CounterCard::SetDAC(quint8 adc_Index, int value) {
    return exchange([&](int s) { return MsgToBytes_ADC_DAC(CmdSetDAC, s, adc_Index, value); }, kReplyPauseMs,
                    Check::Status, nullptr);
}

int CounterCard::readADC(quint8 Channel) {
    QByteArray r;
    if (!exchange([&](int s) { return MsgToBytes_ADC_DAC(CmdReadADC, s, Channel, 0); }, kReplyPauseMs,
                  Check::Status, &r) ||
        r.size() < 8)
        return 0;
    return int32At(r, 3);
}

bool CounterCard::ADC_DAC_Calib() {
    // Calibration gets a 500 ms first pause instead of 50.
    return exchange([&](int s) { return MsgToBytes_ADC_DAC(CmdADC_DAC_Calib, s, 0, 0); }, kCalibPauseMs,
                    Check::Status, nullptr);
}

int CounterCard::SetSpeed(const QString& sSpeed) {
    bool number = false;
    const int speed = sSpeed.trimmed().toInt(&number, 10);
    // Text that is not a number, or a speed whose card value does not fit 32 bits, is never sent.
    if (!number || speed > INT_MAX / 5 || speed < INT_MIN / 5) {
        qCWarning(lcCard) << "SetSpeed: not a speed:" << sSpeed;
        return -1;
    }
    QByteArray r;
    // The speed returned is the card's value converted back, so it can differ from the one asked
    // for by the rounding of the conversion.
    if (!exchange(CmdSetSpeed, toCardSpeed(speed), &r) || r.size() < 8)
        return -1;
    return toScreenSpeed(int32At(r, 3));
}

int CounterCard::GetSpeed() {
    QByteArray r;
    if (!exchange(CmdGetSpeed, 0, &r) || r.size() < 8)
        return -1;
    return toScreenSpeed(int32At(r, 3));
}

int CounterCard::GetCount() {
    QByteArray r;
    if (!exchange(CmdGetCount, 0, &r) || r.size() < 8)
        return -1;
    return int32At(r, 3);
}

bool CounterCard::SetCount(int desiredPulseCount) {
    return exchange(CmdSetCount, desiredPulseCount);
}

// Valve commands: the digital output follow-up runs after the lock is given back (it is not re-entrant).
bool CounterCard::CloseValve() {
    if (!exchange(CmdCloseValve, 0))
        return false;
    // Only CloseValve and OpenValve update the remembered valve state; the close-at-count commands
    // leave it as it was.
    setValveState(ValveClosed);
    // SetDO's result is ignored: the close succeeds once the card has taken the close command.
    SetDO(1, 0);
    return true;
}

bool CounterCard::CloseValveAtCount(int desiredCount) {
    if (!exchange(CmdCloseValveAtCount, desiredCount))
        return false;
    SetDO(1, 0);
    return true;
}

bool CounterCard::CloseValveAtCountAndZeroCounter(int desiredCount) {
    if (!exchange(CmdCloseValveAtCountAndZeroCounter, desiredCount))
        return false;
    SetDO(1, 0);
    return true;
}

bool CounterCard::OpenValve() {
    if (!exchange(CmdOpenValve, 0))
        return false;
    setValveState(ValveOpen);
    SetDO(0, 0);
    return true;
}

int CounterCard::GetValveState() {
    QByteArray r;
    // With ValveByte, exchange has already checked that byte 3 exists and is 0..4. A failure gives
    // 0, ValveUnknown.
    if (!exchange(CmdGetValveState, 0, &r, Check::ValveByte))
        return 0;
    return quint8(r[3]);
}

int CounterCard::GetEnvelopeSensorState() {
    QByteArray r;
    if (!exchange(CmdGetEnvelopeSensorState, 0, &r) || r.size() < 5)
        return GateNoAnswer;
    // Only the lowest bit is kept, which gives GateClosed or GateOpened.
    return quint8(r[3]) & 1;
}

int CounterCard::SetCloseDelay(int delayMs) {
    return exchange(CmdSetCloseDelay, delayMs) ? 1 : 0;
}

int CounterCard::GetCloseDelay() {
    QByteArray r;
    if (!exchange(CmdGetCloseDelay, 0, &r) || r.size() < 8)
        return -1;
    return int32At(r, 3);
}
