#include "CardFixture.h"
#include "FormSandbox.h"
#include "SyncRecorder.h"
#include "UpsFixture.h"
#include "app/StationWindow.h"
#include "app/StationLifecycle.h"
#include "app/ResultList.h"
#include "devices/UpsLink.h"
#include "platform/widgets/Services.h"
#include "store/Journal.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <atomic>

namespace {

constexpr int kLossMs = 20000; // a generous bound for a cut to be seen and acted on

QByteArray fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString dataFile() {
    return SettingsStore::Path_Data() + "/Zolt_Data.txt";
}

// Save dialogs answered from the test: with a file name, or as a dialog nobody answered.
class ScriptedSaveDialogs : public IFileDialogs {
public:
    explicit ScriptedSaveDialogs(QString answer) : m_answer(std::move(answer)) {}
    FileDialogResult openFile(const FileDialogRequest&) override { return {}; }
    FileDialogResult saveFile(const FileDialogRequest& r) override {
        std::lock_guard l(mutex);
        requests.push_back(r);
        resultsOnDiskAtOffer = fileText(dataFile()).contains("S0001");
        FileDialogResult out;
        out.accepted = !m_answer.isEmpty();
        out.fileName = m_answer;
        return out;
    }
    std::mutex mutex;
    std::vector<FileDialogRequest> requests;
    bool resultsOnDiskAtOffer = false;

private:
    QString m_answer;
};

// Installs save dialogs for the life of the object (the real ones come back after).
struct SaveScript {
    ScriptedSaveDialogs* dialogs;
    explicit SaveScript(const QString& answer) {
        auto d = std::make_unique<ScriptedSaveDialogs>(answer);
        dialogs = d.get();
        services::setFileDialogs(std::move(d));
    }
    ~SaveScript() { services::setFileDialogs(nullptr); }
    int shown() {
        std::lock_guard l(dialogs->mutex);
        return int(dialogs->requests.size());
    }
};

// One finished totalize row on the screen, not yet saved.
void addUnsavedRow(StationWindow& form) {
    form.state().fCountMode = CountMode::Totalize;
    form.hideStartButtons();
    form.layOutCountingScreen();
    form.session().setChecked(form.session().addRow(1, {"S0001", "1234"}), true);
    form.state().rowCount = 1;
    form.state().resultsSaved = false;
}

// Acts on each modal dialog that comes up while it lives, from a timer: a modal dialog's own loop
// runs beneath the test's waits, so only timers reach it. By default rejects it (an operator who
// never answers).
struct ModalWatch {
    QTimer timer;
    std::function<void(QDialog*)> onDialog = [](QDialog* dlg) { dlg->reject(); };
    ModalWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                onDialog(dlg);
        });
        timer.start(50);
    }
};

} // namespace

// The UPS link in the station: its bring-up, the power watch on a simulated monitor, and the end path
// at power loss and at closing, with the computer's shutdown counted instead of run.
class PowerTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(!QApplication::activeModalWidget()); }

    void startUp_bringsTheLinkUpAndWatches() {
        FormSandbox box;
        UpsFixture ups;
        QVERIFY2(ups.ok(), qPrintable(ups.error()));
        auto form = box.makeForm();
        QCOMPARE(box.warningTexts(), QStringList({"Open serial port failure!", "Initinal Countercard Failed !"}));
        QVERIFY(ups.sim().received("Ping") >= 1);
        QCOMPARE(ups.sim().received("getstatus"), 1);
        QVERIFY(form->lifecycle().powerWatchRunning());
        QVERIFY(form->state().powerFlag.load());
    }

    void startUp_monitorFaults_warnAndLeaveTheComputerOnAtClosing_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("warning"); // empty: the port layer's own text
        QTest::newRow("no monitor on the port") << "none" << QString();
        QTest::newRow("silent monitor") << "silent" << "Communication with STups has be not established";
        QTest::newRow("monitor out of order") << "status" << "STups is abnormal !";
    }
    void startUp_monitorFaults_warnAndLeaveTheComputerOnAtClosing() {
        QFETCH(QString, fault);
        QFETCH(QString, warning);
        FormSandbox box;
        std::unique_ptr<UpsFixture> ups;
        if (fault != "none") {
            ups = std::make_unique<UpsFixture>();
            QVERIFY2(ups->ok(), qPrintable(ups->error()));
            ups->sim().setSilent(fault == "silent");
            ups->sim().setStatusFault(fault == "status");
        }
        auto form = box.makeForm();
        form->show();
        const QStringList w = box.warningTexts();
        QCOMPARE(w.size(), 4);
        QCOMPARE(w.last(), QString("Initial STups Failed !"));
        if (warning.isEmpty())
            QVERIFY2(w[2].startsWith(box.station().folder() + "/ports/COM2"), qPrintable(w[2]));
        else
            QCOMPARE(w[2], warning);
        if (fault == "silent")
            QCOMPARE(ups->sim().received("Ping"), 5);
        QVERIFY(!form->lifecycle().powerWatchRunning());

        form->close();
        QVERIFY(form->lifecycle().isClosing());
        QCOMPARE(box.shutdowns(), 0);
        if (ups)
            QCOMPARE(ups->sim().received("poweroff time 60"), 0);
    }

    void closing_powersDownUnlessLeftForTheDesktop_data() {
        QTest::addColumn<bool>("exitToDesktop");
        QTest::newRow("Exit to Desktop") << true;
        QTest::newRow("closed another way") << false;
    }
    void closing_powersDownUnlessLeftForTheDesktop() {
        QFETCH(bool, exitToDesktop);
        FormSandbox box;
        UpsFixture ups;
        QVERIFY2(ups.ok(), qPrintable(ups.error()));
        auto form = box.makeForm(SettingsStore::defaultAdminCode()); // what the sandbox's authorized.txt holds
        form->show();
        QVERIFY(form->lifecycle().powerWatchRunning());
        QFile::remove(SettingsStore::filePath("Inventory_TS.txt"));
        int powerOffsBeforeShutdown = -1;
        box.onShutdown = [&] { powerOffsBeforeShutdown = ups.sim().received("poweroff time 60"); };

        if (exitToDesktop)
            form->lifecycle().exitToDesktop();
        else
            form->close();
        QVERIFY(form->lifecycle().isClosing());
        QVERIFY(!form->isVisible());
        QVERIFY(!form->lifecycle().powerWatchRunning());
        QVERIFY(QFile::exists(SettingsStore::filePath("Inventory_TS.txt")));
        QCOMPARE(ups.sim().received("poweroff time 60"), exitToDesktop ? 0 : 1);
        QCOMPARE(box.shutdowns(), exitToDesktop ? 0 : 1);
        if (!exitToDesktop)
            QCOMPARE(powerOffsBeforeShutdown, 1); // the UPS is told before the computer goes down
    }

    // The journal's lines reach the disk before the computer goes down (the watch's end path) and before
    // the program ends without a UPS link. The journal here syncs only when asked, and its one row is
    // one no data file write covers (nothing counted), so only those requests sync it.
    void closing_syncsTheJournalFirst_data() {
        QTest::addColumn<bool>("withUps");
        QTest::newRow("UPS link up: before the shutdown") << true;
        QTest::newRow("no UPS link: at closing") << false;
    }
    void closing_syncsTheJournalFirst() {
        QFETCH(bool, withUps);
        FormSandbox box;
        std::unique_ptr<UpsFixture> ups;
        if (withUps) {
            ups = std::make_unique<UpsFixture>();
            QVERIFY2(ups->ok(), qPrintable(ups->error()));
        }
        SyncRecorder disk;
        box.journalSync = disk.policy(true);
        auto form = box.makeForm();
        form->show();
        QCOMPARE(form->lifecycle().powerWatchRunning(), withUps);
        journal::Journal* j = journal::Journal::station();
        QVERIFY(j);
        form->session().setChecked(form->session().addRow(1, {"S0001", "1234"}), true);
        QVERIFY(j->written() > 0);
        QCOMPARE(j->synced(), quint64(0));
        quint64 writtenAtShutdown = 0, syncedAtShutdown = 0;
        box.onShutdown = [&] {
            writtenAtShutdown = j->written();
            syncedAtShutdown = j->synced();
        };

        form->close();
        QVERIFY(form->lifecycle().isClosing());
        QCOMPARE(box.shutdowns(), withUps ? 1 : 0);
        if (withUps) {
            QVERIFY(writtenAtShutdown > 0);
            QCOMPARE(syncedAtShutdown, writtenAtShutdown);
        }
        QCOMPARE(j->synced(), j->written());
        QVERIFY(disk.calls() >= 1);
    }

    void closing_unsavedResults_areOfferedAfterTheDataFileIsWritten_data() {
        QTest::addColumn<QString>("answer"); // a name in the data folder; empty: nobody answered
        QTest::addColumn<bool>("exitToDesktop");
        QTest::newRow("saved as text") << "saved.txt" << false;
        QTest::newRow("unanswered") << "" << false;
        QTest::newRow("saved, leaving for the desktop") << "saved.txt" << true;
    }
    void closing_unsavedResults_areOfferedAfterTheDataFileIsWritten() {
        QFETCH(QString, answer);
        QFETCH(bool, exitToDesktop);
        FormSandbox box;
        UpsFixture ups;
        QVERIFY2(ups.ok(), qPrintable(ups.error()));
        const QString target = answer.isEmpty() ? QString() : SettingsStore::Path_Data() + "/" + answer;
        SaveScript save(target);
        auto form = box.makeForm(SettingsStore::defaultAdminCode()); // what the sandbox's authorized.txt holds
        form->show();
        addUnsavedRow(*form);
        QFile::remove(dataFile());

        if (exitToDesktop)
            form->lifecycle().exitToDesktop();
        else
            form->close();
        QVERIFY(form->lifecycle().isClosing());
        QCOMPARE(save.shown(), 1);
        const FileDialogRequest r = save.dialogs->requests.front();
        QCOMPARE(r.defaultName, QString("Zolt_1000"));
        QCOMPARE(r.defaultExt, QString("xlsx"));
        QCOMPARE(r.filter, QString("Excel file |*.xlsx| Excel file (*.xls)|*.xls|Text files (*.txt)|*.txt"));
        QCOMPARE(r.startFolder, SettingsStore::Path_Data());
        QVERIFY(r.overwritePrompt);
        QCOMPARE(r.timeoutMs, 30000);
        QVERIFY(save.dialogs->resultsOnDiskAtOffer);
        QCOMPARE(form->state().resultsSaved.load(), !answer.isEmpty());
        if (!answer.isEmpty())
            QVERIFY(fileText(target).contains("S0001"));
        QCOMPARE(box.shutdowns(), exitToDesktop ? 0 : 1);
    }

    // The watch thread's save dialog (a real one, modal on the interface thread) against the window
    // closing, which waits for that thread: in every order the closing ends and the computer goes
    // down once, with the results and the inventory on disk.
    void saveDialogAndClosing_neverDeadlock_data() {
        QTest::addColumn<QString>("order");
        QTest::newRow("closing first") << "closing";
        QTest::newRow("power loss first") << "power";
        QTest::newRow("both at once") << "both";
    }
    void saveDialogAndClosing_neverDeadlock() {
        QFETCH(QString, order);
        FormSandbox box;
        UpsFixture ups;
        QVERIFY2(ups.ok(), qPrintable(ups.error()));
        auto form = box.makeForm();
        form->show();
        addUnsavedRow(*form);
        QFile::remove(dataFile());
        QFile::remove(SettingsStore::filePath("Inventory_TS.txt"));

        bool onDiskAtOffer = false;
        bool closed = false; // outlives the watch, whose timer reads it until the end of the test
        ModalWatch operatorAway;
        if (order == "closing") {
            form->close();
        } else if (order == "power") {
            // The offer comes up while the interface thread is free; then the window is closed.
            operatorAway.onDialog = [&](QDialog* dlg) {
                if (closed || !qobject_cast<QFileDialog*>(dlg))
                    return;
                closed = true;
                onDiskAtOffer = fileText(dataFile()).contains("S0001") &&
                                QFile::exists(SettingsStore::filePath("Inventory_TS.txt"));
                form->close();
            };
            ups.sim().setMains(false);
        } else {
            // The closing starts as the last reports before the loss come in.
            ups.sim().setMains(false);
            QTRY_VERIFY_WITH_TIMEOUT(form->lifecycle().ups()->com2_blips() >= 3, kLossMs);
            form->close();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible() && box.shutdowns() == 1, kLossMs);
        QVERIFY(!form->lifecycle().powerWatchRunning());
        QVERIFY(fileText(dataFile()).contains("S0001"));
        QVERIFY(QFile::exists(SettingsStore::filePath("Inventory_TS.txt")));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(box.shutdowns(), 1);
        if (order == "power")
            QVERIFY(onDiskAtOffer);
    }

    void powerLoss_duringACount_stopsTheFeederAndKeepsTheResults() {
        FormSandbox box;
        CardFixture card;
        QVERIFY2(card.ok(), qPrintable(card.error()));
        UpsFixture ups;
        QVERIFY2(ups.ok(), qPrintable(ups.error()));
        SaveScript save{QString()}; // nobody at the station
        auto form = box.makeForm();
        form->show();
        StationWindow& f = *form;
        f.actionDialogs.keyboard = [](const QString&) { return std::optional<QString>("amy"); };
        f.actionDialogs.cropList = [](int) { return QString("Next"); };
        f.actionDialogs.setupSheet = [](int) { return std::optional<stationdialogs::SetupValues>({"20", "8", "5"}); };
        QTest::mouseClick(button(f, "ID_bnTOTALIZE"), Qt::LeftButton);
        QCOMPARE(f.state().fCountMode.load(), CountMode::Totalize);
        QTest::mouseClick(button(f, "btStart"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(card.machine().count() >= 20, 10000);
        QVERIFY(card.machine().cardSpeed() > 0);

        ups.sim().setMains(false);
        QTRY_VERIFY_WITH_TIMEOUT(box.shutdowns() == 1, kLossMs);
        QVERIFY(!f.state().powerFlag.load());
        QCOMPARE(card.machine().cardSpeed(), 0);
        QVERIFY(fileText(dataFile()).contains("S0001"));
        QCOMPARE(save.shown(), 1);
        QCOMPARE(ups.sim().received("poweroff time 60"), 1);
        QCOMPARE(f.state().fCountMode.load(), CountMode::Idle);
        QVERIFY(f.isOnScreen(label(f, "lblClosing")));
        QVERIFY(!f.isOnScreen(button(f, "ID_bnTOTALIZE")));
        QVERIFY(!f.lifecycle().powerWatchRunning());
        // Closing after that does not shut the computer down a second time.
        f.close();
        QVERIFY(f.lifecycle().isClosing());
        QCOMPARE(box.shutdowns(), 1);
    }

    void brokenLines_leaveTheWatchWorking() {
        FormSandbox box;
        UpsFixture ups;
        QVERIFY2(ups.ok(), qPrintable(ups.error()));
        auto form = box.makeForm();
        form->show();
        UpsLink& link = *form->lifecycle().ups();
        const int before = link.linesRead();
        ups.sim().sendLine(QByteArray(5000, '*') + "\n#noise\r\n\x01\xfe\r\n*Main 230V ok\r\n*Backup 1\r\n$x\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(link.linesRead() >= before + 5, 10000);
        QCOMPARE(link.linesDropped(), 1);
        QCOMPARE(link.com2_blips(), 0);
        QVERIFY(form->state().powerFlag.load());

        ups.sim().setMains(false);
        QTRY_VERIFY_WITH_TIMEOUT(box.shutdowns() == 1, kLossMs);
        QVERIFY(!form->state().powerFlag.load());
        QVERIFY(form->isOnScreen(label(*form, "lblClosing")));
        QCOMPARE(ups.sim().received("poweroff time 60"), 1);
    }

    void unplugged_whileWatching_noLossAndTheClosingStillEnds() {
        FormSandbox box;
        UpsFixture ups;
        QVERIFY2(ups.ok(), qPrintable(ups.error()));
        auto form = box.makeForm();
        form->show();
        QVERIFY(form->lifecycle().powerWatchRunning());
        ups.sim().unplug();
        QTRY_VERIFY_WITH_TIMEOUT(ups.sim().unplugged(), 10000);

        form->close();
        QVERIFY(form->state().powerFlag.load());
        QVERIFY(form->lifecycle().isClosing());
        QVERIFY(!form->lifecycle().powerWatchRunning());
        // The link came up at start: leaving still shuts down, and the wait for a monitor that is gone
        // is bounded.
        QCOMPARE(box.shutdowns(), 1);
        QCOMPARE(ups.sim().received("poweroff time 60"), 0);
    }
};

QTEST_MAIN(PowerTest)
#include "tst_power.moc"
