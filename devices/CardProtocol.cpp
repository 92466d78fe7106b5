/*
 * Builds and checks counter card frames in memory. Each builder lays out the body by command code,
 * writes sequence and command, and hands it to close, which fills the length byte and the
 * checksum. findFrame and isWholeFrame check those same two fields on received bytes. 32-bit
 * values go through putInt32 and int32At, both little-endian.
 */
#include "devices/CardProtocol.h"

namespace cardprotocol {
namespace {

// Data layout of a request, chosen by its command code.
enum class Layout { None, Status, DigitalOut, Int32 };

// Status requests carry no data (4 bytes), DigitalOut two data bytes (6), Int32 four (8); None
// makes MsgToBytes return an empty frame.
Layout layoutOf(int cmd) {
    switch (cmd) {
    case CmdPing:
    case CmdGetDIOState:
    case CmdGetSpeed:
    case CmdGetCount:
    case CmdCloseValve:
    case CmdOpenValve:
    case CmdGetValveState:
    case CmdGetEnvelopeSensorState:
    case Cmd26:
    case CmdGetCloseDelay:
        return Layout::Status;
    case CmdSetDO:
        return Layout::DigitalOut;
    case CmdSetSpeed:
    case CmdSetCount:
    case CmdCloseValveAtCount:
    case CmdCloseValveAtCountAndZeroCounter:
    case CmdSetCloseDelay:
        return Layout::Int32;
    default:
        return Layout::None;
    }
}

// Writes the length and checksum into a frame whose body is already in place.
QByteArray close(QByteArray frame) {
    // The length must be in place before the checksum is taken, because the checksum covers it.
    frame[0] = char(frame.size());
    frame[frame.size() - 1] = char(checksum(frame, frame.size() - 1));
    return frame;
}

} // namespace

quint8 checksum(const QByteArray& bytes, int count) {
    quint8 s = 0;
    for (int i = 0; i < count && i < bytes.size(); ++i)
        s = quint8(s + quint8(bytes[i]));
    // Example: 04 01 01 sums to 6, so the checksum is 250 (FA), and the whole frame 04 01 01 FA
    // sums to 256, that is 0.
    return s == 0 ? 0 : quint8(256 - s);
}

bool isWholeFrame(const QByteArray& bytes) {
    const int n = int(bytes.size());
    if (n < 4 || quint8(bytes[0]) != n)
        return false;
    return checksum(bytes, n - 1) == quint8(bytes[n - 1]);
}

FrameScan findFrame(const QByteArray& bytes) {
    const int n = int(bytes.size());
    int partial = -1;
    for (int i = 0; i < n; ++i) {
        const int length = quint8(bytes[i]);
        // A byte outside 4..16 cannot be a length byte, so the scan moves on to the next byte.
        if (length < 4 || length > kMaxFrameLength)
            continue;
        if (i + length > n) {
            // Only the first candidate that runs past the end is kept. Nothing from it onward is
            // skipped while it may still grow into a frame.
            if (partial < 0)
                partial = i;
            continue;
        }
        // Example: in 00 04 01 01 FA the 00 is passed over and {1, 4} is returned.
        if (checksum(bytes.mid(i, length), length - 1) == quint8(bytes[i + length - 1]))
            return {i, length};
    }
    return {partial < 0 ? n : partial, 0};
}

qint32 int32At(const QByteArray& frame, int index) {
    if (index < 0 || index + 4 > frame.size())
        return 0;
    quint32 v = 0;
    // Bytes are taken from the highest down, so 10 00 00 00 gives 16. An index that leaves fewer
    // than four bytes gives 0.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(frame[index + i]);
    return qint32(v);
}

void putInt32(QByteArray& frame, int index, qint32 value) {
    const quint32 v = quint32(value);
    for (int i = 0; i < 4; ++i)
        frame[index + i] = char((v >> (8 * i)) & 0xFF);
}

QByteArray int32Bytes(qint32 value) {
    QByteArray b(4, '\0');
    putInt32(b, 0, value);
    return b;
}

QByteArray MsgToBytes(int cmd, int seque, int data) {
    QByteArray f;
    switch (layoutOf(cmd)) {
    case Layout::None:
        return {};
    case Layout::Status:
        f = QByteArray(4, '\0');
        break;
    case Layout::DigitalOut:
        // byte 3: output number (high nibble of the low byte), byte 4: its value (low nibble)
        f = QByteArray(6, '\0');
        // SetDO(1, 0) passes 16: byte 3 becomes 1 and byte 4 becomes 0.
        f[3] = char((quint32(data) & 0xFF) >> 4);
        f[4] = char(quint32(data) & 0x0F);
        break;
    case Layout::Int32:
        f = QByteArray(8, '\0');
        putInt32(f, 3, data);
        break;
    }
    f[1] = char(quint8(seque));
    f[2] = char(quint8(cmd));
    return close(f);
}

QByteArray MsgToBytes_ADC_DAC(int cmd, int seque, quint8 adc_Index, int date) {
    QByteArray f;
    switch (cmd) {
    case CmdSetDAC: // byte 3: channel, bytes 4-7: value
        f = QByteArray(9, '\0');
        f[3] = char(adc_Index);
        putInt32(f, 4, date);
        break;
    case CmdReadADC: // byte 3: channel
        f = QByteArray(5, '\0');
        f[3] = char(adc_Index);
        break;
    case CmdADC_DAC_Calib:
        f = QByteArray(4, '\0');
        break;
    default:
        return {};
    }
    f[1] = char(quint8(seque));
    f[2] = char(quint8(cmd));
    return close(f);
}

QByteArray reply(quint8 seque, quint8 status, const QByteArray& data) {
    QByteArray f(3, '\0');
    f[1] = char(seque);
    f[2] = char(status);
    f += data;
    // Room for the checksum, which close writes.
    f += '\0';
    return close(f);
}

int toCardSpeed(int speed) {
    // Integer division: screen speed 100 goes out as 250 and reads back as 100, while 101 goes out
    // as 252 and reads back as 100.
    return speed * 5 / 2;
}

int toScreenSpeed(int cardSpeed) {
    return int(double(cardSpeed) * 2.0 / 5.0);
}

} // namespace cardprotocol
