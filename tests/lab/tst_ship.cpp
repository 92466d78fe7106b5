/*
 * Runs lab::Shipper against a private PostgreSQL server and checks in the database that rows and
 * inventory changes arrive completely and exactly once. Each test gets a new database from
 * freshDatabase and reads it through a separate "check" connection with scalar or QSqlQuery, and
 * cleanup closes that connection. Several tests stop and restart the server while a shipper works,
 * so init starts it again when a failed test left it stopped. One test runs lab_shipchild, which
 * dies right after its first commit, to show that a batch sent again is not stored twice.
 */
#include "PgServer.h"
#include "lab/LabDatabase.h"
#include "lab/Shipper.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Fast retries: the tests wait for the link to come back, not for a station's patience.
lab::ShipperOptions quick() {
    // Short retry intervals and a 2-second connect timeout let Unreachable and recovery show up
    // within the tests' waits of 20 to 30 seconds.
    lab::ShipperOptions o;
    o.firstRetry = 50ms;
    o.lastRetry = 200ms;
    o.idleCheck = 200ms;
    o.connectTimeoutSeconds = 2;
    return o;
}

// Without cells the row gets S<seq>, Corn, A1, 250 and an empty cell after its number: seq 4 and
// number 4 give {"4","S4","Corn","A1","250",""}. Mode is '0' unless given.
journal::Entry row(quint64 countId, quint64 seq, int number, const QStringList& cells = {}, char mode = '0') {
    journal::Entry e;
    e.countId = countId;
    e.seq = seq;
    e.mode = mode;
    e.time = QDateTime::currentDateTime();
    e.operatorName = QStringLiteral("001");
    e.row.checked = true;
    e.row.cells = QStringList{QString::number(number)} +
                  (cells.isEmpty() ? QStringList{QStringLiteral("S%1").arg(seq), "Corn", "A1", "250", ""} : cells);
    return e;
}

} // namespace

class TestLabShip : public QObject {
    Q_OBJECT

    PgServer m_server;
    int m_databases = 0;

    // A fresh database for one test, and a connection to it for the test's own queries.
    QString freshDatabase() {
        // A counter names the databases lab1, lab2 and so on, so no two tests in one run share a
        // database.
        const QString name = QStringLiteral("lab%1").arg(++m_databases);
        QString error;
        // A failure is only warned about; the test then fails on its own queries.
        if (!m_server.createDatabase(name, &error))
            qWarning("%s", qPrintable(error));
        QString e2;
        // The error is dropped; if the connection failed, scalar returns -1 and the comparison
        // fails.
        lab::connect("check", m_server.settings("check", name), &e2);
        return name;
    }
    // Returns the first column of the first row, or -1 with a warning when the query fails or
    // returns no row.
    qint64 scalar(const QString& sql) {
        QSqlQuery q(QSqlDatabase::database("check", false));
        if (!q.exec(sql) || !q.next()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return -1;
        }
        return q.value(0).toLongLong();
    }

private slots:
    void initTestCase() {
        if (PgServer::binDir().isEmpty() && !PgServer::mustRun())
            QSKIP("no PostgreSQL server installed (scripts/setup installs it)");
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }
    void init() {
        // A test that failed with the server stopped leaves it to the next one to start it again.
        QString error;
        QVERIFY2(m_server.running() || m_server.start(&error), qPrintable(error));
    }
    void cleanup() { lab::disconnect("check"); }
    void cleanupTestCase() { m_server.stop(); }

    void rowsAndInventory_arriveWithEveryCell() {
        const QString db = freshDatabase();
        QTemporaryDir folder;
        // Cells with a tab, a newline, quotes, a comma, non-ASCII text and a backslash, shipped
        // with mode '2', must come back unchanged in the JSON cells column.
        const QStringList cells{"SRC\t1", "Line\nbreak \"quoted\", comma", "", "Ünïcödé ✓", "back\\slash", "x"};
        {
            // The shipper lives in this block, so it is destroyed before the queries below run.
            lab::Shipper shipper(m_server.settings("Station A", db), folder.path(), quick());
            QVERIFY(shipper.add(row(11, 1, 1, cells, '2')));
            journal::Entry removed = row(11, 2, 2);
            removed.removed = true;
            QVERIFY(shipper.add(removed));
            const QDateTime when = QDateTime::fromString("2026-03-04T10:42:17.250", Qt::ISODateWithMs);
            QVERIFY(shipper.add(lab::InventoryChange{"SRC;7", "1234", when, false}));
            // The second change to the same source is a removal with an empty remainder.
            QVERIFY(shipper.add(lab::InventoryChange{"SRC;7", "", when.addSecs(60), true}));
            shipper.start();
            QVERIFY2(shipper.waitUntilShipped(30s), qPrintable(shipper.status().error));
            QCOMPARE(shipper.status().state, lab::LinkStatus::State::Connected);
            QCOMPARE(lab::statusLine(shipper.status()), QStringLiteral("Lab database: connected"));
        }
        QSqlQuery q(QSqlDatabase::database("check", false));
        // ORDER BY seq puts the seq 1 row first and the removed seq 2 row second.
        QVERIFY(q.exec("SELECT station, count_id, seq, row_no, layout, operator, checked, removed, source, crop,"
                       " cells::text FROM count_rows ORDER BY seq"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Station A"));
        QCOMPARE(q.value(1).toLongLong(), 11);
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(4).toString(), QStringLiteral("2"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("001"));
        QCOMPARE(q.value(6).toBool(), true);
        QCOMPARE(q.value(7).toBool(), false);
        QCOMPARE(q.value(8).toString(), QStringLiteral("SRC\t1"));
        QCOMPARE(q.value(9).toString(), QString()); // a batch row names no crop
        QStringList got;
        for (const QJsonValue& v : QJsonDocument::fromJson(q.value(10).toString().toUtf8()).array())
            got << v.toString();
        // The cells column holds the row number "1" followed by the six given cells.
        QCOMPARE(got, QStringList{"1"} + cells);
        QVERIFY(q.next());
        QCOMPARE(q.value(7).toBool(), true);
        QCOMPARE(q.value(9).toString(), QStringLiteral("Corn")); // a totalize row's seed cell
        QVERIFY(!q.next());

        QVERIFY(q.exec("SELECT source, remainder, recorded, removed FROM inventory_changes ORDER BY serial"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("SRC;7"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("1234"));
        // recorded keeps milliseconds: the .250 must survive the round trip.
        QCOMPARE(q.value(2).toDateTime().toMSecsSinceEpoch(),
                 QDateTime::fromString("2026-03-04T10:42:17.250", Qt::ISODateWithMs).toMSecsSinceEpoch());
        QCOMPARE(q.value(3).toBool(), false);
        QVERIFY(q.next());
        QCOMPARE(q.value(3).toBool(), true);
        // The shipper migrated the database up to its own schema version.
        QCOMPARE(scalar("SELECT max(version) FROM zolt_schema"), qint64(lab::kSchemaVersion));
    }

    void serverStoppedWhileShipping_nothingLostNothingTwice() {
        const QString db = freshDatabase();
        QTemporaryDir folder;
        lab::Shipper shipper(m_server.settings("Station B", db), folder.path(), quick());
        shipper.start();
        for (int i = 1; i <= 1000; ++i)
            shipper.add(row(5, quint64(i), i));
        QVERIFY(shipper.waitUntilShipped(30s));
        // Closed before the server stops and opened again after the restart, so the check
        // connection never holds a dead session.
        lab::disconnect("check");

        // Rows finished while the server is away wait in the outbox, and the line says so.
        QVERIFY(m_server.stop());
        for (int i = 1001; i <= 2000; ++i)
            shipper.add(row(5, quint64(i), i));
        // The state turns Unreachable only once the shipper has tried and failed, and exactly the
        // second thousand rows are counted as waiting.
        QTRY_COMPARE_WITH_TIMEOUT(shipper.status().state, lab::LinkStatus::State::Unreachable, 20000);
        QVERIFY(lab::statusLine(shipper.status()).startsWith("Lab database: not reachable since "));
        QVERIFY2(lab::statusLine(shipper.status()).endsWith(", 1000 rows waiting"),
                 qPrintable(lab::statusLine(shipper.status())));

        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        QVERIFY(shipper.waitUntilShipped(30s));
        QVERIFY(lab::connect("check", m_server.settings("check", db), &error));
        // 2000 rows with 2000 distinct seqs: none of the rows shipped before the stop was lost or
        // sent again.
        QCOMPARE(scalar("SELECT count(*) FROM count_rows"), 2000);
        QCOMPARE(scalar("SELECT count(DISTINCT seq) FROM count_rows WHERE seq BETWEEN 1 AND 2000"), 2000);
    }

    void downForAWholeCountAndRestarted_shipsEveryRowOnceBack() {
        const QString db = freshDatabase();
        lab::disconnect("check");
        QTemporaryDir folder;
        // The server stops before the shipper starts, so nothing reaches the database inside the
        // block below.
        QVERIFY(m_server.stop());
        {
            lab::Shipper shipper(m_server.settings("Station C", db), folder.path(), quick());
            shipper.start();
            for (int i = 1; i <= 300; ++i)
                shipper.add(row(9, quint64(i), i));
            shipper.add(lab::InventoryChange{"S300", "12", QDateTime::currentDateTime(), false});
            QTRY_COMPARE_WITH_TIMEOUT(shipper.status().state, lab::LinkStatus::State::Unreachable, 20000);
        }
        // The station closed and opened again while the server was still away: the outbox kept it all.
        lab::Shipper shipper(m_server.settings("Station C", db), folder.path(), quick());
        // Waiting counts the 300 rows and the inventory change together, read back from the outbox
        // left in folder.
        QCOMPARE(shipper.status().waiting, quint64(301));
        shipper.start();
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        QVERIFY(shipper.waitUntilShipped(30s));
        QVERIFY(lab::connect("check", m_server.settings("check", db), &error));
        QCOMPARE(scalar("SELECT count(*) FROM count_rows"), 300);
        QCOMPARE(scalar("SELECT count(DISTINCT seq) FROM count_rows"), 300);
        QCOMPARE(scalar("SELECT count(*) FROM inventory_changes"), 1);
        // Everything shipped: the outbox starts again empty.
        QCOMPARE(QFileInfo(folder.filePath(lab::kOutboxName)).size(), 0);
    }

    void wrongPasswordOrHost_saysSoAndRowsWait_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("wrong password") << "password";
        QTest::newRow("no server at that host") << "host";
        QTest::newRow("password file others may read") << "mode";
    }
    void wrongPasswordOrHost_saysSoAndRowsWait() {
        QFETCH(QString, fault);
        const QString db = freshDatabase();
        QTemporaryDir folder;
        lab::Settings s = m_server.settings("Station D", db);
        const QString secret = QStringLiteral("not-the-Password-42");
        // "password" writes a wrong password into a file only its owner reads, and "mode" writes
        // the same file with group read added. "host" instead points at a socket folder that does
        // not exist.
        if (fault == "password" || fault == "mode") {
            s.passwordFile = folder.filePath("pw");
            QFile f(s.passwordFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(secret.toUtf8() + "\n");
            f.close();
            QVERIFY(f.setPermissions(fault == "mode" ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                      : QFile::ReadOwner | QFile::WriteOwner));
        } else {
            s.host = folder.filePath("nowhere");
        }
        lab::Shipper shipper(s, folder.path(), quick());
        shipper.start();
        for (int i = 1; i <= 50; ++i)
            QVERIFY(shipper.add(row(3, quint64(i), i)));
        QTRY_COMPARE_WITH_TIMEOUT(shipper.status().state, lab::LinkStatus::State::Unreachable, 20000);
        const lab::LinkStatus status = shipper.status();
        // All 50 rows still wait, and the error names the fault without quoting the password.
        QCOMPARE(status.waiting, quint64(50));
        QVERIFY(!status.error.isEmpty());
        QVERIFY2(!status.error.contains(secret), qPrintable(status.error));
        if (fault == "mode")
            QVERIFY2(status.error.contains("may be read by others"), qPrintable(status.error));
        if (fault == "password")
            QVERIFY2(status.error.contains("password authentication failed"), qPrintable(status.error));
        // There is no count_rows table, so the shipper never got far enough to create its schema
        // in this database.
        QCOMPARE(scalar("SELECT count(*) FROM pg_tables WHERE tablename = 'count_rows'"), 0);
    }

    void fiveStationsAtOnce_everyRowExactlyOnce() {
        const QString db = freshDatabase();
        constexpr int kStations = 5;
        constexpr int kRows = 10000;
        // Each station has its own outbox folder, and all of them ship to one database.
        QTemporaryDir folders[kStations];
        std::vector<std::unique_ptr<lab::Shipper>> shippers;
        for (int s = 0; s < kStations; ++s) {
            shippers.push_back(std::make_unique<lab::Shipper>(m_server.settings(QStringLiteral("Station %1").arg(s + 1), db),
                                                              folders[s].path(), quick()));
            // Every shipper starts before any row is added, so journalling and shipping overlap.
            shippers.back()->start();
        }
        // Each station journals its rows while it ships them; all first migrate the same empty database.
        std::vector<std::thread> counting;
        for (int s = 0; s < kStations; ++s)
            counting.emplace_back([&, s] {
                for (int i = 1; i <= kRows; ++i)
                    shippers[size_t(s)]->add(row(100 + quint64(s), quint64(i), i));
            });
        for (std::thread& t : counting)
            t.join();
        for (auto& shipper : shippers)
            QVERIFY(shipper->waitUntilShipped(120s));
        // 5 × 10000 gives 50000 rows in all.
        QCOMPARE(scalar("SELECT count(*) FROM count_rows"), kStations * kRows);
        // Every station must hold seqs 1 to 10000, each exactly once.
        QCOMPARE(scalar("SELECT count(*) FROM (SELECT station FROM count_rows GROUP BY station"
                        " HAVING count(DISTINCT seq) = 10000 AND min(seq) = 1 AND max(seq) = 10000) s"),
                 kStations);
        // The row count must equal kSchemaVersion and not five times it, though five shippers
        // migrated the same empty database at once.
        QCOMPARE(scalar("SELECT count(*) FROM zolt_schema"), qint64(lab::kSchemaVersion));
    }

    void killedBetweenCommitAndCursor_nothingTwice() {
        const QString db = freshDatabase();
        QTemporaryDir folder;
        constexpr int kRows = 1200; // more than one batch
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZOLT_LAB_KILL_AFTER_COMMIT", "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Arguments follow lab_shipchild's usage: folder, socket folder, port, password file,
        // database, station and row count.
        child.start(ZOLT_SHIPCHILD, {folder.path(), m_server.socketDir(), QString::number(PgServer::port()),
                                     m_server.passwordFile(), db, "Station K", QString::number(kRows)});
        QVERIFY(child.waitForFinished(60000));
        // SIGKILL after the first commit ends in a crash exit, not in exit code 0 or 2.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // The first batch is in the database, the cursor never said so.
        const qint64 first = scalar("SELECT count(*) FROM count_rows");
        QVERIFY2(first > 0 && first < kRows, qPrintable(QString::number(first)));
        // With no cursor file, the kill came before the shipped mark was written.
        QVERIFY(!QFile::exists(folder.filePath(lab::kCursorName)));

        // The station starts again: the batch goes once more, and the database keeps one of each.
        lab::Shipper shipper(m_server.settings("Station K", db), folder.path(), quick());
        // Every row waits again, the committed first batch included.
        QCOMPARE(shipper.status().waiting, quint64(kRows));
        shipper.start();
        QVERIFY(shipper.waitUntilShipped(30s));
        // shippedTotal counts the batch sent again, yet the table still holds 1200 rows with 1200
        // distinct seqs.
        QCOMPARE(shipper.status().shippedTotal, quint64(kRows));
        QCOMPARE(scalar("SELECT count(*) FROM count_rows"), kRows);
        QCOMPARE(scalar("SELECT count(DISTINCT seq) FROM count_rows"), kRows);
    }
};

QTEST_GUILESS_MAIN(TestLabShip)
#include "tst_ship.moc"
