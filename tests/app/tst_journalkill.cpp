// A station process killed at random points of a batch count: every row it had finished is in the
// counting data file after the next start, and none twice.
//
// The child is this binary again (ZOLT_JOURNAL_CHILD names its data folder): a multiple batch on the
// in-memory machine, journalling as the station does and rewriting the counting data file every few
// rows. It prints each journal entry once the journal call has returned, so the parent knows what the
// disk held at least when it sends SIGKILL.
#include "SimEngineRig.h"
#include "app/JournalRecovery.h"
#include "store/CountRecords.h"
#include "store/Journal.h"
#include "store/RowLayout.h"
#include "store/TextFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <csignal>
#include <cstdio>

namespace {

constexpr int kBatches = 24;

int runChild(const QString& folder) {
    journal::Journal j(QDir(folder).filePath(journal::kFileName));
    journal::Journal::setStation(&j);
    SimEngineRig rig;
    int events = 0;
    rig.session.setJournal([&](const journal::Entry& e) {
        j.record(e);
        std::fprintf(stdout, "%s\n", qPrintable(journal::encodeEntry(e)));
        std::fflush(stdout);
        // The data file is rewritten now and then, as leaving a count or the power watch does.
        if (++events % 7 == 0) {
            const ResultRows rows = rig.session.rows();
            if (records::writeCountTo(folder, rows, '2', rig.state.rowCount))
                j.markWritten(rows, rig.state.rowCount);
        }
    });
    std::vector<SimEngineRig::Batch> plan(kBatches, SimEngineRig::Batch{2, 12});
    rig.startPlan(plan, "50", "20");
    const bool done = rig.runUntil([&] { return rig.planFinished(); }, 3'600'000);
    std::fprintf(stdout, "END %d\n", done ? 1 : 0);
    std::fflush(stdout);
    return done ? 0 : 1;
}

// The data lines of the counting data file, by packet ID (the second field; unique in the plan).
struct DataFile {
    QMultiMap<QString, QStringList> byPacket;
};

DataFile readDataFile(const QString& folder) {
    DataFile d;
    const textfile::ReadResult r = textfile::readLines(QDir(folder).filePath(records::kDataFileName));
    if (!r.ok)
        return d;
    for (const QString& line : r.lines) {
        if (line.startsWith('/') || line.startsWith(QLatin1String("SourceID,")) || line.isEmpty())
            continue;
        const QStringList f = line.split(QStringLiteral(",\t"));
        d.byPacket.insert(f.value(1), f);
    }
    return d;
}

} // namespace

class JournalKillTest : public QObject {
    Q_OBJECT
private slots:
    void killedCount_everyFinishedRowRecoveredOnce() {
        const QString self = QCoreApplication::applicationFilePath();
        const quint32 seed = 20261214;
        QRandomGenerator rng(seed);
        int killedMidway = 0;
        for (int run = 0; run < 30; ++run) {
            QTemporaryDir dir;
            QVERIFY(dir.isValid());
            // Killed after a random number of journal entries, or in its first moments (0).
            const int killAfter = int(rng.bounded(kBatches * 5));

            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ZOLT_JOURNAL_CHILD", dir.path());
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::SeparateChannels);
            child.start(self, QStringList{});
            QVERIFY(child.waitForStarted());

            QMap<QString, journal::Entry> printed; // latest printed state by packet ID
            int entries = 0;
            bool ended = false;
            QByteArray pending;
            while (!ended && entries < killAfter) {
                if (!child.canReadLine() && !child.waitForReadyRead(60'000))
                    break; // the child ended or went silent: checked below
                while (child.canReadLine()) {
                    const QString line = QString::fromUtf8(child.readLine()).trimmed();
                    if (line.startsWith(QLatin1String("END"))) {
                        ended = true;
                        break;
                    }
                    const auto e = journal::decodeEntry(line);
                    QVERIFY2(e, qPrintable("child printed: " + line));
                    const QString packet = e->row.cell(rowlayout::batch().packetId);
                    if (!printed.contains(packet) || printed[packet].seq < e->seq)
                        printed[packet] = *e;
                    ++entries;
                }
            }
            if (child.state() != QProcess::NotRunning) {
                ::kill(pid_t(child.processId()), SIGKILL);
                ++killedMidway;
            }
            QVERIFY(child.waitForFinished(60'000));
            // Lines printed before the kill that were still unread.
            for (const QByteArray& raw : child.readAllStandardOutput().split('\n')) {
                const auto e = journal::decodeEntry(QString::fromUtf8(raw).trimmed());
                if (!e)
                    continue;
                const QString packet = e->row.cell(rowlayout::batch().packetId);
                if (!printed.contains(packet) || printed[packet].seq < e->seq)
                    printed[packet] = *e;
            }

            // The next start.
            const journalrecovery::Outcome first = journalrecovery::recoverInto(dir.path());
            QVERIFY2(first.added, qPrintable(first.error));
            QVERIFY(!QFile::exists(QDir(dir.path()).filePath(journal::kFileName)));
            const DataFile data = readDataFile(dir.path());
            const QString context = QStringLiteral("run %1 (seed %2, killed after %3 entries)").arg(run).arg(seed).arg(killAfter);

            for (const QString& packet : data.byPacket.uniqueKeys())
                QVERIFY2(data.byPacket.count(packet) == 1, qPrintable(context + ": " + packet + " doubled"));
            const rowlayout::Columns& c = rowlayout::batch();
            for (const journal::Entry& e : printed) {
                if (!e.row.checked)
                    continue;
                const QString packet = e.row.cell(c.packetId);
                QVERIFY2(data.byPacket.contains(packet), qPrintable(context + ": finished " + packet + " lost"));
                const QStringList f = data.byPacket.value(packet);
                // Data line: source, packet ID, packets, per packet, location, remarks, remainder, substitute.
                QCOMPARE(f.value(0), e.row.cell(c.sourceId));
                QCOMPARE(f.value(2), e.row.cell(c.packetNo));
                QCOMPARE(f.value(3), e.row.cell(c.noPerPacket));
            }

            // A second start finds nothing more and leaves the file as it is.
            QFile file(QDir(dir.path()).filePath(records::kDataFileName));
            const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            file.close();
            const journalrecovery::Outcome second = journalrecovery::recoverInto(dir.path());
            QVERIFY(second.found.rows.isEmpty());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
        // Most runs must really die mid-count, or the test shows nothing.
        QVERIFY2(killedMidway >= 20, qPrintable(QString::number(killedMidway)));
    }
};

int main(int argc, char** argv) {
    const QString folder = qEnvironmentVariable("ZOLT_JOURNAL_CHILD");
    if (!folder.isEmpty()) {
        QApplication app(argc, argv);
        return runChild(folder);
    }
    QApplication app(argc, argv);
    JournalKillTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_journalkill.moc"
