/*
 * Runs a background thread that ships outbox items to the lab database in batches. add writes each
 * item to the Outbox on the caller's thread and wakes the thread; run connects, migrates and
 * heartbeats, then repeatedly takes pending items, inserts them in one transaction with shipBatch
 * and moves the outbox cursor, backing off between failed attempts. m_mutex guards the stop and
 * wake flags and the status; m_wake wakes the thread, and m_shippedCv tells waiters that items
 * shipped or that the thread finished. start launches the thread, and stop, also called by the
 * destructor, ends it.
 */
#include "lab/Shipper.h"

#include "lab/LabDatabase.h"
#include "store/RowLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace lab {

namespace {

// Numbers the instances so each Shipper gets a Qt SQL connection name of its own.
std::atomic<int> s_connections{0};

// Stored as a compact JSON array of strings, so cells "1" and "x" become ["1","x"]; the insert
// casts it to jsonb.
QString cellsJson(const QStringList& cells) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(cells)).toJson(QJsonDocument::Compact));
}

// A null text would be bound as SQL NULL; the lab's columns hold text, empty or not.
QString text(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}

QString cropOf(const journal::Entry& e) {
    // The crop is the cell in the seed column of the row's layout; with no layout it is a null
    // string, which text() turns into "".
    const rowlayout::Layout layout = rowlayout::layoutOf(e.mode);
    return layout == rowlayout::Layout::None ? QString() : e.row.cell(rowlayout::columns(layout).seed);
}

// placeholders(2, 3) gives "(?,?,?),(?,?,?)": one statement inserts the whole batch, with values
// bound row after row.
QString placeholders(int rows, int columns) {
    const QString one = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(',') + QLatin1Char(')');
    return QStringList(rows, one).join(',');
}

} // namespace

QString statusLine(const LinkStatus& s) {
    // One waiting gives "1 row waiting", three give "3 rows waiting".
    const QString waiting = QStringLiteral("%1 row%2 waiting").arg(s.waiting).arg(s.waiting == 1 ? "" : "s");
    switch (s.state) {
    case LinkStatus::State::Starting:
        return QStringLiteral("Lab database: connecting");
    case LinkStatus::State::Connected:
        return s.waiting ? QStringLiteral("Lab database: ") + waiting : QStringLiteral("Lab database: connected");
    case LinkStatus::State::Unreachable:
        // Falls out of the switch to the unreachable line below, which shows since as local HH:mm.
        break;
    }
    QString line = QStringLiteral("Lab database: not reachable since ") + s.since.toString("HH:mm");
    if (s.waiting)
        line += QStringLiteral(", ") + waiting;
    return line;
}

// The second instance, for example, uses the connection "zolt-lab-shipper-2".
Shipper::Shipper(Settings settings, const QString& dataFolder, ShipperOptions options)
    : m_settings(std::move(settings)), m_options(options),
      m_connection(QStringLiteral("zolt-lab-shipper-%1").arg(++s_connections)), m_outbox(dataFolder),
      // Test hook: the station dies between the batch's commit and the cursor's write.
      m_killAfterCommit(qEnvironmentVariableIntValue("ZOLT_LAB_KILL_AFTER_COMMIT") == 1) {
    // Seeded from the outbox so status reports the backlog before the thread first runs.
    m_status.waiting = m_outbox.waiting();
}

Shipper::~Shipper() {
    stop();
}

void Shipper::start() {
    std::lock_guard l(m_mutex);
    // A start while the thread is running does nothing.
    if (m_thread.joinable())
        return;
    // Both flags are reset so a shipper whose thread was joined can start again.
    m_stop = false;
    m_finished = false;
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "Lab Shipper");
        run();
    });
}

// Sets the stop flag and wakes run, then waits up to patience for run to set m_finished; a thread
// still busy then is detached and false returned.
bool Shipper::stop(std::chrono::milliseconds patience) {
    std::unique_lock l(m_mutex);
    m_stop = true;
    m_wake.notify_all();
    if (!m_thread.joinable())
        return true;
    if (!m_shippedCv.wait_for(l, patience, [&] { return m_finished; })) {
        m_thread.detach();
        return false;
    }
    l.unlock();
    m_thread.join();
    return true;
}

// The item is written first; m_added is then set under the lock so run's idle wait ends early. The
// thread is woken even when the write failed.
bool Shipper::add(const journal::Entry& row) {
    const bool ok = m_outbox.add(row);
    {
        std::lock_guard l(m_mutex);
        m_added = true;
    }
    m_wake.notify_one();
    return ok;
}

bool Shipper::add(const InventoryChange& change) {
    const bool ok = m_outbox.add(change);
    {
        std::lock_guard l(m_mutex);
        m_added = true;
    }
    m_wake.notify_one();
    return ok;
}

// waiting is read fresh from the outbox rather than the stored copy; the outbox's own lock is
// taken inside m_mutex here and in waitUntilShipped.
LinkStatus Shipper::status() const {
    std::lock_guard l(m_mutex);
    LinkStatus s = m_status;
    s.waiting = m_outbox.waiting();
    return s;
}

// Re-checked on each notify of m_shippedCv, which run sends after every batch and whenever it
// finds nothing pending.
bool Shipper::waitUntilShipped(std::chrono::milliseconds timeout) {
    std::unique_lock l(m_mutex);
    return m_shippedCv.wait_for(l, timeout, [&] { return m_outbox.waiting() == 0; });
}

// Prints once per change to Unreachable, and since keeps the time of that first failure, while
// error takes the latest message.
void Shipper::setUnreachable(const QString& error) {
    std::lock_guard l(m_mutex);
    if (m_status.state != LinkStatus::State::Unreachable) {
        m_status.since = QDateTime::currentDateTime();
        std::printf("Lab database not reachable: %s\n", qPrintable(error));
        std::fflush(stdout);
    }
    m_status.state = LinkStatus::State::Unreachable;
    m_status.error = error;
}

// Prints only when coming back from Unreachable, not on the first connection after Starting.
void Shipper::setConnected() {
    std::lock_guard l(m_mutex);
    if (m_status.state == LinkStatus::State::Unreachable) {
        std::printf("Lab database reachable again\n");
        std::fflush(stdout);
    }
    m_status.state = LinkStatus::State::Connected;
    m_status.error.clear();
}

// items must not be empty, since the cursor moves to items.last().serial. Rows and inventory
// changes are split, each keeping its order, and inserted with a station update in one
// transaction; the cursor moves only after commit.
bool Shipper::shipBatch(const QList<Item>& items, QString* error) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QList<const Item*> rows;
    QList<const Item*> changes;
    for (const Item& i : items)
        (i.row ? rows : changes) << &i;
    // Any failed statement rolls the transaction back and reports the query's own message.
    auto fail = [&](const QSqlQuery& q) {
        *error = q.lastError().text().simplified();
        db.rollback();
        return false;
    };
    if (!db.transaction()) {
        *error = db.lastError().text().simplified();
        return false;
    }
    QSqlQuery q(db);
    // A new station row takes the column defaults; an existing one gets last_shipped and last_seen
    // set to now.
    q.prepare("INSERT INTO stations (name) VALUES (?) ON CONFLICT (name) DO UPDATE SET last_shipped = now(),"
              " last_seen = now()");
    q.addBindValue(m_settings.station);
    if (!q.exec())
        return fail(q);
    if (!rows.isEmpty()) {
        // Replacing "?)" with "?::jsonb)" casts the twelfth value of each group, the cells, to
        // jsonb. ON CONFLICT DO NOTHING drops rows already held under the same station, count_id
        // and seq.
        q.prepare("INSERT INTO count_rows (station, count_id, seq, row_no, layout, recorded, operator, checked,"
                  " removed, source, crop, cells) VALUES " +
                  placeholders(int(rows.size()), 12).replace(QLatin1String("?)"), QLatin1String("?::jsonb)")) +
                  " ON CONFLICT DO NOTHING");
        for (const Item* i : rows) {
            const journal::Entry& e = *i->row;
            q.addBindValue(m_settings.station);
            q.addBindValue(qint64(e.countId));
            q.addBindValue(qint64(e.seq));
            // The row number is the row's first cell; text that is no number binds 0.
            q.addBindValue(e.row.cell(0).toInt());
            q.addBindValue(QString(QChar::fromLatin1(e.mode)));
            q.addBindValue(e.time.toUTC());
            q.addBindValue(text(e.operatorName));
            q.addBindValue(e.row.checked);
            q.addBindValue(e.removed);
            q.addBindValue(text(e.row.cell(1)));
            q.addBindValue(text(cropOf(e)));
            q.addBindValue(cellsJson(e.row.cells));
        }
        if (!q.exec())
            return fail(q);
    }
    if (!changes.isEmpty()) {
        q.prepare("INSERT INTO inventory_changes (station, serial, source, remainder, recorded, removed) VALUES " +
                  placeholders(int(changes.size()), 6) + " ON CONFLICT DO NOTHING");
        for (const Item* i : changes) {
            q.addBindValue(m_settings.station);
            // Inventory changes are keyed by the outbox serial, so a change sent again hits the
            // same key and is dropped.
            q.addBindValue(qint64(i->serial));
            q.addBindValue(text(i->inventory->source));
            q.addBindValue(text(i->inventory->remainder));
            q.addBindValue(i->inventory->time.toUTC());
            q.addBindValue(i->inventory->removed);
        }
        if (!q.exec())
            return fail(q);
    }
    if (!db.commit()) {
        *error = db.lastError().text().simplified();
        db.rollback();
        return false;
    }
    // Killing the station here leaves a committed batch the cursor does not cover; after a restart
    // it is sent again and the conflicts drop it.
    if (m_killAfterCommit)
        std::raise(SIGKILL);
    // The result is not checked: when the cursor is not written, markShipped leaves the items
    // pending, and the next batch sends them again.
    m_outbox.markShipped(items.last().serial);
    return true;
}

// Touches only last_seen, so the lab tells a present station from one that shipped.
bool Shipper::heartbeat(QString* error) {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare("INSERT INTO stations (name) VALUES (?) ON CONFLICT (name) DO UPDATE SET last_seen = now()");
    q.addBindValue(m_settings.station);
    if (q.exec())
        return true;
    *error = q.lastError().text().simplified();
    return false;
}

void Shipper::run() {
    using namespace std::chrono;
    milliseconds retry = m_options.firstRetry;
    bool open = false;
    // Waits up to d; a stop ends any wait, an add ends it only when untilAdded. m_added is cleared
    // either way, and the outbox is read again after each wait, so an item added meanwhile is
    // still found.
    auto waitFor = [&](milliseconds d, bool untilAdded) {
        std::unique_lock l(m_mutex);
        m_wake.wait_for(l, d, [&] { return m_stop || (untilAdded && m_added); });
        m_added = false;
        return !m_stop;
    };
    // Drops the connection, marks the link unreachable and waits retry before the next attempt,
    // doubling it up to lastRetry: with 1 s and 60 s the waits go 1, 2, 4 and so on to 32, then 60
    // each time. False once a stop was asked.
    auto failed = [&](const QString& error) {
        if (open)
            lab::disconnect(m_connection);
        open = false;
        setUnreachable(error);
        const bool goOn = waitFor(retry, false);
        retry = std::min(retry * 2, m_options.lastRetry);
        return goOn;
    };
    for (;;) {
        {
            std::lock_guard l(m_mutex);
            if (m_stop)
                break;
        }
        QString error;
        // A new connection is migrated and heartbeated before anything ships; either failing
        // counts as a failed connection.
        if (!open) {
            if (!lab::connect(m_connection, m_settings, &error, m_options.connectTimeoutSeconds)) {
                if (!failed(error))
                    break;
                continue;
            }
            open = true;
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (!lab::migrate(db, &error) || !heartbeat(&error)) {
                if (!failed(error))
                    break;
                continue;
            }
        }
        // Items of a failed batch stay pending in the outbox and come back here on the next
        // attempt.
        const QList<Item> items = m_outbox.pending(m_options.batch);
        // Nothing to ship: the link is connected, the back-off starts over, waitUntilShipped
        // callers are woken, and the thread waits idleCheck or until an add.
        if (items.isEmpty()) {
            setConnected();
            retry = m_options.firstRetry;
            m_shippedCv.notify_all();
            if (!waitFor(m_options.idleCheck, true))
                break;
            // An idle link is checked now and then, so the start screen does not call a dead one connected,
            // and the lab sees the station is there.
            if (m_outbox.waiting() == 0 && !heartbeat(&error) && !failed(error))
                break;
            continue;
        }
        if (!shipBatch(items, &error)) {
            if (!failed(error))
                break;
            continue;
        }
        setConnected();
        retry = m_options.firstRetry;
        {
            std::lock_guard l(m_mutex);
            // Counts items of both kinds, rows and inventory changes.
            m_status.shippedTotal += quint64(items.size());
        }
        m_shippedCv.notify_all();
    }
    // Closes the connection, then marks the thread finished under the lock and notifies, which
    // releases stop's wait.
    if (open)
        lab::disconnect(m_connection);
    std::lock_guard l(m_mutex);
    m_finished = true;
    m_shippedCv.notify_all();
}

} // namespace lab
