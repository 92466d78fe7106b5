// The counting engine over the card's own link: the card driver, its port on an I/O thread and a
// simulated card on a pseudo-terminal, on the wall clock. The engine's rules run in simulated time
// elsewhere (tst_engine, tst_enginecycle, tst_enginelist, tst_enginesim); here the link carries a
// whole plan, and a card that falls silent hangs neither the screen nor the counting thread.
#include "EngineRig.h"

#include "core/CountingRules.h"
#include "platform/UiCall.h"

#include <QTimer>
#include <QtTest>

class EngineLinkTest : public QObject {
    Q_OBJECT
private slots:
    // Two rows, three packets and the closing dump: every command of the packet cycle goes over the
    // port, and the operator discharges each sample soon after it is ready.
    void multipleBatch_wholePlanOverThePort() {
        CardMachine::Config c;
        c.simulatedOperator = true;
        c.operatorDelayMs = 300;
        c.gateOpenMs = 300;
        c.hopperSeeds = 70;
        EngineRig rig(c);
        QVERIFY2(rig.ok(), qPrintable(rig.fixture.error()));
        rig.store.setfeedSpeed_h("10");
        rig.store.setfeedSpeed_l("8");
        rig.planRow("2", "20");
        rig.planRow("1", "20");
        rig.view.setFeedSpeed("10");
        rig.card->SetSpeed("10"); // as the set-up starts the feeder
        rig.start(CountMode::MultipleBatch);

        QVERIFY(rig.waitFor([&] { return rig.state.fCountMode == CountMode::Dumping; }, 60000));
        QCOMPARE(rig.fixture.machine().packets(), (std::vector<int>{20, 20, 20}));
        QVERIFY(rig.row(1).checked);
        QVERIFY(rig.row(2).checked);
        QVERIFY(rig.waitFor([&] { return rig.view.has("setFeedSpeedenable(true)"); }, 30000));
        QCOMPARE(rig.store.myInventory.value("S1").strRemainder, QString("10"));
        QCOMPARE(rig.row(2).cells[8], QString("10"));
        QCOMPARE(rig.fixture.machine().cardSpeed(), 0);
        QVERIFY(rig.stop());
    }

    // A card that stops answering mid-count: every read fails, the screen keeps being served and the
    // thread still ends when asked.
    void silentCard_neverHangsScreenOrThread() {
        EngineRig rig;
        QVERIFY(rig.ok());
        rig.card->setReplyTimeoutMs(300);
        rig.planRow("3", "10");
        rig.start(CountMode::MultipleBatch);
        QVERIFY(rig.showCount(4));
        CardFaults silent;
        silent.silent = true;
        rig.fixture.sim().setFaults(silent);
        rig.fixture.machine().setCount(9);

        // The interface thread's timer keeps firing while the engine's exchanges with the silent card fail
        // one after another (the guard only ends a hang).
        rig.fixture.sim().clearRequests();
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(20);
        QVERIFY(ui::waitUntil([&] { return rig.fixture.sim().requests().size() >= 3 && ticks >= 3; }, 10000));
        QCOMPARE(rig.state.oldCount.load(), 4);
        QVERIFY(rig.engine.running());

        QVERIFY(rig.stop(10000));
    }
};

QTEST_MAIN(EngineLinkTest)
#include "tst_enginelink.moc"
