#pragma once

#include "store/Journal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <mutex>
#include <optional>

// What waits to reach the lab database, kept in the station's "Counter Data" folder so nothing waits in
// memory alone:
//   "Zolt_Lab_Outbox.txt"  one line per finished-row event (the journal's own line) or inventory change,
//                          each with a serial number that only grows, and a check of its own;
//   "Zolt_Lab_Shipped.txt" the serial of the last line the database took (replaced by rename).
// The journal itself is rotated once the counting data file covers its rows, which may be long before
// the database is back; the outbox is emptied only once everything in it was shipped.
// Appending costs the caller a write; the shipper syncs the file before it reads it.
namespace lab {

inline constexpr char kOutboxName[] = "Zolt_Lab_Outbox.txt";
inline constexpr char kCursorName[] = "Zolt_Lab_Shipped.txt";

struct InventoryChange {
    QString source;
    QString remainder; // a count as decimal text, or "Empty"; empty when removed
    QDateTime time;
    bool removed = false;
};

struct Item {
    quint64 serial = 0;
    std::optional<journal::Entry> row;
    std::optional<InventoryChange> inventory;
};

// The lines, each without its line end (exposed for tests).
QString encodeItem(const Item& item);
std::optional<Item> decodeItem(const QString& line);

class Outbox {
public:
    // folder: the "Counter Data" folder (must exist; never created here).
    explicit Outbox(QString folder);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Any thread. False when the line could not be written (the folder's own fault report tells).
    bool add(const journal::Entry& row);
    bool add(const InventoryChange& change);

    // Shipper's side: syncs the file, then up to max items not yet shipped, in order.
    QList<Item> pending(int max);
    // The database took every item up to serial: noted (synced, by rename) before anything else, and
    // the file is emptied once it holds nothing more.
    bool markShipped(quint64 serial);
    quint64 shipped() const;
    // Items added and not yet shipped.
    quint64 waiting() const;

private:
    bool append(Item item);
    bool openLocked();

    const QString m_folder;
    const QString m_path;
    const QString m_cursorPath;
    mutable std::mutex m_mutex;
    int m_fd = -1;
    bool m_lineEndFirst = false;
    quint64 m_next = 1;    // the serial of the next item
    quint64 m_shipped = 0; // the cursor
    qint64 m_readOffset = 0;
    QList<Item> m_read; // read from the file, not yet shipped
};

} // namespace lab
