// The journal of finished rows: lines that check themselves, the latest state of a row winning, the
// data file's marks and the rotation, and recovered rows added to the counting data file once.
#include "StoreTestFiles.h"
#include "SmallDisk.h"
#include "SyncRecorder.h"

#include "store/CountRecords.h"
#include "store/Journal.h"
#include "store/TextFile.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <atomic>
#include <memory>

namespace {

journal::Entry entry(quint64 countId, quint64 seq, int number, const QStringList& cells, bool checked = true) {
    journal::Entry e;
    e.seq = seq;
    e.countId = countId;
    e.time = QDateTime(QDate(2026, 7, 3), QTime(9, 5, 7, 250), Qt::UTC);
    e.mode = '2';
    e.operatorName = "001";
    e.row.cells = QStringList{QString::number(number)} + cells;
    e.row.checked = checked;
    return e;
}

ResultRow rowOf(const journal::Entry& e) {
    ResultRow r = e.row;
    r.countId = e.countId;
    r.seq = e.seq;
    return r;
}

QStringList fileLines(const QString& path) {
    return textfile::readLines(path).lines;
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void entryLine_roundTrip_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("removed");
        QTest::newRow("batch row") << QStringList{"S1", "P1", "4", "25", "Field 3", "", "", "Empty"} << "001" << true << false;
        QTest::newRow("tabs, line ends, backslashes") << QStringList{"a\tb", "c\r\nd", "e\\t", "\\"} << "o\tp" << false << false;
        QTest::newRow("empty cells") << QStringList{"", "", ""} << "" << true << false;
        QTest::newRow("not Latin-1, '#' and a fake seal") << QStringList{"Sämling 種子", "x\t#00000000"} << "Zoë" << true << false;
        QTest::newRow("removed") << QStringList{"S9"} << "001" << false << true;
    }
    void entryLine_roundTrip() {
        QFETCH(QStringList, cells);
        QFETCH(QString, operatorName);
        QFETCH(bool, checked);
        QFETCH(bool, removed);
        journal::Entry e = entry(1234567890123000, 42, 7, cells, checked);
        e.operatorName = operatorName;
        e.removed = removed;
        const QString line = journal::encodeEntry(e);
        QVERIFY(!line.contains('\n') && !line.contains('\r'));
        const auto back = journal::decodeEntry(line);
        QVERIFY(back);
        QCOMPARE(back->row.cells, e.row.cells);
        QCOMPARE(back->row.checked, checked);
        QCOMPARE(back->removed, removed);
        QCOMPARE(back->operatorName, operatorName);
        QCOMPARE(back->seq, e.seq);
        QCOMPARE(back->countId, e.countId);
        QCOMPARE(back->mode, '2');
        QCOMPARE(back->time, e.time);
    }

    // A kill tears the last line anywhere; a disk error alters a byte: neither is ever read as a row.
    void damagedLines_neverRead() {
        const QString line = journal::encodeEntry(entry(5, 3, 2, {"S1", "P2", "4", "25"}));
        for (qsizetype n = 0; n < line.size(); ++n)
            QVERIFY2(!journal::decodeEntry(line.left(n)), qPrintable(line.left(n)));
        for (qsizetype i = 0; i < line.size(); ++i) {
            QString altered = line;
            altered[i] = QChar(altered[i].unicode() == 'Z' ? 'Y' : 'Z');
            QVERIFY2(!journal::decodeEntry(altered), qPrintable(altered));
        }
        const QString written = journal::encodeWritten(5, 2, 3);
        QVERIFY(journal::decodeWritten(written));
        QVERIFY(!journal::decodeWritten(written.left(written.size() - 1)));
        QVERIFY(!journal::decodeEntry(written));
        QVERIFY(!journal::decodeWritten(line));
    }

    // The latest state of each row, once; rows the data file covered, or removed, are not recovered.
    void scan_latestStateOfUncoveredRows() {
        const QStringList lines{
            journal::encodeEntry(entry(9, 2, 1, {"S1", "P1", "4| 2"}, false)),
            journal::encodeEntry(entry(9, 4, 1, {"S1", "P1", "4", "25", "", "", "", "Empty"})),
            journal::encodeEntry(entry(9, 3, 1, {"S1", "P1", "4| 3"}, false)), // older, reached the disk later
            journal::encodeEntry(entry(9, 5, 2, {"S1", "P2", "4", "25"})),
            journal::encodeWritten(9, 2, 5),
            journal::encodeEntry(entry(9, 6, 3, {"S1", "P3"})),
            journal::encodeWritten(9, 3, 5),                         // an older write: P3 stays uncovered
            journal::encodeEntry(entry(9, 7, 4, {"S1", "P4"}, false)),
            [] { auto e = entry(9, 8, 4, {"S1", "P4"}, false); e.removed = true; return journal::encodeEntry(e); }(),
            journal::encodeEntry(entry(8, 1, 1, {"S0", "P1"})),      // an earlier count, same row number
            journal::encodeEntry(entry(9, 9, 5, {"S1", "P5"})).left(30), // torn by the kill
        };
        const journal::Found f = journal::scan(lines);
        QCOMPARE(f.badLines, 1);
        QStringList got;
        for (const journal::Entry& e : f.rows)
            got << QString::number(e.countId) + ":" + e.row.cells.join('|');
        QCOMPARE(got, (QStringList{"8:1|S0|P1", "9:1|S1|P1|4|25||||Empty", "9:3|S1|P3"}));
    }

    // Rows covered by a data file write are marked; the journal rotates once nothing is left uncovered.
    // An unchecked row (a batch still counting) is never covered, so its packets outlive the write.
    void markWritten_rotatesWhenEverythingCovered() {
        StoreSandbox box;
        const QString path = QDir(SettingsStore::Path_Data()).filePath(journal::kFileName);
        const QString old = QDir(SettingsStore::Path_Data()).filePath(journal::kRotatedName);
        const journal::Entry a = entry(9, 1, 1, {"S1", "P1", "4", "25"});
        const journal::Entry b1 = entry(9, 2, 2, {"S1", "P2", "4| 1"}, false);
        {
            journal::Journal j(path);
            QVERIFY(j.record(a));
            QVERIFY(j.record(b1));
            j.markWritten({rowOf(a), rowOf(b1)}, 2);
            QVERIFY(QFile::exists(path));
            QCOMPARE(journal::recover(path).rows.size(), 1); // P2 only
        }
        // A journal opened on that file keeps P2 pending: a later write that covers P1 again rotates nothing.
        journal::Journal j(path);
        j.markWritten({rowOf(a)}, 2);
        QVERIFY(QFile::exists(path));
        const journal::Entry b2 = entry(9, 3, 2, {"S1", "P2", "4", "25"});
        QVERIFY(j.record(b2));
        j.markWritten({rowOf(b2)}, 1); // beyond rowCount: not what the file holds
        QVERIFY(QFile::exists(path));
        j.markWritten({rowOf(a), rowOf(b2)}, 2);
        QVERIFY(!QFile::exists(path));
        QVERIFY(QFile::exists(old));
        QVERIFY(journal::recover(path).rows.isEmpty());
        // Journalling goes on in a new file.
        QVERIFY(j.record(entry(9, 4, 3, {"S1", "P3"})));
        QCOMPARE(journal::recover(path).rows.size(), 1);
    }

    // The caller pays for the write only: lines written while a sync is under way return at once, reach
    // the file (a kill loses nothing) and are synced together by the next sync.
    void record_doesNotWaitForTheSync_oneSyncCoversWhatCameMeanwhile() {
        StoreSandbox box;
        const QString path = QDir(SettingsStore::Path_Data()).filePath(journal::kFileName);
        SyncRecorder disk;
        disk.closeGate();
        journal::Journal j(path, disk.policy());
        QVERIFY(j.record(entry(9, 1, 1, {"S1", "P1"})));
        QVERIFY(disk.waitEntered(1)); // the sync thread holds the first line's sync at the gate
        for (int n = 2; n <= 4; ++n)
            QVERIFY(j.record(entry(9, quint64(n), n, {"S1", "P" + QString::number(n)})));
        QCOMPARE(j.written(), quint64(4));
        QCOMPARE(j.synced(), quint64(0));
        QCOMPARE(journal::recover(path).rows.size(), 4);

        disk.openGate();
        QVERIFY(j.flush());
        QCOMPARE(j.synced(), quint64(4));
        QCOMPARE(disk.calls(), 2); // the first line, then the three that came during its sync
        const journal::SyncStats st = j.stats();
        QCOMPARE(st.writes, quint64(4));
        QCOMPARE(st.syncs, quint64(2));
    }

    // flush() and the close wait for a sync of every line written before them; nothing else syncs here.
    void flushAndClose_syncEverythingWritten() {
        StoreSandbox box;
        const QString path = QDir(SettingsStore::Path_Data()).filePath(journal::kFileName);
        SyncRecorder disk;
        {
            journal::Journal j(path, disk.policy(true));
            QVERIFY(j.flush()); // nothing written: nothing to sync
            QCOMPARE(disk.calls(), 0);
            for (int n = 1; n <= 3; ++n)
                QVERIFY(j.record(entry(9, quint64(n), n, {"S1"})));
            QCOMPARE(j.synced(), quint64(0));
            QVERIFY(j.flush());
            QCOMPARE(disk.calls(), 1);
            QCOMPARE(j.synced(), quint64(3));
            QVERIFY(j.flush());
            QCOMPARE(disk.calls(), 1);

            QVERIFY(j.record(entry(9, 4, 4, {"S1"})));
            j.close();
            QCOMPARE(disk.calls(), 2);
            QCOMPARE(j.synced(), quint64(4));
            // After the close a line is synced by its writer.
            QVERIFY(j.record(entry(9, 5, 5, {"S1"})));
            QCOMPARE(disk.calls(), 3);
            QCOMPARE(j.synced(), quint64(5));
        }
        {
            journal::Journal j(path, disk.policy(true));
            QVERIFY(j.record(entry(9, 6, 6, {"S1"})));
            QCOMPARE(disk.calls(), 3);
        } // the destructor syncs it
        QCOMPARE(disk.calls(), 4);
        QCOMPARE(journal::recover(path).rows.size(), 6);
    }

    // The data file's marks and the rotation wait for the sync: a power cut never leaves marks lost
    // behind a data file that holds the rows.
    void markWritten_syncsBeforeRotating() {
        StoreSandbox box;
        const QString path = QDir(SettingsStore::Path_Data()).filePath(journal::kFileName);
        SyncRecorder disk;
        journal::Journal j(path, disk.policy(true));
        const journal::Entry a = entry(9, 1, 1, {"S1", "P1", "4", "25"});
        QVERIFY(j.record(a));
        j.markWritten({rowOf(a)}, 1);
        QCOMPARE(disk.calls(), 1);
        QCOMPARE(j.synced(), j.written());
        QVERIFY(!QFile::exists(path));
    }

    void failedSync_reportedByFlushOnce() {
        StoreSandbox box;
        SyncRecorder disk;
        disk.failSyncs();
        journal::Journal j(QDir(SettingsStore::Path_Data()).filePath(journal::kFileName), disk.policy(true));
        QVERIFY(j.record(entry(9, 1, 1, {"S1"})));
        QVERIFY(!j.flush());
        QVERIFY(j.record(entry(9, 2, 2, {"S1"})));
        QVERIFY(!j.flush());
        QCOMPARE(box.diagnostics.filter("Journal not synced").size(), 1);
        QVERIFY(!j.lostAny()); // the lines are in the file
    }

    // A journal kept from a run killed in the middle of a line: the next line starts on a line of its own.
    void tornLastLine_nextLineStillReadable() {
        StoreSandbox box;
        const QString path = QDir(SettingsStore::Path_Data()).filePath(journal::kFileName);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write((journal::encodeEntry(entry(9, 1, 1, {"S1", "P1"})) + "\r\n").toUtf8());
            f.write(journal::encodeEntry(entry(9, 2, 2, {"S1", "P2"})).left(25).toUtf8());
        }
        journal::Journal j(path);
        QVERIFY(j.record(entry(9, 3, 3, {"S1", "P3"})));
        const journal::Found f = journal::recover(path);
        QCOMPARE(f.badLines, 1);
        QCOMPARE(f.rows.size(), 2);
        QCOMPARE(f.rows.last().row.cell(2), QString("P3"));
    }

    void record_withoutFolder_failsOnceQuietly() {
        StoreSandbox box;
        journal::Journal j(QDir(SettingsStore::Path_Data()).filePath("missing/") + journal::kFileName);
        QVERIFY(!j.record(entry(1, 1, 1, {"S"})));
        QVERIFY(!j.record(entry(1, 2, 2, {"S"})));
        QCOMPARE(box.diagnostics.filter("Journal not written").size(), 1);
        QVERIFY(j.lostAny());
    }

    // Lines the file cannot take are kept in order and written, before any later line, once the folder
    // is there again; the fault is reported once, with its reason, and lostAny() holds only meanwhile.
    void unwrittenLines_keptAndWrittenOnceTheFolderReturns() {
        StoreSandbox box;
        const QString folder = QDir(SettingsStore::Path_Data()).filePath("later");
        const QString path = QDir(folder).filePath(journal::kFileName);
        QStringList reports;
        {
            journal::Journal j(path);
            j.setFaultReport([&](const QString& reason) { reports << reason; });
            QVERIFY(!j.record(entry(9, 1, 1, {"S1", "P1"})));
            QVERIFY(!j.record(entry(9, 2, 2, {"S1", "P2"})));
            QVERIFY(j.lostAny());
            QVERIFY(!j.flush());
            QCOMPARE(reports, QStringList{"No such file or directory"});

            QVERIFY(QDir().mkpath(folder));
            QVERIFY(j.record(entry(9, 3, 3, {"S1", "P3"})));
            QVERIFY(!j.lostAny());
            QVERIFY(j.flush());
        }
        QStringList packets;
        for (const QString& line : fileLines(path))
            packets << journal::decodeEntry(line)->row.cell(2);
        QCOMPARE(packets, (QStringList{"P1", "P2", "P3"}));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(box.diagnostics.filter("Journal not written").size(), 1);
        QCOMPARE(box.diagnostics.filter("Journal written again").size(), 1);
    }

    // A full disk, as root meets it too: the lines wait in memory and the journal writes them by itself
    // once there is room again, without a further row to carry them.
    void fullDisk_linesWrittenWhenRoomReturns() {
        StoreSandbox box;
        const QString folder = QDir(SettingsStore::Path_Data()).filePath("disk");
        QVERIFY(QDir().mkpath(folder));
        SmallDisk disk(folder);
        if (!disk.ok())
            QSKIP(disk.why());
        const QString path = QDir(folder).filePath(journal::kFileName);
        std::atomic<int> reports{0};
        journal::Journal j(path);
        j.setFaultReport([&](const QString& reason) {
            if (reason == QLatin1String("No space left on device"))
                ++reports;
        });
        // Full before the first line: a file's last page would still take a few short lines.
        QVERIFY(disk.fill());
        QVERIFY(!j.record(entry(9, 1, 1, {"S1", "P1"})));
        QVERIFY(!j.record(entry(9, 2, 2, {"S1", "P2"})));
        QCOMPARE(reports.load(), 1);
        QVERIFY(journal::recover(path).rows.isEmpty());

        disk.free();
        QTRY_VERIFY_WITH_TIMEOUT(!j.lostAny(), 20000);
        QCOMPARE(journal::recover(path).rows.size(), 2);
        QCOMPARE(reports.load(), 1);
    }

    // What the start-up says about a data folder before anything is counted in it.
    void writeProblem_namesTheReason_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason"); // empty: writable
        QTest::newRow("writable") << "none" << "";
        QTest::newRow("missing folder") << "missing" << "the folder is missing";
        QTest::newRow("parent is a file") << "under a file" << "the folder is missing";
        QTest::newRow("full disk") << "full" << "No space left on device";
        QTest::newRow("read-only disk") << "read-only" << "Read-only file system";
    }
    void writeProblem_namesTheReason() {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        StoreSandbox box;
        QString folder = QDir(SettingsStore::Path_Data()).filePath("disk");
        std::unique_ptr<SmallDisk> disk;
        if (fault == "missing") {
            folder += "/not-there";
        } else if (fault == "under a file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            folder += "/inside";
        } else {
            QVERIFY(QDir().mkpath(folder));
        }
        if (fault == "full" || fault == "read-only") {
            disk = std::make_unique<SmallDisk>(folder);
            if (!disk->ok())
                QSKIP(disk->why());
            QVERIFY(fault == "full" ? disk->fill() : disk->setReadOnly(true));
        }
        QCOMPARE(journal::writeProblem(folder).value_or(QString()), reason);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter("probe"), QStringList());
    }

    // Recovered rows are added under the right title line, and never twice.
    void addToCountFile_keepsWhatTheFileHeld() {
        StoreSandbox box;
        const QString folder = SettingsStore::Path_Data();
        const QString path = QDir(folder).filePath(records::kDataFileName);
        ResultRows saved{ResultRow{{"1", "S1", "P1", "4", "25", "L", "", "", "Empty"}, true, QColor()}};
        QVERIFY(records::writeCountTo(folder, saved, '2', 1));
        const QStringList before = fileLines(path);

        ResultRows recovered{ResultRow{{"7", "S1", "P7", "4", "25", "L", "inComplete", "", ""}, false, QColor()}};
        QVERIFY(records::addToCountFile(folder, recovered, '2'));
        QStringList after = fileLines(path);
        QCOMPARE(after.mid(0, before.size()), before);
        QCOMPARE(after.mid(before.size()), QStringList{"S1,\tP7,\t4,\t25,\tL,\tinComplete,\t,\t"});
        QVERIFY(records::addToCountFile(folder, recovered, '2')); // a start that ended before rotating
        QCOMPARE(fileLines(path), after);

        ResultRows totalize{ResultRow{{"3", "T9", "Corn", "L", "120", ""}, true, QColor()}};
        QVERIFY(records::addToCountFile(folder, totalize, '0'));
        QCOMPARE(fileLines(path).mid(after.size()),
                 (QStringList{"SOurceID,\tSeed,\tLocation,\tNumber,\tRemark", "T9,\tCorn,\tL,\t120,\t"}));

        QFile::remove(path);
        QVERIFY(records::addToCountFile(folder, totalize, '0'));
        QCOMPARE(fileLines(path).size(), 13); // header, title, one row
    }
};

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
