// The journal in the whole station: a finished source is on the disk at once, a clean end rotates the
// journal, a failed write of the counting data file keeps the list on screen, and rows an unclean end
// left behind are recovered at the next start.
#include "Controls.h"
#include "app/StationLifecycle.h"
#include "FormSandbox.h"
#include "SmallDisk.h"
#include "StationDriver.h"
#include "UpsFixture.h"
#include "app/JournalRecovery.h"
#include "app/SaveResults.h"
#include "core/CountSession.h"
#include "core/CountState.h"
#include "store/CountRecords.h"
#include "store/Journal.h"
#include "store/RowLayout.h"
#include "store/SettingsStore.h"
#include "platform/widgets/Services.h"
#include "store/TextFile.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>
#include <algorithm>
#include <optional>

namespace {

QString journalPath() {
    return QDir(SettingsStore::Path_Data()).filePath(journal::kFileName);
}

QString dataFilePath() {
    return QDir(SettingsStore::Path_Data()).filePath(records::kDataFileName);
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

// Save dialogs that answer with one file name.
class SaveTo : public IFileDialogs {
public:
    explicit SaveTo(QString path) : m_path(std::move(path)) {}
    FileDialogResult openFile(const FileDialogRequest&) override { return {}; }
    FileDialogResult saveFile(const FileDialogRequest&) override {
        FileDialogResult r;
        r.accepted = true;
        r.fileName = m_path;
        return r;
    }

private:
    QString m_path;
};

struct SaveScript {
    explicit SaveScript(const QString& path) { services::setFileDialogs(std::make_unique<SaveTo>(path)); }
    ~SaveScript() { services::setFileDialogs(nullptr); }
};

// A totalize row's line in the counting data file.
QString dataLine(const QStringList& cells) {
    return cells.mid(1, 4).join(",\t") + ",\t";
}

QStringList dataFileLines() {
    return textfile::readLines(dataFilePath()).lines;
}

bool isRecoveryQuestion(const QStringList& q) {
    return q.value(0) == QLatin1String("Recovered results");
}

int recoveryQuestions(StationDriver& st) {
    const QList<QStringList> asked = st.sandbox().startQuestions();
    return int(std::count_if(asked.cbegin(), asked.cend(), isRecoveryQuestion));
}

// The one-text notices shown (the start-up's warnings about the missing UPS left aside).
QList<QStringList> notices(const StationDriver& st) {
    QList<QStringList> out;
    for (const QStringList& m : st.messages())
        if (m.size() == 1)
            out << m;
    return out;
}

} // namespace

class JournalStationTest : public QObject {
    Q_OBJECT

    // One totalize source counted and finished with "Done".
    static bool countOneSource(StationDriver& st) {
        st.identification(IdMode::NoCodes);
        if (!st.click(button(*st.form, "ID_bnTOTALIZE")) || !st.click(button(*st.form, "btStart")))
            return false;
        if (!st.waitFor([&] { return st.countShown().toInt() >= 20; }))
            return false;
        return st.click(button(*st.form, "btDone"));
    }

    // A totalize count of n sources, each finished at 20 seeds or more ("Next Count", then "Done").
    static bool countSources(StationDriver& st, int n) {
        st.identification(IdMode::NoCodes);
        if (!st.click(button(*st.form, "ID_bnTOTALIZE")) || !st.click(button(*st.form, "btStart")))
            return false;
        for (int i = 1; i <= n; ++i) {
            if (!st.waitFor([&] { return st.countShown().toInt() >= 20; }))
                return false;
            if (!st.click(button(*st.form, i < n ? "btGoNext" : "btDone")))
                return false;
        }
        return st.rowCount() == n || st.fail(QStringLiteral("%1 rows, not %2").arg(st.rowCount()).arg(n));
    }

    // "More...", "Home Page", and the answer to "Do you want to save ?".
    static bool homePage(StationDriver& st, bool save) {
        st.form->actionDialogs.more = [](QChar, const QString& count, int) {
            stationdialogs::MoreAnswer a;
            a.homePage = true;
            a.count = count;
            return a;
        };
        st.answers = {save};
        return st.click(button(*st.form, "btMore"));
    }

private slots:
    // Killed after two finished rows; the next start recovers them and the operator declines to save
    // them; one more row is counted and left with "Home Page", "No"; the program closes. The data file
    // then holds all three rows, and the start after that has nothing left to recover.
    void killedCount_recoveredDeclined_nothingLostAfterCountingAgain() {
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        QVERIFY2(countSources(st, 2), st.why());
        const QStringList first = st.cells(1);
        const QStringList second = st.cells(2);

        st.sandbox().startAnswers = {false}; // "Do you want to save them ?": No
        st.sandbox().clearMessages();
        QVERIFY2(st.restart(StationDriver::Ending::Kill), qPrintable(st.error()));
        QCOMPARE(recoveryQuestions(st), 1);
        const QList<QStringList> told = st.messages();
        QVERIFY(told.size() >= 2);
        QVERIFY2(told[0].value(0).startsWith("Results the last run did not save were found: 2 rows. They were "
                                             "added to Zolt_Data.txt."),
                 qPrintable(told[0].value(0)));
        QCOMPARE(told[1], QStringList{journalrecovery::kRecoveredKept});
        QVERIFY(dataFileLines().contains(dataLine(first)) && dataFileLines().contains(dataLine(second)));

        QVERIFY2(countSources(st, 1), st.why());
        const QStringList third = st.cells(1);
        QVERIFY2(homePage(st, false), st.why());
        QCOMPARE(st.rowCount(), 0);
        QVERIFY2(st.restart(StationDriver::Ending::Close), qPrintable(st.error()));

        QCOMPARE(recoveryQuestions(st), 1); // none at this start
        const QStringList lines = dataFileLines();
        for (const QStringList& row : {first, second, third})
            QVERIFY2(lines.count(dataLine(row)) == 1, qPrintable(dataLine(row) + " in\n" + lines.join('\n')));
    }

    // Rows saved through "Save As" are not offered again at the next start, however the program ended.
    void savedRows_notOfferedAtTheNextStart_data() {
        QTest::addColumn<QString>("save"); // "workbook"/"text": Home Page, Yes; "no": Home Page, No;
                                           // "menu": Save As from the menu, the count still on screen
        QTest::addColumn<QString>("leave");
        QTest::newRow("Home Page Yes workbook, Exit to Desktop") << "workbook" << "desktop";
        QTest::newRow("Home Page Yes text, stop signal") << "text" << "signal";
        QTest::newRow("Home Page No, stop signal") << "no" << "signal";
        QTest::newRow("Home Page Yes workbook, power loss") << "workbook" << "power";
        QTest::newRow("Save As, then killed") << "menu" << "kill";
    }
    void savedRows_notOfferedAtTheNextStart() {
        QFETCH(QString, save);
        QFETCH(QString, leave);
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        std::optional<UpsFixture> ups;
        if (leave == "power") {
            ups.emplace();
            QVERIFY2(ups->ok(), qPrintable(ups->error()));
            QVERIFY2(st.restart(StationDriver::Ending::Close), qPrintable(st.error()));
            QVERIFY(st.form->lifecycle().powerWatchRunning());
        }
        QVERIFY2(countSources(st, 1), st.why());
        const QStringList row = st.cells(1);
        const QString saved = SettingsStore::Path_Data() + (save == "workbook" ? "/saved.xlsx" : "/saved.txt");
        {
            SaveScript dialogs(saved);
            if (save == "menu")
                action(*st.form, "saveAsToolStripMenuItem")->trigger();
            else
                QVERIFY2(homePage(st, save != "no"), st.why());
        }
        QCOMPARE(QFile::exists(saved), save != "no");
        QVERIFY(st.state().resultsSaved);

        if (leave == "desktop") {
            st.state().ExittoDesk = true; // what "Exit to Desktop " with the administrator's code does
            QVERIFY(st.form->close());
        } else if (leave == "signal") {
            QVERIFY(st.form->close());
        } else if (leave == "power") {
            ups->sim().setMains(false);
            QTRY_VERIFY_WITH_TIMEOUT(st.sandbox().shutdowns() == 1, 20000);
        }
        st.sandbox().clearMessages();
        QVERIFY2(st.restart(leave == "kill" ? StationDriver::Ending::Kill : StationDriver::Ending::Close),
                 qPrintable(st.error()));
        QCOMPARE(recoveryQuestions(st), 0);
        for (const QStringList& m : st.messages())
            QVERIFY2(!m.value(0).contains("did not save were found"), qPrintable(m.value(0)));
        if (save == "no")
            QVERIFY(dataFileLines().contains(dataLine(row)));
        st.form->close();
        st.form.reset(); // before the UPS goes
    }

    // A data folder that cannot be written (full, read-only, missing) is said at start-up and when the
    // first finished row cannot be written, naming the folder; counting goes on, the rows stay on the
    // screen and in memory, "Save As" to another folder saves them, and the journal writes them once the
    // folder takes them again.
    void storageFault_saidAtOnce_rowsKeptUntilWritten_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("startReason");
        QTest::addColumn<QString>("countReason");
        QTest::newRow("full disk") << "full" << "No space left on device" << "No space left on device";
        QTest::newRow("read-only disk") << "read-only" << "Read-only file system" << "Read-only file system";
        QTest::newRow("missing folder") << "missing" << "the folder is missing" << "No such file or directory";
    }
    void storageFault_saidAtOnce_rowsKeptUntilWritten() {
        QFETCH(QString, fault);
        QFETCH(QString, startReason);
        QFETCH(QString, countReason);
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        const QString folder = SettingsStore::Path_Data();
        std::optional<SmallDisk> disk;
        if (fault == "missing") {
            QVERIFY(QDir(folder).removeRecursively());
        } else {
            disk.emplace(folder);
            if (!disk->ok())
                QSKIP(disk->why());
            QVERIFY(fault == "full" ? disk->fill() : disk->setReadOnly(true));
        }
        st.sandbox().clearMessages();
        QVERIFY2(st.restart(StationDriver::Ending::Close), qPrintable(st.error()));
        QCOMPARE(notices(st), QList<QStringList>{{journalrecovery::storageFaultAtStart(folder, startReason)}});

        // Said once, while counting goes on.
        st.sandbox().clearMessages();
        QVERIFY2(countSources(st, 2), st.why());
        const QStringList whileCounting{journalrecovery::storageFaultWhileCounting(folder, countReason)};
        QVERIFY2(st.waitFor([&] { return st.messages().contains(whileCounting); }), st.why());
        QCOMPARE(notices(st).size(), 1);
        QVERIFY(journal::Journal::station()->lostAny());

        // "Home Page" cannot write the data file: the rows stay, and "Save As" takes them elsewhere.
        QVERIFY2(homePage(st, false), st.why());
        QVERIFY(notices(st).contains(QStringList{results::kDataFileFailed}));
        QCOMPARE(st.rowCount(), 2);
        const QString elsewhere = QDir(SettingsStore::Path_File()).filePath("rescued.txt");
        {
            SaveScript dialogs(elsewhere);
            action(*st.form, "saveAsToolStripMenuItem")->trigger();
        }
        QVERIFY(st.state().resultsSaved);
        const QStringList rescued = textfile::readLines(elsewhere).lines;
        for (int n = 1; n <= 2; ++n) {
            const QStringList c = st.cells(n);
            QVERIFY(rescued.contains(records::textSaveLine({QString::number(n - 1), c.value(1), c.value(2),
                                                            c.value(3), c.value(4), c.value(5)})));
        }

        // Once the folder takes lines again the journal writes what it kept, by itself.
        if (fault == "missing")
            QVERIFY(QDir().mkpath(folder));
        else if (fault == "full")
            disk->free();
        else
            QVERIFY(disk->setReadOnly(false));
        QTRY_VERIFY_WITH_TIMEOUT(!journal::Journal::station()->lostAny(), 20000);
        int rows = 0;
        for (const QString& line : textfile::readLines(journalPath()).lines)
            rows += journal::decodeEntry(line) ? 1 : 0;
        QVERIFY(rows >= 2);
        QVERIFY(journal::recover(journalPath()).rows.isEmpty()); // saved: nothing to offer again
        st.form->close();
        st.form.reset(); // before the small disk goes
    }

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
        QVERIFY(QFile::exists(QDir(SettingsStore::Path_Data()).filePath(journal::kRotatedName)));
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
            stationdialogs::MoreAnswer a;
            a.homePage = true;
            a.count = count;
            return a;
        };
        st.answers = {false}; // "Do you want to save ?": No
        st.sandbox().clearMessages();
        QVERIFY2(st.click(button(*st.form, "btMore")), st.why());
        QVERIFY(st.messages().contains(QStringList{results::kDataFileFailed}));
        QCOMPARE(st.rowCount(), 1);
        QVERIFY(!st.state().resultsSaved);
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
        auto form = box.makeForm(SettingsStore::defaultAdminCode()); // what the sandbox's authorized.txt holds
        form->show();
        form->state().fCountMode = CountMode::Totalize;
        form->session().setChecked(form->session().addRow(1, {"S0001", "Corn", "", "1234"}), true);
        form->state().rowCount = 1;
        form->state().resultsSaved = false;
        QFile::remove(dataFilePath());
        QVERIFY(QDir().mkpath(dataFilePath())); // a folder where the file should be: every write fails
        box.clearMessages();
        OperatorLog log;

        if (exitToDesktop)
            form->lifecycle().exitToDesktop();
        else
            form->close(); // what the stop signal does
        QVERIFY(form->lifecycle().isClosing());
        QCOMPARE(log.lines, QStringList{results::kDataFileFailedAtClose});
        const bool told = box.messages().contains(QStringList{results::kDataFileFailedAtClose});
        QCOMPARE(told, exitToDesktop);
        QCOMPARE(box.messages().size(), exitToDesktop ? 1 : 0);
        const journal::Found found = journal::recover(journalPath());
        QCOMPARE(found.rows.size(), 1);
        QCOMPARE(found.rows.first().row.cell(1), QString("S0001"));
    }

    // Leaving for the desktop when the data file cannot be written: the operator may save the rows to
    // another folder before the program ends, and the journal then holds nothing to offer again.
    void exitToDesktop_failedDataFileWrite_rowsSavedElsewhere() {
        FormSandbox box;
        auto form = box.makeForm(SettingsStore::defaultAdminCode()); // what the sandbox's authorized.txt holds
        form->show();
        form->state().fCountMode = CountMode::Totalize;
        form->session().setChecked(form->session().addRow(1, {"S0001", "Corn", "", "1234"}), true);
        form->state().rowCount = 1;
        form->state().resultsSaved = false;
        QFile::remove(dataFilePath());
        QVERIFY(QDir().mkpath(dataFilePath())); // a folder where the file should be: every write fails
        QStringList asked;
        form->actionDialogs.question = [&](const QString& a, const QString& b) {
            asked << a + " " + b;
            return true;
        };
        const QString elsewhere = QDir(SettingsStore::Path_File()).filePath("rescued.txt");
        SaveScript dialogs(elsewhere);

        form->lifecycle().exitToDesktop();
        QVERIFY(form->lifecycle().isClosing());
        QCOMPARE(asked, QStringList{"Data Has not been saved ! Do you want to save ?"});
        QVERIFY(textfile::readLines(elsewhere).lines.contains(records::textSaveLine({"0", "S0001", "Corn", "", "1234", ""})));
        QVERIFY(journal::recover(journalPath()).rows.isEmpty());
    }

    // With the journal failing too, the closing does not claim the rows are kept.
    void dataFileFailedAtClose_journalLostLines_saysSoPlainly() {
        FormSandbox box;
        journal::Journal broken(QDir(SettingsStore::Path_Data()).filePath("missing/") + journal::kFileName);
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
        SettingsStore store;
        QStringList notices, questions;
        results::Prompts prompts;
        prompts.notice = [&](const QString& t) { notices << t; };
        prompts.question = [&](const QString& a, const QString& b) {
            questions << a + " " + b;
            return false;
        };
        journalrecovery::start(session, store, prompts);
        QCOMPARE(notices.size(), 2); // the rows found, then where they stay after "No"
        QCOMPARE(notices.at(1), journalrecovery::kRecoveredKept);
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

    // A row that changed after the data file took it (its remainder stored, then the kill) comes back
    // once, in its latest state, in the place of its older line; a second start changes nothing.
    void recoverInto_rowChangedAfterTheDataFileWrite_replacesItsLine() {
        FormSandbox box;
        const QString folder = SettingsStore::Path_Data();
        journal::Entry closed;
        closed.seq = 1;
        closed.countId = 90;
        closed.mode = '2';
        closed.row.cells = {"1", "SRC", "P1", "2", "50", "L", "", "", ""};
        closed.row.checked = true;
        closed.row.countId = 90;
        closed.row.seq = 1;
        journal::Entry stored = closed;
        stored.seq = stored.row.seq = 2;
        stored.row.cells[8] = "Empty";
        {
            journal::Journal j(journalPath());
            QVERIFY(j.record(closed));
            QVERIFY(records::writeCountTo(folder, {closed.row}, '2', 1));
            j.markWritten({closed.row}, 1);
            QVERIFY(j.record(stored)); // then killed
        }
        QVERIFY(journalrecovery::recoverInto(folder).added);
        const QStringList expected{"SRC,\tP1,\t2,\t50,\tL,\t,\tEmpty,\t"};
        QCOMPARE(dataFileLines().filter("P1"), expected);
        QVERIFY(journalrecovery::recoverInto(folder).found.rows.isEmpty());
        QCOMPARE(dataFileLines().filter("P1"), expected);
    }

    // Recovered rows the data file cannot take stay in the journal; once the operator saved them
    // elsewhere, the next start does not offer them again.
    void start_rowsTheDataFileCannotTake_savedElsewhere_notOfferedAgain() {
        FormSandbox box;
        const QString path = journalPath();
        {
            journal::Journal left(path);
            journal::Entry e;
            e.seq = 5;
            e.countId = 78;
            e.mode = '0';
            e.row.cells = {"4", "T4", "Corn", "L", "62", ""};
            e.row.checked = true;
            QVERIFY(left.record(e));
        }
        QVERIFY(QDir().mkpath(dataFilePath())); // a folder where the file should be
        auto state = std::make_unique<CountState>();
        CountSession session(*state);
        SettingsStore store;
        QStringList notices;
        results::Prompts prompts;
        prompts.notice = [&](const QString& t) { notices << t; };
        prompts.question = [](const QString&, const QString&) { return true; };
        const QString elsewhere = QDir(SettingsStore::Path_File()).filePath("recovered.txt");
        {
            SaveScript dialogs(elsewhere);
            journalrecovery::start(session, store, prompts);
        }
        QVERIFY2(notices.value(0).contains("could not be added to Zolt_Data.txt"), qPrintable(notices.value(0)));
        QVERIFY(textfile::readLines(elsewhere).lines.contains(records::textSaveLine({"0", "T4", "Corn", "L", "62", ""})));
        QVERIFY(journal::recover(path).rows.isEmpty());
        journal::Journal::setStation(nullptr);
    }
};

QTEST_MAIN(JournalStationTest)
#include "tst_journalstation.moc"
