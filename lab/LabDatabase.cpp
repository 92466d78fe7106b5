/*
 * Opens named Qt SQL connections to the lab's PostgreSQL database and brings its schema up to
 * kSchemaVersion. connect reads the password through readPassword, reuses or registers the named
 * QPSQL connection, passes libpq options and opens it; disconnect closes the connection and
 * removes it from Qt's registry. migrate, in one transaction under an advisory lock, creates the
 * zolt_schema bookkeeping table, reads the current version with schemaVersion and runs each
 * missing entry of the migrations list in order, recording every version it applies. Any failure
 * rolls the whole transaction back, so the database keeps the version it had.
 */
#include "lab/LabDatabase.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace lab {

namespace {

// Migration n takes the schema from version n-1 to n. Released migrations are never edited: a change
// is a new one at the end.
const QList<QStringList>& migrations() {
    // Indexed by the version being left: entry 0 (migration 1) runs when the version read is 0.
    // The list must hold kSchemaVersion entries, as migrate calls at(version) for each version
    // below it. The primary keys of count_rows and inventory_changes are what let the shipper's ON
    // CONFLICT DO NOTHING drop items sent a second time.
    static const QList<QStringList> m{
        // 1: stations, every journalled state of a finished row, every inventory change.
        {
            "CREATE TABLE stations ("
            " name text PRIMARY KEY,"
            " first_shipped timestamptz NOT NULL DEFAULT now(),"
            " last_shipped timestamptz NOT NULL DEFAULT now(),"
            " last_seen timestamptz NOT NULL DEFAULT now())",
            "CREATE TABLE count_rows ("
            " station text NOT NULL REFERENCES stations(name),"
            " count_id bigint NOT NULL,"
            " seq bigint NOT NULL,"
            " row_no integer NOT NULL,"
            " layout char(1) NOT NULL,"
            " recorded timestamptz,"
            " operator text NOT NULL,"
            " checked boolean NOT NULL,"
            " removed boolean NOT NULL,"
            " source text NOT NULL,"
            " crop text NOT NULL,"
            " cells jsonb NOT NULL,"
            " shipped timestamptz NOT NULL DEFAULT now(),"
            " PRIMARY KEY (station, count_id, seq))",
            "CREATE INDEX count_rows_recorded ON count_rows (recorded)",
            "CREATE INDEX count_rows_row ON count_rows (station, count_id, row_no, seq DESC)",
            "CREATE TABLE inventory_changes ("
            " station text NOT NULL REFERENCES stations(name),"
            " serial bigint NOT NULL,"
            " source text NOT NULL,"
            " remainder text NOT NULL,"
            " recorded timestamptz,"
            " removed boolean NOT NULL,"
            " shipped timestamptz NOT NULL DEFAULT now(),"
            " PRIMARY KEY (station, serial))",
            "CREATE INDEX inventory_changes_source ON inventory_changes (source, station, recorded DESC)",
        },
    };
    return m;
}

// Callers chain calls with &&, so the first failing statement stops the rest and its message is
// the one kept; error may be null.
bool run(QSqlQuery& q, const QString& sql, QString* error) {
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

} // namespace

// A refused password file fails before Qt SQL is touched; an empty passwordFile gives no password
// and no error.
bool connect(const QString& connectionName, const Settings& s, QString* error, int timeoutSeconds) {
    const Password password = readPassword(s.passwordFile);
    if (!password.error.isEmpty()) {
        if (error)
            *error = password.error;
        return false;
    }
    // database(name, false) returns a registered connection without opening it; adding the same
    // name again would replace the registered one.
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                              : QSqlDatabase::addDatabase("QPSQL", connectionName);
    // Invalid when Qt cannot load the QPSQL driver.
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("the PostgreSQL driver of Qt SQL is not installed (libqt6sql6-psql)");
        return false;
    }
    db.setHostName(s.host);
    // A port of 0 or less leaves the driver's default; readSettings already defaults to 5432.
    if (s.port > 0)
        db.setPort(s.port);
    db.setDatabaseName(s.database);
    db.setUserName(s.user);
    // With no password an empty one is set, and libpq then looks in its own password file.
    db.setPassword(password.password.value_or(QString()));
    // libpq takes these as key=value pairs joined by ';'. With keepalives after 5 s idle and 2
    // probes 2 s apart, a silent server is given up about 5 + 2 × 2 = 9 s after traffic stops.
    QStringList options{QStringLiteral("connect_timeout=%1").arg(timeoutSeconds),
                        QStringLiteral("application_name=zolt"),
                        // A server gone without a word (cable, power) is noticed within seconds.
                        QStringLiteral("keepalives=1"), QStringLiteral("keepalives_idle=5"),
                        QStringLiteral("keepalives_interval=2"), QStringLiteral("keepalives_count=2")};
    // An empty sslMode leaves libpq's default mode.
    if (!s.sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + s.sslMode;
    db.setConnectOptions(options.join(';'));
    if (db.open())
        return true;
    if (error)
        *error = db.lastError().text().simplified();
    db.close();
    return false;
}

void disconnect(const QString& connectionName) {
    {
        // The handle lives in its own block because removeDatabase must run with no QSqlDatabase
        // copy of the connection alive, or Qt warns that it is still in use.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

// 0 when zolt_schema does not exist (to_regclass gives NULL), -1 when it exists but cannot be
// read, otherwise the highest version recorded, 0 for an empty table.
int schemaVersion(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec("SELECT to_regclass('zolt_schema') IS NOT NULL") || !q.next() || !q.value(0).toBool())
        return 0;
    if (!q.exec("SELECT coalesce(max(version), 0) FROM zolt_schema") || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool migrate(QSqlDatabase& db, QString* error) {
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // SET LOCAL lowers the message level, hiding the notice CREATE TABLE IF NOT EXISTS gives for
    // an existing table, for this transaction only; the advisory lock with its fixed key is
    // likewise released by commit or rollback, and a second caller blocks on it until then.
    QSqlQuery q(db);
    // One migrating station at a time; the others then find the schema current.
    bool ok = run(q, "SET LOCAL client_min_messages = warning", error) &&
              run(q, "SELECT pg_advisory_xact_lock(7301)", error) &&
              run(q, "CREATE TABLE IF NOT EXISTS zolt_schema (version integer PRIMARY KEY,"
                     " applied timestamptz NOT NULL DEFAULT now())",
                  error);
    // Read only after the lock is held, so a caller that waited sees the versions the other one
    // committed.
    int version = ok ? schemaVersion(db) : -1;
    if (ok && version < 0) {
        ok = false;
        if (error)
            *error = QStringLiteral("the schema version cannot be read");
    }
    if (ok && version > kSchemaVersion) {
        ok = false;
        if (error)
            *error = QStringLiteral("the database has schema version %1, newer than this program's %2")
                         .arg(version)
                         .arg(kSchemaVersion);
    }
    // Example: version 0 and kSchemaVersion 1 run every statement of migrations().at(0), insert
    // version 1, and the loop ends.
    for (; ok && version < kSchemaVersion; ++version) {
        for (const QString& sql : migrations().at(version))
            if (!(ok = run(q, sql, error)))
                break;
        if (ok)
            ok = run(q, QStringLiteral("INSERT INTO zolt_schema (version) VALUES (%1)").arg(version + 1), error);
    }
    if (ok && db.commit())
        return true;
    // When ok is still true the failure is commit's own; otherwise error already holds the earlier
    // message.
    if (ok && error)
        *error = db.lastError().text();
    // Undoes every migration of this call and the creation of zolt_schema.
    db.rollback();
    return false;
}

} // namespace lab
