/*
 * Works out what the UPS monitor's lines mean, without I/O. LineAssembler cuts received bytes into
 * lines, stamped when their '\n' came and bounded in length and number. ReportState::take records
 * each line and decides whether it counts as a message, keeping the Backup count and time.
 * PowerWatch::onMessage reads those two values and tells the caller when to arm and when the power
 * is lost.
 */
#include "devices/UpsProtocol.h"

namespace upsprotocol {

LineKind classify(const QByteArray& line) {
    if (line.isEmpty())
        return LineKind::Unused;
    if (line[0] == '$')
        return LineKind::Reply;
    if (line[0] != '*')
        return LineKind::Unused;
    // A report has at least three words: "*Backup <word> <word>".
    if (line.count(' ') < 2)
        return LineKind::Unused;
    // A report always has at least two blanks here, so indexOf finds the first one; "*Backup"
    // counts only when a blank follows it.
    const QByteArray first = line.left(line.indexOf(' '));
    if (first == "*Backup")
        return LineKind::Backup;
    if (first == "*Main")
        return LineKind::Main;
    return LineKind::OtherReport;
}

// readStr is overwritten by every line; only replies also reach readStr_1, which is what lets a
// caller tell a fresh reply from an old one.
bool ReportState::take(const QByteArray& line, qint64 nowMs) {
    readStr = line;
    switch (classify(line)) {
    case LineKind::Reply:
        readStr_1 = line;
        return true;
    case LineKind::Backup:
        ++com2_blips;
        // Holds the arrival time in monotonic ms, not seconds.
        iTotal_sec = nowMs;
        return true;
    case LineKind::Main:
        // Mains that never went away is no news.
        if (com2_blips <= 0)
            return false;
        com2_blips = 0;
        return true;
    default:
        return false;
    }
}

void LineAssembler::feed(const QByteArray& bytes, qint64 nowMs) {
    for (const char c : bytes) {
        if (m_skipping) {
            if (c == '\n')
                m_skipping = false;
            continue;
        }
        // The '\n' itself is not stored; a '\r' before it stays in the line.
        if (c == '\n') {
            // A monitor that floods lines faster than they are read loses the oldest.
            if (m_lines.size() >= kMaxQueuedLines) {
                // Lines and their arrival stamps are removed together, so the two lists stay
                // paired.
                m_lines.removeFirst();
                m_arrived.removeFirst();
                ++m_dropped;
            }
            m_lines.append(m_partial);
            m_arrived.append(nowMs);
            m_partial.clear();
            continue;
        }
        // The wait of an unfinished line starts with its first byte.
        if (m_partial.isEmpty())
            m_partialSince = nowMs;
        m_partial.append(c);
        // The 1025th byte drops the line. Everything up to and including its '\n' is then skipped
        // and yields no line.
        if (m_partial.size() > kMaxLineBytes) {
            m_partial.clear();
            m_skipping = true;
            ++m_dropped;
        }
    }
}

bool LineAssembler::hasLine() const {
    return !m_lines.isEmpty();
}

QByteArray LineAssembler::takeLine(qint64* arrivedMs) {
    if (m_lines.isEmpty())
        return {};
    if (arrivedMs)
        *arrivedMs = m_arrived.first();
    m_arrived.removeFirst();
    return m_lines.takeFirst();
}

void LineAssembler::dropPartial() {
    if (!m_partial.isEmpty())
        ++m_dropped;
    m_partial.clear();
}

// Returns Arm on every message until arm() is called. Example: armed at t0 = 1000, a Backup at
// 2000 gives 1000, not over kLossAfterMs, so Nothing; one at 2001 gives Lost.
PowerWatch::Step PowerWatch::onMessage(int blips, qint64 lastBackupMs) {
    if (blips <= 0) {
        disarm();
        return Step::Nothing;
    }
    if (!m_armed)
        return Step::Arm;
    // Exactly one second of reports is not yet a loss.
    return lastBackupMs - m_t0 > kLossAfterMs ? Step::Lost : Step::Nothing;
}

} // namespace upsprotocol
