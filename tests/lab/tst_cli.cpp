/*
 * Runs the zolt-lab program as a child process against a private PostgreSQL server and checks what
 * it prints. initTestCase starts the server, creates the "lab" database and has two shippers,
 * North and South, ship a fixed set of rows and inventory changes. Every later test only reads
 * that data through zoltLab, so all of them depend on initTestCase having finished and none may
 * write. Expected values are derived from the data: a row's fifth cell is its seq times ten, which
 * shows which journalled state of a row was reported.
 */
#include "PgServer.h"
#include "lab/LabDatabase.h"
#include "lab/Shipper.h"
#include "store/spreadsheet/XlsxWorkbookReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Builds a checked row of count 1 whose fifth cell is seq*10, e.g. seq 2 gives "20"; the fourth
// cell holds a comma to exercise CSV quoting.
journal::Entry row(quint64 seq, int number, const QString& source, const QString& crop, const QDateTime& time) {
    journal::Entry e;
    e.countId = 1;
    e.seq = seq;
    e.time = time;
    e.operatorName = QStringLiteral("007");
    e.row.checked = true;
    e.row.cells = {QString::number(number), source, crop, "Shelf, 2", QString::number(seq * 10), ""};
    return e;
}

// Result of one zolt-lab run; code stays -1 when the process did not exit normally.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

} // namespace

// zolt-lab against a database two stations shipped to.
class TestLabCli : public QObject {
    Q_OBJECT

    PgServer m_server;
    QTemporaryDir m_work;
    const QDateTime m_day1 = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
    const QDateTime m_day2 = QDateTime(QDate(2026, 3, 3), QTime(14, 5));

    // Puts the connection options before args, so each call names only the subcommand; an empty
    // host means the test server's socket folder. Any other host is passed through unchanged, as
    // in the unreachable test.
    Run zoltLab(const QStringList& args, const QString& host = {}) {
        QProcess p;
        p.start(ZOLT_LAB_PROGRAM, QStringList{"--host", host.isEmpty() ? m_server.socketDir() : host, "--port",
                                              QString::number(PgServer::port()), "--user", PgServer::user(),
                                              "--database", "lab", "--password-file", m_server.passwordFile()} +
                                      args);
        p.waitForFinished(60000);
        // A crash maps to -1, so it can never equal an expected exit code of 0, 1 or 2.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void initTestCase() {
        if (PgServer::binDir().isEmpty() && !PgServer::mustRun())
            QSKIP("no PostgreSQL server installed (scripts/setup installs it)");
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
        QVERIFY2(m_server.createDatabase("lab", &error), qPrintable(error));
        QTemporaryDir a, b;
        lab::Shipper one(m_server.settings("North", "lab"), a.path());
        lab::Shipper two(m_server.settings("South", "lab"), b.path());
        // North: S1 counted, then its row changed (a later state), S2 the next day; South: S1 and a row
        // taken off the list.
        one.add(row(1, 1, "S1", "Corn", m_day1));
        one.add(row(2, 1, "S1", "Corn", m_day1.addSecs(5)));
        one.add(row(3, 2, "S2", "Wheat", m_day2));
        two.add(row(1, 1, "S1", "Corn", m_day2.addSecs(60)));
        // South's seq 2 is taken off the list, so no query below may report South row 2 or source
        // S9.
        journal::Entry gone = row(2, 2, "S9", "Corn", m_day2);
        gone.removed = true;
        two.add(gone);
        // S1's remainder: North goes from 120 to 80 a day later, and South reports Empty a minute
        // after North's last change.
        one.add(lab::InventoryChange{"S1", "120", m_day1, false});
        one.add(lab::InventoryChange{"S1", "80", m_day2, false});
        two.add(lab::InventoryChange{"S1", "Empty", m_day2.addSecs(60), false});
        one.start();
        two.start();
        QVERIFY(one.waitUntilShipped(30s));
        QVERIFY(two.waitUntilShipped(30s));
    }
    void cleanupTestCase() { m_server.stop(); }

    void rows_filtered_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected"); // station:row:count of each line, in order
        // North row 1 was journalled twice (seq 1, then seq 2), so only seq 2's count of 20 is
        // listed, and South's removed row is absent.
        QTest::newRow("all, latest state each") << QStringList{} << QStringList{"North:1:20", "North:2:30", "South:1:10"};
        QTest::newRow("station") << QStringList{"--station", "South"} << QStringList{"South:1:10"};
        QTest::newRow("crop") << QStringList{"--crop", "Wheat"} << QStringList{"North:2:30"};
        QTest::newRow("source") << QStringList{"--source", "S1"} << QStringList{"North:1:20", "South:1:10"};
        // Only North row 1 dates from 2 March; South's row 1 is from 3 March at 14:06, so a
        // one-day range drops it.
        QTest::newRow("one day") << QStringList{"--from", "2026-03-02", "--to", "2026-03-02"}
                                 << QStringList{"North:1:20"};
        QTest::newRow("from a day on") << QStringList{"--from", "2026-03-03"} << QStringList{"North:2:30", "South:1:10"};
    }
    void rows_filtered() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        const Run r = zoltLab(QStringList{"rows", "--format", "jsonl"} + args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QStringList got;
        for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            got << QStringLiteral("%1:%2:%3").arg(o["station"].toString()).arg(o["row"].toInt()).arg(o["cells"][4].toString());
        }
        QCOMPARE(got, expected);
    }

    void rows_csvAndWorkbookHoldTheSameCells() {
        const Run csv = zoltLab({"rows", "--station", "North"});
        QVERIFY2(csv.code == 0, qPrintable(csv.err));
        const QStringList lines = csv.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("station,count,row,time,layout,operator,source,crop,complete"));
        // 09:30:05 is the later of North row 1's two states, and "Shelf, 2" is quoted because it
        // contains a comma.
        QVERIFY2(lines[1].startsWith("North,1,1,2026-03-02T09:30:05,0,007,S1,Corn,yes,1,S1,Corn,\"Shelf, 2\",20,"),
                 qPrintable(lines[1]));

        const QString path = m_work.filePath("rows.xlsx");
        const Run xlsx = zoltLab({"rows", "--station", "North", "--format", "xlsx", "--output", path});
        QVERIFY2(xlsx.code == 0, qPrintable(xlsx.err));
        XlsxWorkbookReader reader;
        XlsxSheet sheet;
        QVERIFY2(reader.open(path) && reader.readSheet(reader.activeSheet(), &sheet), qPrintable(reader.error()));
        // A header plus North's two rows gives three sheet rows. With 1-based cells and nine fixed
        // columns, column 13 holds the fourth row cell and column 14 the fifth, which is 30 for
        // North row 2.
        QCOMPARE(sheet.lastRow, 3);
        QCOMPARE(sheet.cell(1, 1), QStringLiteral("station"));
        QCOMPARE(sheet.cell(2, 1), QStringLiteral("North"));
        QCOMPARE(sheet.cell(2, 13), QStringLiteral("Shelf, 2"));
        QCOMPARE(sheet.cell(3, 14), QStringLiteral("30"));
    }

    void inventory_latestRemainderOnEveryStation() {
        const Run r = zoltLab({"inventory", "S1"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // One tab-separated line per station, each giving the latest remainder: North's 80 at
        // 14:05 and South's Empty at 14:06.
        QVERIFY2(lines[0].startsWith("North\t80\t2026-03-03T14:05:00"), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("South\tEmpty\t2026-03-03T14:06:00"), qPrintable(lines[1]));
        QCOMPARE(zoltLab({"inventory", "NOPE"}).out, QStringLiteral("No station has a remainder of NOPE.\n"));
    }

    void stations_lastRowAndShipping() {
        const Run r = zoltLab({"stations"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // North's last row is seq 3 (row 2, S2 at 14:05). South's last is row 1 at 14:06, not the
        // earlier removed S9 row.
        QVERIFY2(lines[0].startsWith("North\tlast row 2026-03-03T14:05:00 (row 2, source S2)\tshipping"),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith("South\tlast row 2026-03-03T14:06:00 (row 1, source S1)\tshipping"),
                 qPrintable(lines[1]));
    }

    void unreachableOrMisused_exitsNonZeroWithAMessage() {
        // A socket folder that does not exist makes the connection fail, which gives exit code 2;
        // a bad option gives exit code 1.
        const Run down = zoltLab({"stations"}, m_work.filePath("no-server-here"));
        QCOMPARE(down.code, 2);
        QVERIFY2(down.err.startsWith("zolt-lab: the lab database cannot be reached: "), qPrintable(down.err));
        const Run bad = zoltLab({"rows", "--format", "pdf"});
        QCOMPARE(bad.code, 1);
        QVERIFY(bad.err.contains("--format is csv, jsonl or xlsx"));
    }
};

QTEST_GUILESS_MAIN(TestLabCli)
#include "tst_cli.moc"
