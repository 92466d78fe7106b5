// The remote mode up to its first count, with the simulated card on COM1 and the simulated host on COM3.
#include "RemoteStation.h"
#include "app/StationWindow.h"
#include "app/RemoteMode.h"
#include "core/CountSession.h"
#include "devices/HostLink.h"
#include "dialogs/RemoteWaitDialog.h"
#include "platform/UiCall.h"
#include "sim/SimHost.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace remoteprotocol;

namespace {

constexpr int kCloseValve = 20;
constexpr int kOpenValve = 23;

RemoteWaitDialog* shownRemote() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<RemoteWaitDialog*>(w); r && r->isVisible())
            return r;
    return nullptr;
}

// Runs action once, on the interface thread, as soon as the waiting dialog shows text.
void whenWaiting(StationWindow& form, const QString& text, std::function<void()> action) {
    auto* timer = new QTimer(&form);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [&form, text, action, timer] {
        if (form.remoteMode().waitingText() != text || !shownRemote())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

void tapCancel() {
    RemoteWaitDialog* r = shownRemote();
    QVERIFY(r);
    QTest::mouseClick(r->button1, Qt::LeftButton);
}

std::vector<remotehost::Step> script(const char* text) {
    return *remotehost::parseScript(text);
}

} // namespace

class RemoteModeTest : public QObject, protected RemoteStation {
    Q_OBJECT

    // The start screen as the remote mode must leave it.
    void checkStartScreen() {
        QCOMPARE(form->state().fCountMode.load(), CountMode::Idle);
        QVERIFY(!form->remoteMode().link()); // port released, and with it closed
        // The remote thread ends by itself once told to.
        QVERIFY(ui::waitUntil([&] { return !form->remoteMode().remoteThreadRunning(); }, 5000));
        QVERIFY(!shownRemote());
        QVERIFY(button(*form, "btSignInOut")->isVisible());
        QVERIFY(label(*form, "lblCountMode")->text().startsWith("Count Mode "));
        QVERIFY(button(*form, "ID_btnRemote")->isVisible());
    }

private slots:
    void cleanup() { stopStation(); }

    void cancelWhileWaitingForConnect_returnsToStartScreen() {
        QVERIFY(startStation());
        bool keyboardAsked = false;
        form->actionDialogs.keyboard = [&](const QString&) -> std::optional<QString> {
            keyboardAsked = true;
            return std::nullopt;
        };
        whenWaiting(*form, "Waiting for connect...", [&] {
            QVERIFY(!button(*form, "btSignInOut")->isVisible());
            QCOMPARE(label(*form, "lblCountMode")->text(), QString("Remote Mode"));
            // A tap on the window is not taken while the station waits; the dialog's "Cancel" is.
            QTest::mouseClick(button(*form, "ID_bnTOTALIZE"), Qt::LeftButton);
            tapCancel();
        });
        form->remoteMode().remote_Click();
        QVERIFY(!keyboardAsked);
        checkStartScreen();
        QCOMPARE(host->acks(), 0);
    }

    void handshake_movesValveOnce_thenCancelOnWaitingForData() {
        QVERIFY(startStation());
        host->runScript(script("connect 20\nlisten\n"), {});
        std::vector<int> valveCommands;
        whenWaiting(*form, "Waiting for data...", [&] {
            for (const SimCard::Request& r : card->sim().requests())
                if (r.cmd == kCloseValve || r.cmd == kOpenValve)
                    valveCommands.push_back(r.cmd);
            tapCancel();
        });
        form->remoteMode().remote_Click();
        QVERIFY(host->acks() >= 1); // one per ENQ that came before the connection
        QCOMPARE(valveCommands, (std::vector<int>{kCloseValve, kOpenValve}));
        QCOMPARE(card->machine().valveState(), int(CardMachine::Open));
        checkStartScreen();
    }

    void hostEndsTheWait_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QStringList>("message");
        const QStringList abnormal{"Warning !", "Received abnormal data",
                                   "Check the data format in Excel file !"};
        QTest::newRow("malformed parameters") << parametersFrame({}).replace("0", "x") << abnormal;
        // A plan longer than the station's plan is refused, whatever its length in bytes; the host
        // hears of it.
        Parameters plan;
        plan.crop = "Corn";
        plan.batches.assign(2000, Batch{50, 10});
        QTest::newRow("plan of 2000 batches (12 KB)") << parametersFrame(plan) << abnormal;
        plan.batches.assign(5000, Batch{2000000000, 2000000000});
        QTest::newRow("frame longer than any plan") << parametersFrame(plan) << abnormal;
        QTest::newRow("disconnect") << commandFrame("Disconnect") << QStringList{};
    }
    void hostEndsTheWait() {
        QFETCH(QByteArray, frame);
        QFETCH(QStringList, message);
        QVERIFY(startStation());
        host->runScript(script("connect 20\nlisten\n"), {});
        whenWaiting(*form, "Waiting for data...", [&] { host->send(frame); });
        form->remoteMode().remote_Click();
        checkStartScreen();
        if (message.isEmpty()) {
            QVERIFY(box->messages().isEmpty());
        } else {
            QCOMPARE(box->messages(), QList<QStringList>{message});
            // A refused frame is answered: the host sees the station leave.
            QVERIFY(host->waitForEvent("Disconnect", 5000));
        }
    }

    void portThatCannotOpen_warnsAndStaysOnStartScreen() {
        QVERIFY(startStation());
        QFile::remove(box->station().folder() + "/ports/COM3");
        QFile::link(box->station().folder() + "/no-such-device", box->station().folder() + "/ports/COM3");
        form->remoteMode().remote_Click();
        QCOMPARE(box->warningTexts().size(), 1);
        QVERIFY(box->warningTexts().first().contains("COM3"));
        checkStartScreen();
    }

    void prePlanDump_runsFeederUntilQuietThenSendsDump() {
        CardMachine::Config config = CardFixture::quietMachine();
        config.hopperSeeds = 40;
        QVERIFY(startStation(config));
        host->runScript(script("connect 20\ncommand Dump\nwait Dump 60\n"), {});
        QStringList dataAtDump;
        bool dialogUpAfterDump = false;
        whenWaiting(*form, "Waiting for data...", [&] {
            // Once the dump is over the same dialog is still up; then the operator leaves.
            auto* timer = new QTimer(form.get());
            timer->setInterval(20);
            QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
                if (!host->events().contains("Dump"))
                    return;
                timer->stop();
                dataAtDump = host->data();
                dialogUpAfterDump = form->remoteMode().waitingText() == "Waiting for data...";
                tapCancel();
            });
            timer->start();
        });
        form->remoteMode().remote_Click();
        QVERIFY(dialogUpAfterDump);
        QCOMPARE(host->events(), QStringList{"Dump"});
        QVERIFY(!dataAtDump.isEmpty());
        // Every change was reported, rising, in packet 1; the card's count is zeroed afterwards.
        int last = 0;
        for (const QString& d : dataAtDump) {
            QVERIFY2(d.endsWith("/1"), qPrintable(d));
            QVERIFY2(d.section('/', 0, 0).toInt() > last, qPrintable(dataAtDump.join(' ')));
            last = d.section('/', 0, 0).toInt();
        }
        QVERIFY(last > 30);
        QCOMPARE(card->machine().count(), 0);
        QCOMPARE(card->machine().cardSpeed(), 0);
        QCOMPARE(lineEdit(*form, "tbFeedSpeed")->text(), QString("50"));
        checkStartScreen();
    }

    void prePlanDump_withoutACard_stillEnds() {
        box = std::make_unique<FormSandbox>(); // COM1 leads nowhere
        host = std::make_unique<SimHost>();
        QVERIFY(host->start());
        QFile::link(host->devicePath(), box->station().folder() + "/ports/COM3");
        form = box->makeForm();
        form->show();
        host->runScript(script("connect 20\ncommand Dump\nwait Dump 60\ncommand Disconnect\n"), {});
        form->remoteMode().remote_Click();
        QVERIFY(host->events().contains("Dump"));
        QVERIFY(host->data().isEmpty());
        checkStartScreen();
    }

    void firstStart_setsUpTheCount_data() {
        QTest::addColumn<QString>("params");
        QTest::addColumn<char>("mode");
        QTest::addColumn<QStringList>("rows"); // cells 0-3 of each row
        QTest::addColumn<int>("armedFor");
        QTest::newRow("totalize") << "params Corn 0x0,50x10 speed=60" << '5'
                                  << QStringList{"1 T001 Corn "} << 0;
        QTest::newRow("one batch") << "params Corn 50x10 speed=60" << '6' << QStringList{"1 B001 10 50"} << 50;
        QTest::newRow("three batches") << "params Corn 50x10,25x4,10x2 speed=60" << '7'
                                       << QStringList{"1 B01 10 50", "2 B02 4 25", "3 B03 2 10"} << 50;
    }
    void firstStart_setsUpTheCount() {
        QFETCH(QString, params);
        QFETCH(char, mode);
        QFETCH(QStringList, rows);
        QFETCH(int, armedFor);
        QVERIFY(startStation());
        // The set-up is the point here (the counting engine has tests of its own): the counting thread
        // only keeps its place, so the plan is seen as the set-up left it.
        form->remoteMode().setRoutine([&cs = form->state()] {
            while (cs._sendContinue.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        });
        host->runScript(script(qPrintable("connect 20\n" + params + " sens=7\nlisten\n")), {});
        form->remoteMode().remote_Click();

        CountState& cs = form->state();
        QCOMPARE(toChar(cs.fCountMode.load()), mode);
        QCOMPARE(toChar(cs.oldfCountMode.load()), mode);
        QVERIFY(!shownRemote());
        QVERIFY(form->remoteMode().remoteThreadRunning());
        QVERIFY(button(*form, "btExit")->isVisible());
        QStringList got;
        CountSession& session = form->session();
        for (int i = 0; i < session.rowCount(); ++i) {
            const CountSession::RowId r = session.rowAt(i);
            got << QStringList{session.cell(r, 0), session.cell(r, 1), session.cell(r, 2), session.cell(r, 3)}
                       .join(' ');
        }
        QCOMPARE(got, rows);
        QCOMPARE(session.colour(session.currentRow()), ResultList::red());
        QCOMPARE(session.cell(session.currentRow(), 0), QString("1"));
        QCOMPARE(cs.rowCount.load(), int(rows.size()));
        QCOMPARE(card->machine().armedTarget(), armedFor);
        QCOMPARE(card->machine().cardSpeed(), 150); // 60 in screen units
        QCOMPARE(lineEdit(*form, "tbFeedSpeed")->text(), QString("60"));
        if (mode != '5') {
            QCOMPARE(form->cpData().feedSpeed_l(), QString("20"));
            QCOMPARE(form->cpData().Sensi(), QString("7"));
            QCOMPARE(form->remoteMode().link()->fields().Amount.front(), 0); // cleared for the next plan
        }
        if (mode == '7')
            QCOMPARE(cs.planRowNumbers[2].load(), 3);

        // A next plan of the other kind swaps the layout, and the mode chosen for it stands (a multiple
        // batch after a totalize stays '7').
        const char next = mode == '5' ? '7' : '5';
        cs.fCountMode = countModeFromChar(next).value();
        form->remoteMode().backtoMainform_remote(true);
        QCOMPARE(toChar(cs.fCountMode.load()), next);
        QCOMPARE(toChar(cs.oldfCountMode.load()), next);
        QCOMPARE(form->session().rowCount(), 0);
        QCOMPARE(form->list().columnTitles().value(2), QString(next == '5' ? "Seed" : "Packet No"));
        QVERIFY(button(*form, "btExit")->isHidden());

        // The host's "Disconnect" is the engine's to handle; leaving through the screen works from here.
        form->remoteMode().backtoMainform_remote(false);
        checkStartScreen();
    }
};

QTEST_MAIN(RemoteModeTest)
#include "tst_remotemode.moc"
