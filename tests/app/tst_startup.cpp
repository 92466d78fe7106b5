/*
 * Builds the main window inside a FormSandbox and checks what start-up leaves behind. Some tests
 * run with no card, some with a CardFixture simulated card that has faults set before the form is
 * made. The sandbox collects warning texts and messages, which the tests compare in the order the
 * start-up steps run: card failures first, then each settings file, then `box.noUpsWarnings()`.
 * The simulated card records every request, and `commandsFrom` cuts that record down to the
 * bring-up exchanges. The tests then check the form's widgets and state, the settings files on
 * disk, and the simulated machine's chamber.
 */
#include "CardFixture.h"
#include "FormSandbox.h"
#include "app/StationWindow.h"
#include "app/StationLifecycle.h"
#include "devices/CounterCard.h"
#include "store/SettingsStore.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

// Start-up of the main window: the card bring-up, the settings files and the start screen.
class StartupTest : public QObject {
    Q_OBJECT

    static QList<int> commandsFrom(const std::vector<SimCard::Request>& requests, int firstCmd) {
        QList<int> out;
        // Once a request with `firstCmd` is seen, this stays set, so every later command is kept,
        // repeats included. Example: requests 5, 27, 4, 27 with `firstCmd` 27 give [27, 4, 27]. If
        // `firstCmd` never appears, the list is empty.
        bool on = false;
        for (const auto& r : requests) {
            on = on || r.cmd == firstCmd;
            if (on)
                out << r.cmd;
        }
        return out;
    }

private slots:
    // With `cardSilent` false no CardFixture is made, so opening the port fails. With it true a
    // card exists but never answers, so the ping fails instead.
    void noCard_warnsAndStillOpensTheStartScreen_data() {
        QTest::addColumn<bool>("cardSilent");
        QTest::addColumn<QString>("firstWarning");
        QTest::newRow("no port") << false << "Open serial port failure!";
        QTest::newRow("card does not answer") << true << "Ping test failure!";
    }
    void noCard_warnsAndStillOpensTheStartScreen() {
        QFETCH(bool, cardSilent);
        QFETCH(QString, firstWarning);
        FormSandbox box;
        // Stays null in the "no port" row. The fixture must outlive `makeForm` and the checks,
        // because the form talks to it during bring-up.
        std::unique_ptr<CardFixture> card;
        if (cardSilent) {
            card = std::make_unique<CardFixture>();
            QVERIFY2(card->ok(), qPrintable(card->error()));
            CardFaults f;
            f.silent = true;
            card->sim().setFaults(f);
        }
        // Made only after the faults are set, so the bring-up meets the silent card.
        auto form = box.makeForm();

        // Card failures first, then the settings files (all created from defaults: no message),
        // then the UPS link (its port's own reason, then the step's warning).
        QCOMPARE(box.warningTexts(),
                 QStringList({firstWarning, "Initinal Countercard Failed !"}) + box.noUpsWarnings());
        // A failed bring-up disables only the counter-state button. Every other start-screen
        // button in the loop below stays enabled and on screen.
        QVERIFY(!form->counterCard().isOpen());
        QVERIFY(!button(*form, "ID_bnCOUNTERSTATE")->isEnabled());
        for (QPushButton* b : {button(*form, "ID_bnTOTALIZE"), button(*form, "ID_bnBATCH"), button(*form, "ID_btnLoadfile"),
                               button(*form, "ID_btnRemote"), button(*form, "btSignInOut")}) {
            QVERIFY(b->isEnabled());
            QVERIFY(form->isOnScreen(b));
        }
        QVERIFY(form->isOnScreen(button(*form, "ID_bnCOUNTERSTATE")));
        QVERIFY(!form->isOnScreen(label(*form, "lblClosing")));
        QVERIFY(!form->isOnScreen(form->list().widget()));
        QCOMPARE(button(*form, "btSignInOut")->text(), QString("Log In"));
        QCOMPARE(label(*form, "lblCountMode")->text(), QString("Count Mode 0:No sample code input required "));
        QCOMPARE(action(*form, "counterNoToolStripMenuItem")->text(), QString("Counter:  1"));
        QVERIFY(!action(*form, "operatorToolStripMenuItem")->isVisible());
        QCOMPARE(form->windowTitle(), QString("Zolt Seed Counter Version 1.0         Vostrelan Inc."));
        QVERIFY(form->windowState() & Qt::WindowMaximized);
        QVERIFY(!(form->windowFlags() & Qt::WindowCloseButtonHint));
        // Start-up ends idle, with the count marked ended and the results marked saved, so no
        // unsaved count is pending. The batch starts at 1.
        QCOMPARE(form->state().fCountMode.load(), CountMode::Idle);
        QVERIFY(form->state().countEnded);
        QVERIFY(form->state().resultsSaved);
        QCOMPARE(form->state().iBatch.load(), 1);
        // The files were created on the way.
        QVERIFY(QFile::exists(SettingsStore::filePath("barcode format.txt")));

        // After a failed bring-up card commands fail at once instead of hanging an operator action.
        QElapsedTimer t;
        // The 900 ms bound shows that `GetCount` returns -1 from the closed card without waiting
        // on the link.
        t.start();
        QCOMPARE(form->counterCard().GetCount(), -1);
        QVERIFY(t.elapsed() < 900);
    }

    // Each settings file is replaced by a folder of the same name, so every load step fails. The
    // expected list shows the steps report in a fixed order, one warning each.
    void unreadableFiles_warnInTheOrderOfTheSteps() {
        FormSandbox box;
        // A folder where a file should be: it exists but cannot be read.
        for (const char* name : {"SeedPara_TS.txt", "barcode format.txt", "count mode.txt", "authorized.txt",
                                 "Inventory_TS.txt"})
            QVERIFY(QDir().mkpath(SettingsStore::filePath(name)));
        auto form = box.makeForm();
        QCOMPARE(box.warningTexts(),
                 QStringList({"Open serial port failure!", "Initinal Countercard Failed !",
                              "Failed to Load Crop Parameter file !", "Failed to Load Barcode format file !",
                              "Failed to Load Counting Mode file !", "Failed to read authorized file !",
                              "Failed to Load Inventory File !"}) +
                     box.noUpsWarnings());
        // Even with every file unreadable, the form stays idle and totalizing is still offered.
        QCOMPARE(form->state().fCountMode.load(), CountMode::Idle);
        QVERIFY(button(*form, "ID_bnTOTALIZE")->isEnabled());
    }

    // Each row writes one settings file whose body parses but holds a value unfit for its field,
    // or no entries at all. The expected warning is the file's load failure.
    void settingValuesUnfitForTheirField_warnAndLeaveTheFileAlone_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("warning");
        QTest::newRow("count that is no number")
            << "count mode.txt"
            << QByteArray("CountMode=1\r\nDelayTime=250\r\nBatch_No=abc\r\nPacket_No=1\r\nNo_Per_Packet=90\r\n")
            << "Failed to Load Counting Mode file !";
        QTest::newRow("identification mode that is none")
            << "count mode.txt"
            << QByteArray("CountMode=x\r\nDelayTime=250\r\nBatch_No=2\r\nPacket_No=1\r\nNo_Per_Packet=90\r\n")
            << "Failed to Load Counting Mode file !";
        QTest::newRow("crop speed far out of range")
            << "SeedPara_TS.txt" << QByteArray("Corn,6,100000,250,15,15\r\n")
            << "Failed to Load Crop Parameter file !";
        QTest::newRow("crop file without crops")
            << "SeedPara_TS.txt" << QByteArray() << "Failed to Load Crop Parameter file !";
        QTest::newRow("delay out of range")
            << "count mode.txt"
            << QByteArray("CountMode=1\r\nDelayTime=-40\r\nBatch_No=2\r\nPacket_No=1\r\nNo_Per_Packet=90\r\n")
            << "Failed to Load Counting Mode file !";
        // A binary-looking body with no lines of codes in it.
        QTest::newRow("authorized file without codes")
            << "authorized.txt" << QByteArray("\x89PNG\x1A\x01\x02\r\n") << "Failed to read authorized file !";
    }
    void settingValuesUnfitForTheirField_warnAndLeaveTheFileAlone() {
        QFETCH(QString, file);
        QFETCH(QByteArray, body);
        QFETCH(QString, warning);
        FormSandbox box;
        {
            QFile f(SettingsStore::filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(body);
        }
        auto form = box.makeForm();
        QVERIFY(box.warningTexts().contains(warning));
        // The warning must appear once, not once per bad line or per retry.
        QCOMPARE(box.warningTexts().count(warning), 1);
        // The sandbox's record of shown boxes must hold exactly one entry.
        QCOMPARE(box.boxes().shown.size(), size_t(1));
        // The bytes read back must equal what was written, so a load failure never overwrites the
        // operator's file with defaults.
        QFile f(SettingsStore::filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), body);
    }

    // With a working simulated card, the only warnings left are the UPS ones.
    void simulatedCard_bringUpRunsItsExchangesInOrder() {
        FormSandbox box;
        CardFixture card;
        QVERIFY2(card.ok(), qPrintable(card.error()));
        auto form = box.makeForm();
        QCOMPARE(box.warningTexts(), box.noUpsWarnings());
        QVERIFY(button(*form, "ID_bnCOUNTERSTATE")->isEnabled());
        QVERIFY(form->counterCard().isOpen());
        // Valve delay, both outputs off, valve closed then opened (each followed by its output),
        // speed 50 then 0, the count the speed test left read, then zeroed and read back.
        QCOMPARE(commandsFrom(card.sim().requests(), 27),
                 QList<int>({27, 4, 4, 20, 4, 23, 4, 16, 16, 18, 19, 18}));
        // Reads 0 because the last bring-up steps zeroed the counter.
        QCOMPARE(form->counterCard().GetCount(), 0);
    }

    // The speed test feeds seeds into the chamber with the valve open: the count is read before it is
    // zeroed, and the operator is asked to empty the chamber before the first count.
    void speedTest_seedsLeftInTheChamberAreToldOf_data() {
        // The rate at which the simulated machine feeds seeds while the valve is open. At 0 the
        // speed test leaves the chamber empty.
        QTest::addColumn<double>("seedsPerUnitSecond");
        QTest::newRow("seeds fed") << 0.4;
        QTest::newRow("nothing fed") << 0.0;
    }
    void speedTest_seedsLeftInTheChamberAreToldOf() {
        QFETCH(double, seedsPerUnitSecond);
        FormSandbox box;
        // Starts from the quiet machine config and changes only the feed rate.
        CardMachine::Config config = CardFixture::quietMachine();
        config.seedsPerUnitSecond = seedsPerUnitSecond;
        CardFixture card(config);
        QVERIFY2(card.ok(), qPrintable(card.error()));
        auto form = box.makeForm();
        // The chamber count the bring-up's speed test left behind.
        const int left = card.machine().chamberSeeds();
        // Joins each message's parts with spaces and keeps only the chamber notices.
        auto toldNow = [&] {
            QStringList told;
            for (const QStringList& m : box.messages())
                if (m.join(' ').contains("during the start-up check"))
                    told << m.join(' ');
            return told;
        };
        QCOMPARE(toldNow(), QStringList()); // not while starting up
        form->lifecycle().showStartNotices();             // as the program does once the start screen is up
        const QStringList told = toldNow();
        if (seedsPerUnitSecond == 0) {
            QCOMPARE(left, 0);
            QCOMPARE(told, QStringList());
            return;
        }
        QVERIFY(left > 0);
        QCOMPARE(told.size(), 1);
        // The count leads the notice, with the noun matched to it. For example, 1 gives "1 seed
        // ..." and 3 gives "3 seeds ...".
        QVERIFY2(told[0].startsWith(QString::number(left) + (left == 1 ? " seed " : " seeds ")), qPrintable(told[0]));
        QVERIFY(told[0].contains("Empty the chamber"));
        // The seeds still in the chamber do not show in the card's count, which the bring-up
        // zeroed.
        QCOMPARE(form->counterCard().GetCount(), 0);
    }

    // Each row makes the simulated card answer one command number with an error. Closing and
    // opening the valve share the same warning.
    void cardFault_namesTheStepThatFailed_data() {
        QTest::addColumn<int>("failingCommand");
        QTest::addColumn<QString>("warning");
        QTest::newRow("valve delay") << 27 << "Intial Value action delay time failed !";
        QTest::newRow("close valve") << 20 << "Open Valve failed!";
        QTest::newRow("open valve") << 23 << "Open Valve failed!";
        QTest::newRow("speed") << 16 << "Stepper Motor State Unknow !";
        QTest::newRow("count read") << 18 << "Initial counter number to zero failed!";
    }
    // The step's own warning comes first, then the general bring-up failure, and the counter-state
    // button stays disabled.
    void cardFault_namesTheStepThatFailed() {
        QFETCH(int, failingCommand);
        QFETCH(QString, warning);
        FormSandbox box;
        CardFixture card;
        QVERIFY2(card.ok(), qPrintable(card.error()));
        CardFaults f;
        f.errorCommands = {failingCommand};
        card.sim().setFaults(f);
        auto form = box.makeForm();
        QCOMPARE(box.warningTexts(),
                 QStringList({warning, "Initinal Countercard Failed !"}) + box.noUpsWarnings());
        QVERIFY(!button(*form, "ID_bnCOUNTERSTATE")->isEnabled());
        // The bring-up stops at the failing step.
        QCOMPARE(commandsFrom(card.sim().requests(), 27).last(), failingCommand);
    }

    // The status item shows "Counter: " followed by the text after `=` exactly as written. The
    // default line "Counter_No= 1" therefore shows "Counter:  1" with two spaces, an empty value
    // shows "Counter: ", and "3" shows "Counter: 3".
    void counterNumber_statusItemShowsTheFileValue_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("status");
        QTest::newRow("empty") << "Counter_No="
                               << "Counter: ";
        QTest::newRow("three") << "Counter_No=3"
                               << "Counter: 3";
    }
    void counterNumber_statusItemShowsTheFileValue() {
        QFETCH(QString, line);
        QFETCH(QString, status);
        FormSandbox box;
        // The first form only creates the default files. It is dropped at once.
        box.makeForm(); // creates the default barcode format file
        const QString path = SettingsStore::filePath("barcode format.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        QVERIFY(text.contains("Counter_No= 1"));
        text.replace("Counter_No= 1", line);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();

        // Clears the first start's messages before the second start, which reads the edited file.
        box.clearMessages();
        auto form = box.makeForm();
        QCOMPARE(action(*form, "counterNoToolStripMenuItem")->text(), status);
    }
};

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
