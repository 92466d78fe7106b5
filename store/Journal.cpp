/*
 * Logs result-row changes so that rows not yet in the data file can be found again after a crash.
 * Each change is one sealed line: an "R" line holds a row's state, and a "W" line says the data
 * file holds a row up to a sequence number. Every line ends with a tab, '#' and an eight-digit hex
 * checksum. Journal appends under one mutex, keeps lines the disk refused in memory to retry them,
 * and leaves fdatasync to a background thread that flush waits for. markWritten covers saved rows
 * and rotates the file once none are pending; recover reads the file back and returns the rows
 * still uncovered.
 */
#include "store/Journal.h"
#include "store/LineAppendFile.h"

#include "store/StoreDiag.h"
#include "store/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <system_error>
#include <utility>
#include <unistd.h>

namespace journal {

namespace {

// Table-driven CRC with one look-up per byte; the table is built once, on the first call, by a
// thread-safe static initialiser.
quint32 crc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Cells may hold anything the keyboard or a scanner gave: tabs, line ends and backslashes are escaped
// so one event stays one line.
QString escape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reverses escape. A backslash at the end, or before anything other than t, n, r or another
// backslash, makes the whole field invalid and decodeEntry drops the line. For example, x,
// backslash, t, y reads back as x, tab, y, while x followed by a lone backslash gives nothing.
std::optional<QString> unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= s.size())
            return std::nullopt;
        switch (s.at(i).unicode()) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The checksum covers the body and the tab after it, but not the '#' or the digits. The digits are
// lowercase hex padded to eight, so a checksum of 0x1a2b is written 00001a2b.
QString sealed(const QString& body) {
    const QString withTab = body + '\t';
    return withTab + '#' + QString::number(crc32(withTab.toUtf8()), 16).rightJustified(8, '0');
}

// The fields of a sealed line whose check holds.
std::optional<QStringList> opened(const QString& line) {
    // The seal must be the last tab-'#' and end exactly ten characters later. The body then splits
    // into exact fields at raw tabs, because escape leaves no tab inside a cell or the operator
    // name, and the other fields are numbers or single characters.
    const qsizetype hash = line.lastIndexOf(QLatin1String("\t#"));
    if (hash < 0 || line.size() - hash != 10)
        return std::nullopt;
    bool ok = false;
    const quint32 want = line.mid(hash + 2).toUInt(&ok, 16);
    if (!ok || crc32(line.left(hash + 1).toUtf8()) != want)
        return std::nullopt;
    return line.left(hash).split('\t');
}

std::optional<quint64> number64(const QString& s) {
    bool ok = false;
    const quint64 v = s.toULongLong(&ok);
    return ok ? std::optional<quint64>(v) : std::nullopt;
}

} // namespace

// Field order: R, sequence number, count ID, time in UTC ISO form with milliseconds, mode
// character, flag (x removed, c checked, - otherwise), operator name, then the cells. A removed
// row is written x whatever its check.
QString encodeEntry(const Entry& e) {
    QStringList f{QStringLiteral("R"),
                  QString::number(e.seq),
                  QString::number(e.countId),
                  e.time.toUTC().toString(Qt::ISODateWithMs),
                  QString(QChar::fromLatin1(e.mode)),
                  e.removed ? QStringLiteral("x")
                            : (e.row.checked ? QStringLiteral("c") : QStringLiteral("-")),
                  escape(e.operatorName)};
    for (const QString& c : e.row.cells)
        f << escape(c);
    return sealed(f.join('\t'));
}

std::optional<Entry> decodeEntry(const QString& line) {
    const auto f = opened(line);
    // Needs at least eight fields, the seven fixed ones and a first cell, which holds the row
    // number that scan and record key on. The mode must be one ASCII character to survive
    // toLatin1.
    if (!f || f->size() < 8 || f->at(0) != QLatin1String("R") || f->at(4).size() != 1 ||
        f->at(4).at(0).unicode() > 0x7F)
        return std::nullopt;
    Entry e;
    const auto seq = number64(f->at(1));
    const auto id = number64(f->at(2));
    const auto op = unescape(f->at(6));
    if (!seq || !id || !op)
        return std::nullopt;
    e.seq = *seq;
    e.countId = *id;
    e.time = QDateTime::fromString(f->at(3), Qt::ISODateWithMs);
    e.mode = f->at(4).at(0).toLatin1();
    const QString flag = f->at(5);
    if (flag == QLatin1String("x"))
        e.removed = true;
    else if (flag == QLatin1String("c"))
        e.row.checked = true;
    else if (flag != QLatin1String("-"))
        return std::nullopt;
    e.operatorName = *op;
    for (qsizetype i = 7; i < f->size(); ++i) {
        const auto c = unescape(f->at(i));
        if (!c)
            return std::nullopt;
        e.row.cells << *c;
    }
    // The row's count ID and sequence number are not stored among its cells, so they are copied
    // from the entry.
    e.row.countId = e.countId;
    e.row.seq = e.seq;
    return e;
}

QString encodeWritten(quint64 countId, int rowNumber, quint64 seq) {
    return sealed(QStringLiteral("W\t%1\t%2\t%3").arg(countId).arg(rowNumber).arg(seq));
}

std::optional<Written> decodeWritten(const QString& line) {
    const auto f = opened(line);
    if (!f || f->size() != 4 || f->at(0) != QLatin1String("W"))
        return std::nullopt;
    const auto id = number64(f->at(1));
    const auto seq = number64(f->at(3));
    bool ok = false;
    const int row = f->at(2).toInt(&ok);
    if (!id || !seq || !ok)
        return std::nullopt;
    return Written{*id, row, *seq};
}

// history (the rotated copy) supplies only past states and W marks, never rows of its own, and its
// bad lines are not counted. For each count and row number, the R line with the highest sequence
// number wins, the first of equals staying. That state is returned unless it is removed or a W
// mark reaches its sequence number. written gets the state the highest mark names, or an empty
// Entry when there is none. Example: states 4 and 9 of row (7, 3) with a mark at 4 return state 9,
// with state 4 as written.
Found scan(const QStringList& lines, const QStringList& history) {
    Found found;
    QMap<std::pair<quint64, int>, Entry> latest; // ordered: by count, then row number
    QMap<std::pair<quint64, int>, quint64> covered;
    QHash<std::pair<quint64, quint64>, Entry> states; // by count and sequence number
    for (const QString& line : history) {
        if (const auto e = decodeEntry(line)) {
            states.insert({e->countId, e->seq}, *e);
        } else if (const auto w = decodeWritten(line)) {
            const auto key = std::make_pair(w->countId, w->rowNumber);
            covered[key] = std::max(covered.value(key), w->seq);
        }
    }
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        if (const auto e = decodeEntry(line)) {
            const auto key = std::make_pair(e->countId, e->row.cell(0).toInt());
            const auto it = latest.find(key);
            if (it == latest.end() || it->seq < e->seq)
                latest.insert(key, *e);
            states.insert({e->countId, e->seq}, *e);
        } else if (const auto w = decodeWritten(line)) {
            const auto key = std::make_pair(w->countId, w->rowNumber);
            covered[key] = std::max(covered.value(key), w->seq);
        } else {
            ++found.badLines;
        }
    }
    for (auto it = latest.cbegin(); it != latest.cend(); ++it) {
        const quint64 coveredSeq = covered.value(it.key());
        if (it->removed || coveredSeq >= it->seq)
            continue;
        found.rows << *it;
        found.written << (coveredSeq ? states.value({it->countId, coveredSeq}) : Entry());
    }
    return found;
}

// Returns why the folder cannot take journal writes, or nothing. The folder must exist, a hidden
// probe file named with the process ID must take a 4096-byte block and an fdatasync, and an
// existing journal file must be writable. A write of zero bytes counts as no space left, and the
// probe is unlinked whatever the outcome.
std::optional<QString> writeProblem(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir())
        return info.exists() ? QStringLiteral("it is not a folder") : QStringLiteral("the folder is missing");
    const QByteArray probe =
        QFile::encodeName(QDir(folder).filePath(QStringLiteral(".zolt-probe-%1").arg(::getpid())));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // A block, so a full disk shows here (an empty file needs no room).
    static const QByteArray block(4096, '\n');
    std::optional<QString> problem;
    qsizetype done = 0;
    while (done < block.size()) {
        const ssize_t n = ::write(fd, block.constData() + done, size_t(block.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            problem = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            break;
        }
        done += n;
    }
    if (!problem && ::fdatasync(fd) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    ::unlink(probe.constData());
    const QString journalFile = QDir(folder).filePath(kFileName);
    if (!problem && QFileInfo::exists(journalFile) && ::access(QFile::encodeName(journalFile).constData(), W_OK) != 0)
        problem = QStringLiteral("%1: %2").arg(kFileName, QString::fromLocal8Bit(std::strerror(errno)));
    return problem;
}

// A missing journal gives no rows and no bad lines. One that cannot be read gives one bad line and
// no rows, so the caller still sees a problem.
Found recover(const QString& path) {
    if (!QFileInfo::exists(path))
        return {};
    const textfile::ReadResult r = textfile::readLines(path);
    if (!r.ok) {
        Found f;
        f.badLines = 1;
        return f;
    }
    const QString rotated = QFileInfo(path).dir().filePath(kRotatedName);
    return scan(r.lines, QFileInfo::exists(rotated) ? textfile::readLines(rotated).lines : QStringList());
}

// ---- Journal ----------------------------------------------------------------------------------------------

std::atomic<Journal*> Journal::s_station{nullptr};

Journal::Journal(QString path, SyncPolicy policy) : m_path(std::move(path)), m_policy(std::move(policy)) {
    // A journal left by an earlier run that could not be recovered keeps its rows pending, so it is never
    // rotated away before they are covered.
    for (const Entry& e : recover(m_path).rows)
        m_pending.insert({e.countId, e.row.cell(0).toInt()}, e.seq);
}

// Clears the station pointer only while it still names this journal, so a journal set as station
// since then stays set.
Journal::~Journal() {
    close();
    Journal* self = this;
    s_station.compare_exchange_strong(self, nullptr);
}

bool Journal::openLocked() {
    if (m_fd >= 0)
        return true;
    m_fd = linefile::openForAppend(m_path, &m_lineEndFirst);
    return m_fd >= 0;
}

// Adds the bytes to the lines held from failed writes and writes them all; called with no bytes,
// it only retries. A write returning zero counts as no space left. Each successful append raises
// m_written by one, and the first append no sync has claimed starts the lag clock.
bool Journal::appendLocked(Lock& l, const QByteArray& bytes) {
    m_backlog += bytes;
    if (m_backlog.isEmpty())
        return true;
    int error = 0;
    bool ok = openLocked();
    if (!ok)
        error = errno;
    if (ok) {
        const qsizetype prefix = m_lineEndFirst ? 2 : 0;
        const QByteArray out = prefix ? QByteArrayLiteral("\r\n") + m_backlog : m_backlog;
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(m_fd, out.constData() + done, size_t(out.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : ENOSPC;
                break;
            }
            done += n;
        }
        ok = done == out.size();
        if (!ok && done >= prefix) {
            // Whole lines that reached the file are not written again; a torn one is, after a line end.
            const qsizetype inFile = done - prefix;
            // Example: backlog A CR LF B B CR LF (seven bytes), no prefix, five bytes written. The
            // last line end among them is at index 2, so three bytes leave the backlog, and the
            // torn B B line is written again after a line end.
            const qsizetype whole = inFile > 0 ? m_backlog.lastIndexOf('\n', inFile - 1) + 1 : 0;
            m_backlog.remove(0, whole);
            m_lineEndFirst = inFile > whole;
        }
    }
    // Only the first failure of a run is logged and queued for reportFault. The file is then
    // synced and closed, so the next try reopens it.
    if (!ok) {
        if (!m_failing) {
            m_failing = true;
            const QString reason = QString::fromLocal8Bit(std::strerror(error ? error : EIO));
            storediag::line(QStringLiteral("Journal not written: %1 (%2)").arg(m_path, reason));
            m_unreported = reason;
        }
        closeFileLocked(l);
        return false;
    }
    m_backlog.clear();
    if (m_failing) {
        m_failing = false;
        storediag::line(QStringLiteral("Journal written again: ") + m_path);
    }
    ++m_written;
    ++m_stats.writes;
    if (m_written == m_claimed + 1)
        m_firstUnclaimed = std::chrono::steady_clock::now();
    return true;
}

// Syncs outside the lock so record can keep appending; m_claimed marks what this sync covers.
// m_syncing keeps a second sync and closeFileLocked off the descriptor meanwhile. A failed sync
// sets m_syncFailed, which flush reports, and the warning is logged once.
void Journal::syncPendingLocked(Lock& l) {
    m_done.wait(l, [&] { return !m_syncing; }); // one sync at a time
    if (m_synced >= m_written)
        return;
    if (m_fd < 0) { // closed after a failed write: what it held was synced before the close
        m_claimed = m_synced = m_written;
        return;
    }
    const quint64 target = m_written;
    const int fd = m_fd;
    const auto first = m_firstUnclaimed;
    m_claimed = target;
    m_syncing = true;
    l.unlock();
    const bool ok = m_policy.sync ? m_policy.sync(fd) : ::fdatasync(fd) == 0;
    const auto end = std::chrono::steady_clock::now();
    l.lock();
    m_syncing = false;
    m_synced = target;
    ++m_stats.syncs;
    const auto lag = std::chrono::duration_cast<std::chrono::nanoseconds>(end - first);
    m_stats.totalLag += lag;
    m_stats.maxLag = std::max(m_stats.maxLag, lag);
    if (!ok) {
        m_syncFailed = true;
        if (!m_syncWarned) {
            m_syncWarned = true;
            storediag::line(QStringLiteral("Journal not synced to the disk: ") + m_path);
        }
    }
    m_done.notify_all();
}

// Hands a write failure's reason to the fault report once. The report is called outside the lock
// so it may call back into the journal; without a report, the reason is dropped.
void Journal::reportFault(Lock& l) {
    if (!m_unreported)
        return;
    const QString reason = *std::exchange(m_unreported, std::nullopt);
    const auto report = m_faultReport;
    if (!report)
        return;
    l.unlock();
    report(reason);
    l.lock();
}

void Journal::setFaultReport(std::function<void(const QString& reason)> report) {
    Lock l(m_mutex);
    m_faultReport = std::move(report);
}

// Wakes on stop or when appends are unclaimed (under onRequestOnly, only once a flush has asked
// for them). While lines are held in memory it also retries them every two seconds. It leaves only
// when stopping with nothing unclaimed, then wakes flush waiters.
void Journal::syncLoop() {
    // Lines held in memory are tried again this often while nothing else comes.
    constexpr std::chrono::seconds kRetry{2};
    Lock l(m_mutex);
    for (;;) {
        const auto ready = [&] {
            return m_stop || (m_written > m_claimed && (!m_policy.onRequestOnly || m_requested > m_claimed));
        };
        if (m_backlog.isEmpty())
            m_wake.wait(l, ready);
        else if (!m_wake.wait_for(l, kRetry, ready)) {
            appendLocked(l, {});
            reportFault(l);
            continue;
        }
        if (m_written > m_claimed)
            syncPendingLocked(l);
        else if (m_stop)
            break;
    }
    m_threadRunning = false;
    m_done.notify_all();
}

// Updates the pending row before writing: a removal forgets it, otherwise the highest sequence
// number is kept. The sync thread starts on the first record; if none can be started, a successful
// append is synced here. Returns whether the line reached the file, not whether it is synced.
bool Journal::record(const Entry& e) {
    const QByteArray bytes = (encodeEntry(e) + QLatin1String("\r\n")).toUtf8();
    Lock l(m_mutex);
    const Key key{e.countId, e.row.cell(0).toInt()};
    if (e.removed)
        m_pending.remove(key);
    else if (m_pending.value(key) < e.seq)
        m_pending.insert(key, e.seq);
    const bool ok = appendLocked(l, bytes);
    if (!m_threadRunning && !m_stop) {
        try {
            m_thread = std::thread([this] {
                pthread_setname_np(pthread_self(), "Journal Sync");
                syncLoop();
            });
            m_threadRunning = true;
        } catch (const std::system_error&) {
            // No thread to be had: the caller syncs (below).
        }
    }
    if (m_threadRunning)
        m_wake.notify_one();
    else if (ok)
        syncPendingLocked(l);
    reportFault(l);
    return ok;
}

// Retries held lines, then waits until everything written so far is synced; m_requested lets an
// onRequestOnly thread act. If no thread runs, the sync happens here. Returns false once any sync
// has failed or while lines are still held.
bool Journal::flushLocked(Lock& l) {
    appendLocked(l, {});
    const quint64 target = m_written;
    if (m_synced < target && m_threadRunning) {
        m_requested = std::max(m_requested, target);
        m_wake.notify_one();
        m_done.wait(l, [&] { return m_synced >= target || !m_threadRunning; });
    }
    if (m_synced < target)
        syncPendingLocked(l);
    return !m_syncFailed && m_backlog.isEmpty();
}

bool Journal::flush() {
    Lock l(m_mutex);
    const bool ok = flushLocked(l);
    reportFault(l);
    return ok;
}

quint64 Journal::written() const {
    Lock l(m_mutex);
    return m_written;
}

bool Journal::lostAny() const {
    Lock l(m_mutex);
    return !m_backlog.isEmpty();
}

quint64 Journal::synced() const {
    Lock l(m_mutex);
    return m_synced;
}

SyncStats Journal::stats() const {
    Lock l(m_mutex);
    return m_stats;
}

void Journal::markWritten(const ResultRows& rows, int rowCount) {
    QByteArray bytes;
    Lock l(m_mutex);
    for (const ResultRow& r : rows) {
        // Only what the data file holds is covered: an unchecked row (a batch still counting) stays
        // pending with the packets it has made.
        const int number = r.cell(0).toInt();
        if (r.countId == 0 || !r.checked || number < 1 || number > rowCount)
            continue;
        const Key key{r.countId, number};
        const auto it = m_pending.find(key);
        if (it == m_pending.end())
            continue;
        bytes += (encodeWritten(r.countId, key.row, r.seq) + QLatin1String("\r\n")).toUtf8();
        // A mark is written even for an older state, but the row leaves m_pending only when the
        // saved state is at least as new as the last one recorded. With pending sequence 8 and a
        // saved row at 6, a mark for 6 is written and the row stays pending.
        if (*it <= r.seq)
            m_pending.erase(it);
    }
    // The marks reach the disk before the rotation, so neither a kill nor a power cut between the two
    // leaves rows that look uncovered although the data file holds them.
    if (!appendLocked(l, bytes)) {
        reportFault(l);
        return;
    }
    flushLocked(l);
    if (m_pending.isEmpty() && m_backlog.isEmpty())
        rotateLocked(l);
}

// Forgets every pending row and rotates even when some are not yet covered.
bool Journal::rotate() {
    Lock l(m_mutex);
    m_pending.clear();
    return rotateLocked(l);
}

// The loss is logged only on the first close. The thread is joined with the lock released, because
// it needs the lock to finish syncing.
void Journal::close() {
    Lock l(m_mutex);
    appendLocked(l, {});
    if (!m_backlog.isEmpty() && !m_stop)
        storediag::line(QStringLiteral("Journal lines lost at closing: ") + m_path);
    m_stop = true;
    m_wake.notify_all();
    if (std::thread t = std::move(m_thread); t.joinable()) {
        l.unlock();
        t.join(); // it syncs what is pending first
        l.lock();
    }
    closeFileLocked(l);
}

// The loop repeats because appends can arrive while a wait releases the lock. The second check is
// needed because another thread may have closed the descriptor meanwhile.
void Journal::closeFileLocked(Lock& l) {
    if (m_fd < 0)
        return;
    // Nothing may still be syncing the descriptor, and whatever it took goes to the disk first.
    do
        syncPendingLocked(l);
    while (m_synced < m_written);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

// Syncs and closes the file, then renames it over the previous rotated copy, so one generation
// survives as scan's history and the next append opens a fresh file. A missing journal counts as
// rotated.
bool Journal::rotateLocked(Lock& l) {
    closeFileLocked(l);
    if (!QFileInfo::exists(m_path))
        return true;
    const QString old = QFileInfo(m_path).dir().filePath(kRotatedName);
    QFile::remove(old);
    return QFile::rename(m_path, old);
}

void Journal::setStation(Journal* j) {
    s_station = j;
}

Journal* Journal::station() {
    return s_station;
}

} // namespace journal
