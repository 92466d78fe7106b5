/*
 * Exercises the lab settings reader, the password file reader, the status line and the outbox on
 * disk, without a database server. write puts every settings file into one temporary folder under
 * lab::kSettingsFileName, so the error messages name "Lab database.txt". The outbox test opens
 * lab::Outbox twice on the same folder to check that items, serials and the shipped mark survive a
 * reopen and a torn last line.
 */
#include "lab/LabSettings.h"
#include "lab/Outbox.h"
#include "lab/Shipper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The lab database's settings file, password file and outbox, without a server.
class TestLabSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A failed open is not checked here; it would show up in the test as a missing or malformed
    // settings file.
    QString write(const QString& name, const QByteArray& text) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path;
    }

private slots:
    // No file means the link is off, which is not an error: there are no settings and the error is
    // empty.
    void settings_missingFileIsOff() {
        const lab::SettingsResult r = lab::readSettings(m_dir.filePath("none.txt"));
        QVERIFY(!r.settings);
        QVERIFY(r.error.isEmpty());
    }

    void settings_read() {
        // CRLF line ends, a comment line, a blank line and spaces around '=' must all be accepted,
        // so "host = lab-pc" reads as "lab-pc".
        const lab::SettingsResult r = lab::readSettings(
            write(lab::kSettingsFileName, "// Lab database\r\n\r\nhost = lab-pc\r\nport=6543\r\ndatabase=seeds\r\n"
                                          "user=st1\r\nsslmode=verify-full\r\nstation=Station 1\r\n"
                                          "password file=/etc/zolt/pw\r\n"));
        QVERIFY2(r.settings, qPrintable(r.error));
        QCOMPARE(r.settings->host, QStringLiteral("lab-pc"));
        QCOMPARE(r.settings->port, 6543);
        QCOMPARE(r.settings->database, QStringLiteral("seeds"));
        QCOMPARE(r.settings->user, QStringLiteral("st1"));
        QCOMPARE(r.settings->sslMode, QStringLiteral("verify-full"));
        QCOMPARE(r.settings->station, QStringLiteral("Station 1"));
        QCOMPARE(r.settings->passwordFile, QStringLiteral("/etc/zolt/pw"));
    }

    void settings_malformedNamesFileAndLine_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        const QByteArray good = "host=h\ndatabase=d\nuser=u\nstation=s\n";
        QTest::newRow("no '='") << "// x\nhost h\n" + good << "Lab database.txt, line 2: expected key=value";
        QTest::newRow("unknown key") << good + "colour=red\n" << "Lab database.txt, line 5: unknown key \"colour\"";
        QTest::newRow("bad port") << good + "port=54x\n" << "Lab database.txt, line 5: the port is not a number from 1 to 65535";
        QTest::newRow("twice") << good + "host=other\n" << "Lab database.txt, line 5: \"host\" given twice";
        QTest::newRow("sslmode") << good + "sslmode=maybe\n"
                                 << "Lab database.txt, line 5: sslmode is one of disable, allow, prefer, require, "
                                    "verify-ca, verify-full";
        QTest::newRow("password in the file") << good + "password=x\n"
                                              << "Lab database.txt, line 5: the password goes in a password file, not here";
        QTest::newRow("station missing") << QByteArray("host=h\ndatabase=d\nuser=u\n")
                                         << "Lab database.txt, line 4: \"station\" is missing";
    }
    void settings_malformedNamesFileAndLine() {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const lab::SettingsResult r = lab::readSettings(write(lab::kSettingsFileName, text));
        QVERIFY(!r.settings);
        QCOMPARE(r.error, error);
    }

    void password_onlyFromAFileOnlyItsOwnerReads() {
        // Only the first line is the password, and its CR is stripped.
        const QString path = write("pw", "s3cret\r\nsecond line\n");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(lab::readPassword(path).password.value_or("-"), QStringLiteral("s3cret"));
        // Any group or other read permission makes the file refused, and the error must not quote
        // the password.
        for (const auto extra : {QFile::ReadGroup, QFile::ReadOther}) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | extra));
            const lab::Password p = lab::readPassword(path);
            QVERIFY(!p.password);
            QVERIFY(p.error.contains("may be read by others"));
            QVERIFY(!p.error.contains("s3cret"));
        }
        QVERIFY(!lab::readPassword(QString()).password); // none: libpq's own password file
        QVERIFY(lab::readPassword(QString()).error.isEmpty());
    }

    void statusLine_saysTheLinkInOneLine() {
        lab::LinkStatus s;
        s.state = lab::LinkStatus::State::Connected;
        QCOMPARE(lab::statusLine(s), QStringLiteral("Lab database: connected"));
        // A count of waiting rows takes the place of "connected" in the line.
        s.waiting = 12;
        QCOMPARE(lab::statusLine(s), QStringLiteral("Lab database: 12 rows waiting"));
        s.state = lab::LinkStatus::State::Unreachable;
        // Unreachable shows the time since as hours and minutes, 10:42 here, with the seconds
        // dropped.
        s.since = QDateTime(QDate(2026, 1, 5), QTime(10, 42, 30));
        QCOMPARE(lab::statusLine(s), QStringLiteral("Lab database: not reachable since 10:42, 12 rows waiting"));
        s.waiting = 0;
        QCOMPARE(lab::statusLine(s), QStringLiteral("Lab database: not reachable since 10:42"));
    }

    void outbox_keepsItemsAndCursorAcrossRestarts() {
        QTemporaryDir folder;
        journal::Entry e;
        e.countId = 4;
        e.seq = 9;
        e.time = QDateTime::currentDateTime();
        // Cells with a tab and a newline check that an item survives the outbox's line-based file.
        e.row.cells = {"3", "S\t3", "line\nend"};
        quint64 first = 0;
        {
            lab::Outbox box(folder.path());
            QVERIFY(box.add(e));
            QVERIFY(box.add(lab::InventoryChange{"S3", "55", e.time, false}));
            QVERIFY(box.add(e));
            // pending(2) returns the first two items in the order added, with serials one apart.
            // markShipped of the second serial marks both as shipped.
            const QList<lab::Item> items = box.pending(2);
            QCOMPARE(items.size(), 2);
            QCOMPARE(items[0].row->row.cells, e.row.cells);
            QCOMPARE(items[1].inventory->remainder, QStringLiteral("55"));
            QCOMPARE(items[1].serial, items[0].serial + 1);
            first = items[0].serial;
            QVERIFY(box.markShipped(items[1].serial));
        }
        // A kill tore the last line: it is no item, and the next line starts on a line of its own.
        QFile f(folder.filePath(lab::kOutboxName));
        QVERIFY(f.open(QIODevice::Append));
        // Appends a half-written line with no newline, as a kill in the middle of a write would
        // leave.
        f.write("999\tI\t{\"sour");
        f.close();
        lab::Outbox box(folder.path());
        // Only the third item added still waits; the torn line is not counted.
        QCOMPARE(box.waiting(), quint64(1));
        QVERIFY(box.add(lab::InventoryChange{"S4", "Empty", e.time, false}));
        const QList<lab::Item> items = box.pending(10);
        QCOMPARE(items.size(), 2);
        // The waiting item keeps serial first+2 and the new one gets first+3, so the torn line did
        // not move the serials on.
        QCOMPARE(items[0].serial, first + 2);
        QCOMPARE(items[1].serial, first + 3);
        QCOMPARE(items[1].inventory->source, QStringLiteral("S4"));
        // All shipped: the file is emptied, and serials go on growing.
        QVERIFY(box.markShipped(items[1].serial));
        // Serials keep growing: the next item gets first+4 although the file was emptied.
        QCOMPARE(QFileInfo(folder.filePath(lab::kOutboxName)).size(), 0);
        QVERIFY(box.add(e));
        QCOMPARE(box.pending(10).value(0).serial, first + 4);
    }

    void outbox_alteredLineIsNoItem() {
        lab::Item item;
        item.serial = 12;
        item.inventory = lab::InventoryChange{"S1", "7", QDateTime::currentDateTime(), false};
        const QString line = lab::encodeItem(item);
        QVERIFY(lab::decodeItem(line));
        // Changing one value inside the line, or dropping its last character, makes decodeItem
        // reject it.
        QVERIFY(!lab::decodeItem(QString(line).replace("\"7\"", "\"8\"")));
        QVERIFY(!lab::decodeItem(line.left(line.size() - 1)));
    }
};

QTEST_GUILESS_MAIN(TestLabSettings)
#include "tst_settings.moc"
