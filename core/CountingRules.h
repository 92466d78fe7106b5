#pragma once

#include "core/CountMode.h"

#include <QColor>
#include <QString>
#include <optional>

// The fixed rules of the counting engine, as pure functions.
namespace countrules {

// The count above which the feeder drops to the low speed, for N seeds per packet: a single batch has
// its own middle band, multiple batches and prepared files share theirs.
int slowDownThreshold(BatchKind kind, int n);
// Modes that count no batches take the multiple batch's bands.
inline int slowDownThreshold(CountMode mode, int n) {
    return slowDownThreshold(batchKind(mode).value_or(BatchKind::Multiple), n);
}

// True when N falls in the middle band of the slow-down table for that kind of batch.
bool inMiddleBand(BatchKind kind, int n);
inline bool inMiddleBand(CountMode mode, int n) {
    return inMiddleBand(batchKind(mode).value_or(BatchKind::Multiple), n);
}

// Low speed after "Adjust parameters": "8" up to a high speed of 20, else a third of it.
QString recoveryLowSpeed(int highSpeed);

// The capped high speed for sensitivity s, high speed h and N seeds per packet, or nothing when the
// speed stays as it is.
std::optional<QString> cappedHighSpeed(int sensitivity, int highSpeed, int n);

// The dump's quiet timer: more than 3 whole seconds without change.
inline bool quietLongEnough(qint64 startSec, qint64 nowSec) {
    return nowSec - startSec > 3;
}

// Name given to the sample-ready prompt when a packet completes, for the kind of batch, the
// identification mode (none before the mode file was read), the packet-code flag, and whether it was
// the row's last packet.
QString samplePromptName(BatchKind kind, std::optional<IdMode> id, bool idVerified, bool rowsLastPacket);

// A whole number written as decimal text (blanks around it allowed).
std::optional<int> wholeNumber(const QString& text);

} // namespace countrules

// The named colours of the sample-state indicator and the result rows.
namespace colours {
inline QColor red() {
    return QColor(0xFF, 0x00, 0x00);
}
inline QColor green() {
    return QColor(0x00, 0x80, 0x00);
}
inline QColor lightPink() {
    return QColor(0xFF, 0xB6, 0xC1);
}
inline QColor purple() {
    return QColor(0x80, 0x00, 0x80);
}
inline QColor blueViolet() {
    return QColor(0x8A, 0x2B, 0xE2);
}
} // namespace colours
