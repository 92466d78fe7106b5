#pragma once

#include <QByteArray>
#include <QtGlobal>

// Frames of the counter card protocol; no I/O.
//
// Request (host -> card)           Reply (card -> host)
//   byte 0   frame length            byte 0   frame length
//   byte 1   sequence 0..255         byte 1   sequence of the request answered
//   byte 2   command code            byte 2   status: 0 done, anything else refused
//   3..n-2   data                    3..n-2   data
//   n-1      checksum                n-1      checksum
// Checksum: 256 - (sum of bytes 0..n-2 mod 256), or 0 when that sum is 0; a whole frame sums to 0 mod 256.
// 32-bit values are little-endian in bytes 3..6 (4..7 for the DAC request).
namespace cardprotocol {

enum Command : quint8 {
    CmdPing = 1,
    CmdGetDIOState = 3,
    CmdSetDO = 4,
    CmdSetDAC = 5,
    CmdReadADC = 6,
    CmdADC_DAC_Calib = 7,
    CmdSetSpeed = 16,
    CmdGetSpeed = 17,
    CmdGetCount = 18,
    CmdSetCount = 19,
    CmdCloseValve = 20,
    CmdCloseValveAtCount = 21,
    CmdCloseValveAtCountAndZeroCounter = 22,
    CmdOpenValve = 23,
    CmdGetValveState = 24,
    CmdGetEnvelopeSensorState = 25,
    Cmd26 = 26,
    CmdSetCloseDelay = 27,
    CmdGetCloseDelay = 28,
};

quint8 checksum(const QByteArray& bytes, int count);
// True when bytes hold exactly one frame: length byte agrees and the checksum closes it.
bool isWholeFrame(const QByteArray& bytes);

// Where the first whole frame lies in bytes received so far: skip bytes before it, then length bytes
// (0 when none is whole yet: skip then passes over what can no longer start one, and the rest may be a
// frame still arriving). A frame's length byte is 4..kMaxFrameLength and its checksum closes it.
inline constexpr int kMaxFrameLength = 16;
struct FrameScan {
    int skip = 0;
    int length = 0;
};
FrameScan findFrame(const QByteArray& bytes);

qint32 int32At(const QByteArray& frame, int index);
void putInt32(QByteArray& frame, int index, qint32 value);

// Request frame of every command except 5, 6 and 7; empty for a code without a frame.
// For SetDO, data = doIndex * 16 + value.
QByteArray MsgToBytes(int cmd, int seque, int data);
// Requests 5 (SetDAC), 6 (readADC) and 7 (ADC_DAC_Calib); empty for other codes.
QByteArray MsgToBytes_ADC_DAC(int cmd, int seque, quint8 adc_Index, int date);

// A reply frame: length, sequence, status, data, checksum.
QByteArray reply(quint8 seque, quint8 status, const QByteArray& data = {});
QByteArray int32Bytes(qint32 value);

// Feed speed: the card's unit is 2.5 times finer than the screens'.
int toCardSpeed(int speed);
int toScreenSpeed(int cardSpeed);

} // namespace cardprotocol
