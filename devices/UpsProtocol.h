#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The UPS monitor's line protocol on the second serial port, without any I/O.
//
// Station -> monitor, exact bytes:
//   "Ping\r"                 is the monitor there; answer: the line "$ping OK\r", whole
//   "getstatus\r"            is it in order; answer: a line containing "$getstatus OK"
//   "poweroff time 60\r\n"   cut the power in 60 s; answer: a line containing "$poweroff OK"
// Monitor -> station, one line per '\n' (removed; a '\r' before it stays part of the line):
//   '$' first                a reply to a command
//   '*' first                a power report "<word> <word> <word>...": "*Backup" on battery,
//                            "*Main" back on mains; at least two blanks, later words not read
//   anything else            not used
namespace upsprotocol {

inline constexpr char kPing[] = "Ping\r";
inline constexpr char kGetStatus[] = "getstatus\r";
inline constexpr char kPowerOff[] = "poweroff time 60\r\n";
inline constexpr char kPingAnswer[] = "$ping OK\r";
inline constexpr char kStatusAnswer[] = "$getstatus OK";
inline constexpr char kPowerOffAnswer[] = "$poweroff OK";

// A line that has not got its '\n' within this long after its first byte is thrown away.
inline constexpr int kLineWaitMs = 200;
// A line longer than this without a '\n' is thrown away (with the rest of it up to its '\n').
inline constexpr int kMaxLineBytes = 1024;
// Whole lines waiting to be read; past this the oldest go.
inline constexpr int kMaxQueuedLines = 64;

enum class LineKind {
    Unused, // empty, unknown first character, or a power report of fewer than three words
    Reply,  // '$'
    Backup, // "*Backup" report
    Main,   // "*Main" report
    OtherReport,
};

LineKind classify(const QByteArray& line);

// What the link remembers of the lines read, and whether a line counts as a message.
struct ReportState {
    int com2_blips = 0;      // "*Backup" reports since the last "*Main"
    qint64 iTotal_sec = 0;   // monotonic ms at which the last "*Backup" was read
    QByteArray readStr;      // the last line read
    QByteArray readStr_1;    // the last reply ('$' line)

    // Takes one line read at nowMs; true when it counts as a message.
    bool take(const QByteArray& line, qint64 nowMs);
};

// Gathers received bytes into lines. Bounded: a line that grows past kMaxLineBytes without its '\n'
// is dropped, and so is everything up to that '\n'.
class LineAssembler {
public:
    // nowMs: when these bytes arrived (the start of a partial line's wait).
    void feed(const QByteArray& bytes, qint64 nowMs);
    bool hasLine() const;
    // The next whole line without its '\n'; empty when there is none. *arrivedMs: when its '\n' came.
    QByteArray takeLine(qint64* arrivedMs = nullptr);
    // Bytes of a line whose '\n' has not come yet.
    bool hasPartial() const { return !m_partial.isEmpty(); }
    qint64 partialSinceMs() const { return m_partialSince; }
    void dropPartial();
    // Lines and bytes thrown away so far (over-long or unfinished lines).
    int dropped() const { return m_dropped; }

private:
    QList<QByteArray> m_lines;
    QList<qint64> m_arrived; // one per line
    QByteArray m_partial;
    qint64 m_partialSince = 0;
    bool m_skipping = false; // inside an over-long line, until its '\n'
    int m_dropped = 0;
};

// The power watch: armed by a "*Backup" report, disarmed by "*Main"; the power is lost when
// "*Backup" reports are still read more than kLossAfterMs after the one that armed it.
class PowerWatch {
public:
    static constexpr qint64 kLossAfterMs = 1000;

    // After a message was read; blips and lastBackupMs are the link's com2_blips and iTotal_sec.
    // Arm: the first "*Backup" since mains; the caller pauses a moment, then calls arm() with the
    // link's iTotal_sec. A "*Main" (blips 0) disarms.
    enum class Step { Nothing, Arm, Lost };
    Step onMessage(int blips, qint64 lastBackupMs);
    void arm(qint64 lastBackupMs) {
        m_armed = true;
        m_t0 = lastBackupMs;
    }
    void disarm() {
        m_armed = false;
        m_t0 = 0;
    }
    bool armed() const { return m_armed; }

private:
    bool m_armed = false;
    qint64 m_t0 = 0;
};

} // namespace upsprotocol
