// The counting engine over the card's own link: the card driver, its port on an I/O thread and a
// simulated card on a pseudo-terminal, on the wall clock. The engine's rules run in simulated time
// elsewhere (tst_engine, tst_enginecycle, tst_enginelist, tst_enginesim); here the link carries a
// whole plan, and a card that falls silent hangs neither the screen nor the counting thread.
#include "EngineRig.h"

#include "core/CountingRules.h"
#include "devices/CardProtocol.h"
#include "platform/HostPaths.h"
#include "platform/UiCall.h"

#include <QFile>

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

    // The card falls silent for 5 s as packet 2 nears its close: meanwhile it closes at N and restarts its
    // count, the operator discharges the packet, and the feeder feeds on at the low speed behind the shut
    // valve. Once the card answers again the station has stopped the feeder and told the operator which
    // packet was completed unseen; after the operator's answer and start every packet is exact.
    void silenceOverCloseAndDischarge_stopsTellsAndStaysExact() {
        CardMachine::Config c;
        c.simulatedOperator = true;
        c.opensOnShutValve = true;
        c.operatorDelayMs = 1500;
        c.gateOpenMs = 500;
        c.idleEmptyMs = 600'000;
        c.hopperSeeds = 6 * 30 + 40;
        // 15 seeds a second at 50, 5 at 16: over the silence the card feeds more than a third of a
        // packet behind the shut valve, and less than a packet.
        c.seedsPerUnitSecond = 0.12;
        EngineRig rig(c);
        QVERIFY(rig.ok());
        rig.store.setfeedSpeed_h("50");
        rig.store.setfeedSpeed_l("16");
        rig.planRow("6", "30");
        rig.card->SetSpeed("50"); // as the set-up starts the feeder
        CardMachine& m = rig.fixture.machine();
        rig.dialogs->onNotice = [&](const QString& text) {
            // Told to, the operator empties a chamber that still holds the packet.
            if (text.contains("completed while the counter card did not answer") && m.chamberSeeds() > 0) {
                m.setGateOpen(true);
                m.setGateOpen(false);
            }
        };
        rig.start(CountMode::SingleBatch);

        QVERIFY(rig.waitFor([&] { return m.packets().size() == 1 && m.valveState() == CardMachine::Open && m.count() >= 24; },
                            60000));
        CardFaults deaf;
        deaf.deaf = true; // hears nothing: it feeds on at the low speed, closes at 30 and restarts its count
        rig.fixture.sim().setFaults(deaf);
        QVERIFY(rig.waitFor([&] { return m.packets().size() == 2; }, 10000)); // discharged while silent
        QVERIFY(rig.waitFor([&] { return m.seedsAboveValve() > 30 / 3; }, 10000));
        rig.fixture.sim().setFaults({});

        // Back: the feeder stopped, the operator told, "Start" offered; the operator starts it again.
        QVERIFY(rig.waitFor([&] { return rig.view.has("offerStart(true)") && !rig.card->linkLost(); }, 10000));
        QVERIFY(rig.waitFor([&] { return m.cardSpeed() == 0; }, 5000));
        QVERIFY(rig.waitFor([&] {
            return rig.dialogs->shown().filter("completed while the counter card did not answer").size() == 1;
        }, 10000));
        QVERIFY2(m.seedsAboveValve() <= 30, qPrintable(QString::number(m.seedsAboveValve())));
        rig.state.feeder.allow();

        QVERIFY2(rig.waitFor([&] { return rig.state.fCountMode == CountMode::Dumping; }, 120000),
                 qPrintable(rig.dialogs->shown().join(" / ")));
        QCOMPARE(m.packets(), (std::vector<int>(6, 30)));
        QCOMPARE(rig.dialogs->shown().count("counter card connection lost"), 1);
        QVERIFY(rig.stop());
    }

    // The plan's first start never taken by the card (refused, as a request mangled on the way is): the
    // station finds the feeder still under a box that shows it running, sends the speed again, and the
    // packets come out exact.
    void firstStartLost_isSentAgainOverThePort() {
        CardMachine::Config c;
        c.simulatedOperator = true;
        c.operatorDelayMs = 300;
        c.gateOpenMs = 300;
        c.hopperSeeds = 2 * 20 + 40;
        EngineRig rig(c);
        QVERIFY(rig.ok());
        rig.store.setfeedSpeed_h("20");
        rig.store.setfeedSpeed_l("10");
        rig.planRow("2", "20");
        CardFaults refusing;
        refusing.errorCommands = {cardprotocol::CmdSetSpeed};
        rig.fixture.sim().setFaults(refusing);
        QCOMPARE(rig.card->SetSpeed("20"), -1); // as the set-up starts the feeder: not taken
        rig.fixture.sim().setFaults({});
        QCOMPARE(rig.fixture.machine().cardSpeed(), 0);
        rig.start(CountMode::SingleBatch);
        QVERIFY(rig.waitFor([&] { return rig.fixture.machine().packets().size() >= 2; }, 60000));
        QCOMPARE(rig.fixture.machine().packets(), (std::vector<int>{20, 20}));
        QVERIFY(rig.stop());
    }

    // A card restarted during a packet, over its port: the loss is taken, the station says the packet's
    // count was lost, warns and closes the row incomplete; the count's drop to 0 is no "Sample Ready !".
    void cardRestartedDuringAPacket_overThePort() {
        CardMachine::Config c;
        c.simulatedOperator = true;
        c.operatorDelayMs = 300;
        c.gateOpenMs = 300;
        c.idleEmptyMs = 600'000;
        EngineRig rig(c);
        QVERIFY(rig.ok());
        rig.store.setfeedSpeed_h("20");
        rig.store.setfeedSpeed_l("10");
        rig.planRow("3", "30");
        rig.card->SetSpeed("20");
        rig.start(CountMode::SingleBatch);
        CardMachine& m = rig.fixture.machine();
        QVERIFY(rig.waitFor([&] { return m.packets().size() == 1 && m.valveState() == CardMachine::Open && m.count() >= 10; },
                            30000));
        const int prompts = rig.view.count("samready");
        const QString link = hostpaths::stationFolder() + "/ports/COM1";
        QVERIFY(QFile::remove(link));
        rig.fixture.sim().stop();
        m.setCardSpeed(0); // the card goes down with its port
        QVERIFY(rig.waitFor([&] { return rig.card->linkLost(); }, 10000));
        m.restartCard();
        QVERIFY(rig.fixture.sim().start());
        QVERIFY(QFile::link(rig.fixture.sim().devicePath(), link));
        QVERIFY2(rig.waitFor([&] { return !rig.dialogs->shown().filter("restarted during packet 2").isEmpty(); }, 15000),
                 qPrintable(rig.dialogs->shown().join(" / ")));
        QVERIFY(rig.waitFor([&] { return rig.view.count("messgF") > 0; }, 5000));
        QCOMPARE(rig.view.count("samready"), prompts);
        QVERIFY(rig.view.has("offerStart(true)"));
        QCOMPARE(m.cardSpeed(), 0);
        QVERIFY(rig.stop());
    }
};

QTEST_MAIN(EngineLinkTest)
#include "tst_enginelink.moc"
