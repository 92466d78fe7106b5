#pragma once

#include "store/ResultRow.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The journal of finished rows: each time a row of the count reaches a state worth keeping (a source
// done, a packet discharged, a row closed, a remainder stored) the row is appended as one line, handed
// to the system before the call returns (a crash or a kill loses nothing the operator saw finished),
// and synced to the disk by the journal's sync thread, which syncs everything written since its last
// sync at once: the caller pays for the write only, and a power cut without the UPS loses at most the
// lines of the sync under way. The power-loss path and the closing wait for the sync (flush()).
// Lines the file does not take (a full disk, a read-only or missing folder) are kept in memory, in order,
// and written before anything else once it takes them again: tried again with every line, every flush
// and every few seconds meanwhile. The first failure is reported through the fault report.
// A successful write of the counting data file marks the rows it covered;
// once every journalled row is covered the journal is rotated (the clean end). At start-up a journal
// still holding uncovered rows is what an unclean end left behind (recover()).
//
// Every line checks itself (CRC-32 of the line's text), so a line torn by the kill is dropped and never
// read as a row. Rows are keyed by their count and number; the highest sequence number of a key wins,
// so a row journalled many times is recovered once, in its latest state.
namespace journal {

inline constexpr char kFileName[] = "Zolt_Journal.txt";
inline constexpr char kRotatedName[] = "Zolt_Journal.old.txt";

// One journalled state of a row.
struct Entry {
    quint64 seq = 0;     // grows with every event of a count session
    quint64 countId = 0; // the count the row belongs to (unique across runs)
    QDateTime time;
    char mode = '0'; // the record layout: '0' totalize, '1'-'3' batch and prepared file, ...
    QString operatorName;
    bool removed = false; // the row was taken off the list
    ResultRow row;        // cells (cell 0 the row number) and check mark
};

// A line without its end, and back; nullopt for a line that is torn, altered or not a row line.
QString encodeEntry(const Entry& e);
std::optional<Entry> decodeEntry(const QString& line);
// The line noting that the counting data file covered a row in the state of seq.
QString encodeWritten(quint64 countId, int rowNumber, quint64 seq);
struct Written {
    quint64 countId = 0;
    int rowNumber = 0;
    quint64 seq = 0;
};
std::optional<Written> decodeWritten(const QString& line);

// What a journal holds that no data file write covered.
struct Found {
    QList<Entry> rows; // latest state of each uncovered row, by count then row number
    // For each of rows, the earlier state of that row a data file write covered (what the data file
    // holds for it), or an entry with seq 0 when none did.
    QList<Entry> written;
    int badLines = 0; // lines that failed their check (a torn last line is one)
};
// history: the rotated journal before lines, read only for the data file's marks and the states they
// name (a row may change after the write that rotated the journal).
Found scan(const QStringList& lines, const QStringList& history = {});
Found recover(const QString& path);

// Why no file can be written in folder now (missing, read-only, full), or nothing when one can: a small
// file is written, synced to the disk and removed. Also names an existing journal file that cannot be
// appended to.
std::optional<QString> writeProblem(const QString& folder);

// How the journal's lines reach the disk.
struct SyncPolicy {
    // Syncs the file's written data to the disk; true when it did. Default: fdatasync.
    std::function<bool(int fd)> sync;
    // The sync thread waits for flush() or the close instead of syncing each write at once (tests).
    bool onRequestOnly = false;
};

// What the sync thread did, for the benchmark.
struct SyncStats {
    quint64 writes = 0;
    quint64 syncs = 0;
    // From the first write a sync covered to the end of that sync.
    std::chrono::nanoseconds maxLag{0};
    std::chrono::nanoseconds totalLag{0};
};

class Journal {
public:
    // path: the journal file (its folder must exist; the journal never creates it).
    explicit Journal(QString path, SyncPolicy policy = {});
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    QString path() const { return m_path; }

    // Appends the entry and asks the sync thread for a sync; does not wait for it. False when the
    // file cannot be written now: the line is kept in memory and written once it can be (the first
    // failure is said on the diagnostic output and through the fault report; counting goes on).
    bool record(const Entry& e);
    // Called once when lines first cannot be written (again after they could be), with the reason; on
    // the thread that wrote, outside the journal's lock. It must not wait for the interface thread.
    void setFaultReport(std::function<void(const QString& reason)> report);
    // Waits until everything written so far is synced to the disk. False when a sync failed since the
    // journal was opened (said once on the diagnostic output).
    bool flush();
    // Lines written, and lines the last completed sync covered.
    quint64 written() const;
    // True while lines are held in memory only: the file does not hold every row.
    bool lostAny() const;
    quint64 synced() const;
    SyncStats stats() const;
    // The counting data file was rewritten from these rows (each carries its count and sequence number):
    // the checked ones numbered 1 to rowCount are noted as covered, and the journal is rotated once nothing
    // it holds is uncovered.
    void markWritten(const ResultRows& rows, int rowCount);
    // Syncs, then renames the journal to kRotatedName beside it (replacing an older one).
    bool rotate();
    // Syncs what was written and ends the sync thread; the destructor does it too. Writing after it
    // syncs at once on the caller's thread.
    void close();

    // The journal the station's data file writer marks; none in tests that do not set one.
    static void setStation(Journal* j);
    static Journal* station();

private:
    using Lock = std::unique_lock<std::mutex>;
    bool openLocked();
    // Writes what is held in memory, then bytes (kept in memory too when they cannot be written).
    bool appendLocked(Lock& l, const QByteArray& bytes);
    // Hands a fault found under the lock to the fault report, outside it.
    void reportFault(Lock& l);
    bool flushLocked(Lock& l);
    void closeFileLocked(Lock& l);
    bool rotateLocked(Lock& l);
    // Syncs every line written so far (one sync at a time); the lock is let go during the sync itself.
    void syncPendingLocked(Lock& l);
    void syncLoop();
    struct Key {
        quint64 countId;
        int row;
        bool operator==(const Key& o) const { return countId == o.countId && row == o.row; }
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.countId, k.row); }

    const QString m_path;
    const SyncPolicy m_policy;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // the sync thread: something to sync, or the close
    std::condition_variable m_done; // flush() and the file's close: a sync ended
    int m_fd = -1;
    bool m_failing = false; // the last write failed; the next failure is not reported again
    QByteArray m_backlog;   // lines not yet in the file, in order
    std::optional<QString> m_unreported;
    std::function<void(const QString&)> m_faultReport;
    bool m_syncWarned = false;
    bool m_syncFailed = false;
    // Lines written; the lines the sync under way (or the last one) covers; the lines synced; the lines
    // a flush() waits for. A sync covers every line written before it started.
    quint64 m_written = 0;
    quint64 m_claimed = 0;
    quint64 m_synced = 0;
    quint64 m_requested = 0;
    bool m_syncing = false;
    bool m_stop = false;
    bool m_threadRunning = false;
    bool m_lineEndFirst = false;                            // the file ends in a torn line
    std::chrono::steady_clock::time_point m_firstUnclaimed; // the oldest line no sync covers yet
    SyncStats m_stats;
    std::thread m_thread;
    QHash<Key, quint64> m_pending; // rows journalled and not yet covered: their latest sequence number
    static std::atomic<Journal*> s_station;
};

} // namespace journal
