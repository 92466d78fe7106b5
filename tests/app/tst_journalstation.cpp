// The journal in the whole station: a finished source is on the disk at once, a clean end rotates the
// journal, a failed write of the counting data file keeps the list on screen, and rows an unclean end
// left behind are recovered at the next start.
#include "Controls.h"
#include "FormSandbox.h"
#include "StationDriver.h"
#include "app/JournalRecovery.h"
#include "app/SaveResults.h"
#include "core/CountSession.h"
#include "core/CountState.h"
#include "store/CountRecords.h"
#include "store/Journal.h"
#include "store/RowLayout.h"
#include "store/cropData.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>

namespace {

QString journalPath() {
    return QDir(cropData::Path_Data()).filePath(journal::kFileName);
}

QString dataFilePath() {
    return QDir(cropData::Path_Data()).filePath(records::kDataFileName);
}

// Warnings of the "zolt.operator" category while it lives (then passed on as before).
struct OperatorLog {
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;
    OperatorLog() {
        lines.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
            if (ctx.category && QByteArray(ctx.category) == "zolt.operator" && type == QtWarningMsg)
                lines << text;
            if (previous)
                previous(type, ctx, text);
        });
    }
    ~OperatorLog() { qInstallMessageHandler(previous); }
};

} // namespace

class JournalStationTest : public QObject {
    Q_OBJECT

    // One totalize source counted and finished with "Done".
    static bool countOneSource(StationDriver& st) {
        st.identification('0');
        if (!st.click(button(*st.form, "ID_bnTOTALIZE")) || !st.click(button(*st.form, "btStart")))
            return false;
        if (!st.waitFor([&] { return st.countShown().toInt() >= 20; }))
            return false;
        return st.click(button(*st.form, "btDone"));
    }

private slots:
    void finishedSource_journalled_thenRotatedAtTheCleanEnd() {
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        QVERIFY2(countOneSource(st), st.why());
        const journal::Found found = journal::recover(journalPath());
        QCOMPARE(found.rows.size(), 1);
        const journal::Entry& e = found.rows.first();
        QCOMPARE(e.mode, '0');
        QCOMPARE(e.operatorName, QString("tester"));
        QVERIFY(e.row.checked);
        QCOMPARE(e.row.cells.mid(0, 5), st.cells(1).mid(0, 5));

        QVERIFY(st.form->close());
        QVERIFY(!QFile::exists(journalPath()));
        QVERIFY(QFile::exists(QDir(cropData::Path_Data()).filePath(journal::kRotatedName)));
    }

    // "Home Page" when the counting data file cannot be written: the operator is told, the rows stay on
    // screen unsaved, and the journal still holds them.
    void failedDataFileWrite_keepsTheList() {
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        QVERIFY2(countOneSource(st), st.why());
        QFile::remove(dataFilePath());
        QVERIFY(QDir().mkpath(dataFilePath())); // a folder where the file should be: every write fails
        st.form->actionDialogs.more = [](QChar, const QString& count, int) {
            Form1::MoreAnswer a;
            a.homePage = true;
            a.count = count;
            return a;
        };
        st.answers = {false}; // "Do you want to save ?": No
        st.sandbox().clearMessages();
        QVERIFY2(st.click(button(*st.form, "btMore")), st.why());
        QVERIFY(st.messages().contains(QStringList{results::kDataFileFailed}));
        QCOMPARE(st.rowCount(), 1);
        QVERIFY(!st.state().iFile_Save);
        QCOMPARE(journal::recover(journalPath()).rows.size(), 1);

        // Once the file can be written again, "Home Page" goes on as usual.
        QVERIFY(QDir(dataFilePath()).removeRecursively());
        st.answers = {false};
        QVERIFY2(st.click(button(*st.form, "btMore")), st.why());
        QCOMPARE(st.rowCount(), 0);
        QVERIFY(QFile::exists(dataFilePath()));
        QVERIFY(!QFile::exists(journalPath()));
    }

    // Closing when the counting data file cannot be written: always logged, shown only to an operator
    // who left for the desktop (a stop signal may find nobody to answer), the rows kept in the journal,
    // and the closing ends either way.
    void closing_failedDataFileWrite_loggedAndToldWhenSomeoneIsThere_data() {
        QTest::addColumn<bool>("exitToDesktop");
        QTest::newRow("Exit to Desktop") << true;
        QTest::newRow("stop signal") << false;
    }
    void closing_failedDataFileWrite_loggedAndToldWhenSomeoneIsThere() {
        QFETCH(bool, exitToDesktop);
        FormSandbox box;
        auto form = box.makeForm(cropData::authoAdmin.get());
        form->show();
        form->state().fCountMode = CountMode::Totalize;
        form->session().setChecked(form->session().addRow(1, {"S0001", "Corn", "", "1234"}), true);
        form->state().iTotal = 1;
        form->state().iFile_Save = false;
        QFile::remove(dataFilePath());
        QVERIFY(QDir().mkpath(dataFilePath())); // a folder where the file should be: every write fails
        box.clearMessages();
        OperatorLog log;

        if (exitToDesktop)
            form->exitToolStripMenuItem_Click();
        else
            form->close(); // what the stop signal does
        QVERIFY(form->isClosing());
        QCOMPARE(log.lines, QStringList{results::kDataFileFailedAtClose});
        const bool told = box.messages().contains(QStringList{results::kDataFileFailedAtClose});
        QCOMPARE(told, exitToDesktop);
        QCOMPARE(box.messages().size(), exitToDesktop ? 1 : 0);
        const journal::Found found = journal::recover(journalPath());
        QCOMPARE(found.rows.size(), 1);
        QCOMPARE(found.rows.first().row.cell(1), QString("S0001"));
    }

    // With the journal failing too, the closing does not claim the rows are kept.
    void dataFileFailedAtClose_journalLostLines_saysSoPlainly() {
        FormSandbox box;
        journal::Journal broken(QDir(cropData::Path_Data()).filePath("missing/") + journal::kFileName);
        journal::Journal::setStation(&broken);
        journal::Entry e;
        e.countId = 1;
        e.seq = 1;
        e.row.cells = {"1", "S1"};
        QVERIFY(!broken.record(e));
        QStringList told;
        results::dataFileFailedAtClose([&](const QString& t) { told << t; });
        QCOMPARE(told, QStringList{results::kDataFileLostAtClose});
        journal::Journal::setStation(nullptr);
    }

    // The recovery the start-up runs, on its own: the operator is told, the rows go into the data file
    // and are offered for saving, and the session journals into a fresh file.
    void start_recoversTellsAndJournalsAnew() {
        FormSandbox box;
        const QString path = journalPath();
        {
            journal::Journal left(path);
            journal::Entry e;
            e.seq = 3;
            e.countId = 77;
            e.mode = '0';
            e.operatorName = "ana";
            e.row.cells = {"1", "T1", "Corn", "L", "240", ""};
            e.row.checked = true;
            QVERIFY(left.record(e));
        }
        auto state = std::make_unique<CountState>();
        CountSession session(*state);
        cropData store;
        QStringList notices, questions;
        results::Prompts prompts;
        prompts.notice = [&](const QString& t) { notices << t; };
        prompts.question = [&](const QString& a, const QString& b) {
            questions << a + " " + b;
            return false;
        };
        journalrecovery::start(session, store, prompts);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().contains("did not save were found: 1 row.") &&
                     notices.first().contains("added to Zolt_Data.txt"),
                 qPrintable(notices.first()));
        QCOMPARE(questions, QStringList{"Recovered results Do you want to save them ?"});
        QFile data(dataFilePath());
        QVERIFY(data.open(QIODevice::ReadOnly));
        QVERIFY(data.readAll().endsWith("T1,\tCorn,\tL,\t240,\t\r\n"));
        QVERIFY(journal::recover(path).rows.isEmpty());

        const CountSession::RowId row = session.addRow(1, {"T2"});
        session.setChecked(row, true);
        QCOMPARE(journal::recover(path).rows.size(), 1);
        journal::Journal::setStation(nullptr);
    }
};

QTEST_MAIN(JournalStationTest)
#include "tst_journalstation.moc"
