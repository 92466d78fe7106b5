/*
 * Checks the station side of the lab link, with the station folder pointed at a temporary folder.
 * initTestCase creates the counter folders, and hostpaths::setStationFolder points the program
 * there, so writeSettings puts the settings file where lablink::start reads it. cleanup calls
 * lablink::stop after each test, so every test begins with no link. Only the last test needs the
 * PostgreSQL server and skips without it.
 */
#include "PgServer.h"
#include "app/LabLink.h"
#include "lab/LabDatabase.h"
#include "platform/HostPaths.h"
#include "store/InventoryChanges.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// The station's side: the settings file switches the link on, the start screen shows it, journalled
// rows and inventory changes reach the database.
class TestLabLink : public QObject {
    Q_OBJECT

    PgServer m_server;
    QTemporaryDir m_station;

    QString counterFile() const { return m_station.filePath("drive_c/Ridev Uravav Eved Adivodi/Counter File"); }
    // Truncates, so each test replaces the previous test's settings. A failing QVERIFY here
    // returns from this helper only, and the calling test goes on.
    void writeSettings(const QByteArray& text) {
        QFile f(QDir(counterFile()).filePath(lab::kSettingsFileName));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

private slots:
    void initTestCase() {
        QVERIFY(QDir().mkpath(counterFile()));
        QVERIFY(QDir().mkpath(m_station.filePath("drive_c/Ridev Uravav Eved Adivodi/Counter Data")));
        hostpaths::setStationFolder(m_station.path());
    }
    void cleanup() { lablink::stop(); }
    void cleanupTestCase() {
        hostpaths::setStationFolder(QString());
        m_server.stop();
    }

    void noSettingsFile_stationAsAlways() {
        QWidget page;
        new QGridLayout(&page);
        QCOMPARE(lablink::start(&page), std::nullopt);
        QVERIFY(!page.findChild<QLabel*>("lblLabDatabase"));
        QCOMPARE(lablink::statusText(), QString());
        journal::Entry e;
        // A default entry handed over while no link was started must be accepted silently.
        lablink::journalled(e); // nothing to hand it to, and no harm
    }

    void malformedSettings_warnsNamingFileAndLine() {
        writeSettings("// lab\nhost=x\ndatabase=d\nuser=u\nstation=s\nport=none\n");
        QWidget page;
        const auto warning = lablink::start(&page);
        QVERIFY(warning);
        QCOMPARE(*warning, QStringLiteral("Lab database off: Lab database.txt, line 6: the port is not a number "
                                          "from 1 to 65535. The station counts on without it."));
        // After a warning the link stays off, so there is no status text.
        QCOMPARE(lablink::statusText(), QString());
    }

    void configured_startScreenShowsLinkAndRowsArrive() {
        if (PgServer::binDir().isEmpty() && !PgServer::mustRun())
            QSKIP("no PostgreSQL server installed (scripts/setup installs it)");
        QString error;
        QVERIFY2(m_server.start(&error) && m_server.createDatabase("station", &error), qPrintable(error));
        writeSettings(QStringLiteral("host=%1\nport=%2\ndatabase=station\nuser=zolt\nstation=Bench 3\n"
                                     "password file=%3\n")
                          .arg(m_server.socketDir())
                          .arg(PgServer::port())
                          .arg(m_server.passwordFile())
                          .toUtf8());
        QWidget page;
        auto* grid = new QGridLayout(&page);
        // The grid already holds a widget, and start must still add its label to the page.
        grid->addWidget(new QLabel("button"), 0, 0);
        QCOMPARE(lablink::start(&page), std::nullopt);
        auto* line = page.findChild<QLabel*>("lblLabDatabase");
        QVERIFY(line);
        journal::Entry e;
        e.countId = 1;
        e.seq = 1;
        e.time = QDateTime::currentDateTime();
        e.row.checked = true;
        e.row.cells = {"1", "S1", "Corn", "", "99", ""};
        lablink::journalled(e);
        inventorychanges::changed("S1", InventoryEntry("12", QDateTime::currentDateTime()));
        // Waits up to 20 seconds for the shipper to connect and for the label that start added to
        // say so.
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("Lab database: connected"), 20000);
        // A separate "check" connection counts what arrived: one count row plus one inventory
        // change makes 2.
        QVERIFY(lab::connect("check", m_server.settings("check", "station"), &error));
        {
            QSqlQuery q(QSqlDatabase::database("check", false));
            QVERIFY(q.exec("SELECT (SELECT count(*) FROM count_rows) + (SELECT count(*) FROM inventory_changes)"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 2);
        }
        lab::disconnect("check");
    }
};

QTEST_MAIN(TestLabLink)
#include "tst_lablink.moc"
