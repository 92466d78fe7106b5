#pragma once

#include "store/ResultRow.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <optional>

// The journal of finished rows: each time a row of the count reaches a state worth keeping (a source
// done, a packet discharged, a row closed, a remainder stored) the row is appended as one line and
// flushed to the disk before the call returns, so a crash, a kill or a power cut loses nothing the
// operator saw finished. A successful write of the counting data file marks the rows it covered;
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
    quint64 seq = 0;       // grows with every event of a count session
    quint64 countId = 0;   // the count the row belongs to (unique across runs)
    QDateTime time;
    char mode = '0';       // the record layout: '0' totalize, '1'-'3' batch and prepared file, ...
    QString operatorName;
    bool removed = false;  // the row was taken off the list
    ResultRow row;         // cells (cell 0 the row number) and check mark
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
    int badLines = 0;  // lines that failed their check (a torn last line is one)
};
Found scan(const QStringList& lines);
Found recover(const QString& path);

class Journal {
public:
    // path: the journal file (its folder must exist; the journal never creates it).
    explicit Journal(QString path);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    QString path() const { return m_path; }

    // Appends the entry and flushes it to the disk. False when the file cannot be written (said once
    // on the diagnostic output; counting goes on).
    bool record(const Entry& e);
    // The counting data file was rewritten from these rows (each carries its count and sequence number):
    // the checked ones numbered 1 to iTotal are noted as covered, and the journal is rotated once nothing
    // it holds is uncovered.
    void markWritten(const ResultRows& rows, int iTotal);
    // Renames the journal to kRotatedName beside it (replacing an older one).
    bool rotate();

    // The journal the station's data file writer marks; none in tests that do not set one.
    static void setStation(Journal* j);
    static Journal* station();

private:
    bool openLocked();
    bool appendLocked(const QByteArray& bytes);
    bool rotateLocked();
    struct Key {
        quint64 countId;
        int row;
        bool operator==(const Key& o) const { return countId == o.countId && row == o.row; }
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.countId, k.row); }

    const QString m_path;
    QMutex m_mutex;
    QFile m_file;
    bool m_warned = false;
    QHash<Key, quint64> m_pending; // rows journalled and not yet covered: their latest sequence number
    static std::atomic<Journal*> s_station;
};

} // namespace journal
