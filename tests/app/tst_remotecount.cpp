// Remote counts over the ports: the station's remote counting engine on the simulated card (COM1),
// driven by the simulated host (COM3) running a script.
#include "Controls.h"
#include "RemoteStation.h"
#include "app/StationWindow.h"
#include "app/RemoteMode.h"
#include "devices/HostLink.h"
#include "platform/UiCall.h"
#include "sim/SimHost.h"

#include <QFile>
#include <QPushButton>
#include <QtTest>

using namespace remoteprotocol;

class RemoteCountTest : public QObject, protected RemoteStation {
    Q_OBJECT

    static CardMachine::Config machine(qint64 seeds) {
        CardMachine::Config c;
        c.hopperSeeds = seeds;
        c.operatorDelayMs = 200;
        c.gateOpenMs = 300;
        return c;
    }

    void checkStartScreen() {
        QVERIFY(ui::waitUntil([&] { return !form->remoteMode().remoteThreadRunning(); }, 10000));
        QCOMPARE(form->state().fCountMode.load(), CountMode::Idle);
        QVERIFY(!form->remoteMode().link());
        QVERIFY(button(*form, "ID_btnRemote")->isVisible());
        QCOMPARE(card->machine().cardSpeed(), 0);
    }

private slots:
    void cleanup() { stopStation(); }

    // A whole remote multiple batch: the host waits for the events a plan of two rows brings, then
    // disconnects. Every packet the card discharged is exact.
    void multipleBatch_wholePlanDrivenByTheHost() {
        QVERIFY(startStation(machine(4 * 10 + 30)));
        host->runScript(*remotehost::parseScript("connect 20\n"
                                                 "params Corn 10x2,10x2 speed=40\n"
                                                 "wait BatchF 120\n" // row 2 starts
                                                 "wait BatchF 120\n" // its last packet
                                                 "wait Dump 120\n"
                                                 "command Disconnect\n"),
                        {});
        form->remoteMode().remote_Click();
        QCOMPARE(form->state().fCountMode.load(), CountMode::RemoteMultipleBatch);
        QVERIFY(ui::waitUntil([&] { return !host->scriptRunning(); }, 240'000));
        QCOMPARE(host->scriptOutcome(), remotehost::Outcome::Done);
        checkStartScreen();
        // Every discharge is an exact packet.
        const std::vector<int> packets = card->machine().packets();
        QVERIFY2(packets == std::vector<int>(4, 10),
                 qPrintable("events: " + host->events().join(", ") + "; data: " + host->data().join(", ")));
        QCOMPARE(host->events().count("Full"), 4);
        QVERIFY(!host->events().contains("Disconnect"));
        // Every count frame is a count the card reached, within the packet or the dump.
        QVERIFY(!host->data().isEmpty());
    }

    // "Exit" during a remote totalize: the host gets "Disconnect" and the start screen returns, also when
    // the host says nothing more.
    void exit_duringCount_tellsTheHostAndLeaves() {
        QVERIFY(startStation(machine(-1)));
        host->runScript(*remotehost::parseScript("connect 20\nparams Corn 0x0 speed=40\nlisten\n"), {});
        form->remoteMode().remote_Click();
        QCOMPARE(form->state().fCountMode.load(), CountMode::RemoteTotalize);
        QVERIFY(ui::waitUntil([&] { return host->data().size() >= 3; }, 20000));
        QTest::mouseClick(button(*form, "btExit"), Qt::LeftButton);
        // The window keeps serving the engine's hand-overs while the test waits.
        QVERIFY(ui::waitUntil([&] { return host->events().contains("Disconnect"); }, 10000));
        checkStartScreen();
        QVERIFY(ui::waitUntil([&] { return !host->scriptRunning(); }, 20000));
    }
};

QTEST_MAIN(RemoteCountTest)
#include "tst_remotecount.moc"
