#pragma once

#include "lab/LabSettings.h"
#include "lab/Outbox.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ships the outbox to the lab database on a thread of its own ("Lab Shipper"). Adding an item is a
// write to the outbox file and a wake-up: the caller (the counting thread, the interface thread) never
// waits for the database. Items go in batches, each batch in one transaction whose inserts skip the
// identities the database already holds (a row's station, count and sequence number; an inventory
// change's station and serial), and the cursor is written only after the commit: a station killed
// between the two sends the batch again and nothing arrives twice.
namespace lab {

struct ShipperOptions {
    std::chrono::milliseconds firstRetry{1000}; // after a failure; doubled each time up to lastRetry
    std::chrono::milliseconds lastRetry{30000};
    std::chrono::milliseconds idleCheck{15000}; // how often an idle link is checked
    int batch = 500;
    int connectTimeoutSeconds = 5;
};

struct LinkStatus {
    enum class State { Starting, Connected, Unreachable };
    State state = State::Starting;
    quint64 waiting = 0;
    QDateTime since; // Unreachable: since when
    QString error;   // Unreachable: why (never the password)
    quint64 shippedTotal = 0;
};

// The start screen's line, such as "Lab database: connected".
QString statusLine(const LinkStatus& status);

class Shipper {
public:
    Shipper(Settings settings, const QString& dataFolder, ShipperOptions options = {});
    ~Shipper();
    Shipper(const Shipper&) = delete;
    Shipper& operator=(const Shipper&) = delete;

    void start();
    // Ends the thread; what is not shipped waits in the outbox for the next start. True when it ended
    // within patience; otherwise (a connection attempt under way) it is left to end with the process,
    // and the shipper must then never be destroyed.
    bool stop(std::chrono::milliseconds patience = std::chrono::hours(1));

    // Any thread; never waits for the database.
    bool add(const journal::Entry& row);
    bool add(const InventoryChange& change);

    LinkStatus status() const;
    // Waits until nothing waits (tests, benchmark); false on timeout.
    bool waitUntilShipped(std::chrono::milliseconds timeout);

private:
    void run();
    // Ships one batch; false when the database failed (the batch stays).
    bool shipBatch(const QList<Item>& items, QString* error);
    // Notes the station as present (its row in stations); false when the database failed.
    bool heartbeat(QString* error);
    void setUnreachable(const QString& error);
    void setConnected();

    const Settings m_settings;
    const ShipperOptions m_options;
    const QString m_connection;
    Outbox m_outbox;
    const bool m_killAfterCommit;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_shippedCv;
    bool m_stop = false;
    bool m_added = false;
    bool m_finished = false;
    LinkStatus m_status;
    std::thread m_thread;
};

} // namespace lab
