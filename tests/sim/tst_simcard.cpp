// The simulated card's packet cycle as the station drives it, through the real card link.
#include "CardFixture.h"
#include "TestSupport.h"
#include "devices/CardProtocol.h"

#include <QElapsedTimer>
#include <QtTest>

class SimCardTest : public QObject {
    Q_OBJECT

    // Polls the count like a counting engine until it falls (the card restarted it at the target).
    static bool waitForCountDrop(CounterCard& card, int timeoutMs) {
        // Each GetCount is a full round trip to the simulated card and the loop spins without
        // sleeping. Negative readings neither end the wait nor replace the last good one. Since
        // last starts at 0, the first reading can never count as a drop. Example: readings 12, 20,
        // 3 return true at 3. A timeout returns false.
        QElapsedTimer t;
        t.start();
        int last = 0;
        while (t.elapsed() < timeoutMs) {
            const int n = card.GetCount();
            if (n >= 0 && n < last)
                return true;
            if (n >= 0)
                last = n;
        }
        return false;
    }

    // Spins on the envelope sensor until it reads the wanted state, or returns false once
    // timeoutMs has passed.
    static bool waitForEnvelope(CounterCard& card, int state, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs)
            if (card.GetEnvelopeSensorState() == state)
                return true;
        return false;
    }

private slots:
    void packetCycle_withSimulatedOperator() {
        TempStation station;
        CardMachine::Config config;
        config.operatorDelayMs = 300;
        config.gateOpenMs = 300;
        CardFixture fixture(config);
        QVERIFY2(fixture.ok(), qPrintable(fixture.error()));
        auto card = fixture.openCard();

        // The count is zeroed once before the loop; later packets rely on
        // CloseValveAtCountAndZeroCounter restarting it at 20.
        QVERIFY(card->SetCount(0));
        QVERIFY(card->OpenValve());
        for (int packet = 1; packet <= 2; ++packet) {
            QVERIFY(card->CloseValveAtCountAndZeroCounter(20));
            QCOMPARE(card->SetSpeed("50"), 50);
            QVERIFY(waitForCountDrop(*card, 5000));
            QCOMPARE(card->SetSpeed("0"), 0);
            const int valve = card->GetValveState();
            QVERIFY2(valve == 3 || valve == 4, qPrintable(QString::number(valve)));
            card->setValveState(4);
            card->setChamber(1);
            // The gate opens about 300 ms after the sample and stays open for 300 ms, so the
            // sensor goes to 1 and then back to 0. The 3000 ms limits leave ample slack for each
            // step.
            QVERIFY(waitForEnvelope(*card, 1, 3000));
            QVERIFY(waitForEnvelope(*card, 0, 3000));
            card->setChamber(0);
            QVERIFY(card->OpenValve());
        }
        // Each discharge holds exactly the armed 20. Seeds fed after the restart wait above the
        // valve for the next packet.
        QCOMPARE(fixture.machine().packets(), (std::vector<int>{20, 20}));
        QCOMPARE(card->ValveState(), 2);
    }

    // A dump runs the feeder at 200 with the valve open until the count stands still; the simulated
    // operator empties the chamber before the next count, whose first packet holds its sample alone.
    void dumpThenPacket_chamberEmptiedByTheOperator() {
        TempStation station;
        CardMachine::Config config;
        config.operatorDelayMs = 300;
        config.gateOpenMs = 300;
        config.idleEmptyMs = 500;
        config.hopperSeeds = 157;
        CardFixture fixture(config);
        QVERIFY2(fixture.ok(), qPrintable(fixture.error()));
        auto card = fixture.openCard();

        QVERIFY(card->OpenValve());
        QCOMPARE(card->SetSpeed("200"), 200);
        QElapsedTimer t;
        t.start();
        // Because last starts at -1, the first reading always restarts the stillness timer. The
        // loop ends after 400 ms without a change, or after 10 s in all.
        int last = -1;
        QElapsedTimer still;
        still.start();
        while (still.elapsed() < 400 && t.elapsed() < 10000) {
            const int n = card->GetCount();
            if (n != last) {
                last = n;
                still.restart();
            }
        }
        // The whole 157-seed hopper was fed, so the count stood still at the hopper's size.
        QCOMPARE(last, 157);
        QCOMPARE(card->SetSpeed("0"), 0);
        QVERIFY(card->SetCount(0));
        // With the feeder stopped, the operator empties the chamber after 500 ms with nothing
        // falling in. This wait needs both an empty chamber and a shut gate.
        QVERIFY(QTest::qWaitFor(
            [&] { return fixture.machine().chamberSeeds() == 0 && !card->GetEnvelopeSensorState(); }, 5000));
        QCOMPARE(fixture.machine().emptyings(), std::vector<int>{157});

        // A value of -1 lets the feeder deliver again after the hopper ran dry.
        fixture.machine().setHopperSeeds(-1);
        QVERIFY(card->CloseValveAtCountAndZeroCounter(20));
        QCOMPARE(card->SetSpeed("50"), 50);
        QVERIFY(waitForCountDrop(*card, 5000));
        QCOMPARE(card->SetSpeed("0"), 0);
        QVERIFY(waitForEnvelope(*card, 1, 3000));
        QVERIFY(waitForEnvelope(*card, 0, 3000));
        // The packet holds only the new sample, not the 157 dump seeds on top of it.
        QCOMPARE(fixture.machine().packets(), std::vector<int>{20});
    }

    void timeScale_runsTheMachineFaster() {
        TempStation station;
        CardFixture fixture;
        QVERIFY2(fixture.ok(), qPrintable(fixture.error()));
        // At scale 10, the 300 ms wait below covers about three machine seconds.
        fixture.sim().setTimeScale(10);
        auto card = fixture.openCard();
        QVERIFY(card->OpenValve());
        QCOMPARE(card->SetSpeed("50"), 50);
        QTest::qWait(300);
        QCOMPARE(card->SetSpeed("0"), 0);
        // 50 seeds a second for about three machine seconds.
        const int n = card->GetCount();
        // The wide bounds absorb the feed's unevenness and the wall-clock timing of the SetSpeed
        // calls.
        QVERIFY2(n > 90 && n < 260, qPrintable(QString::number(n)));
    }

    void receivedCounters_countEveryFrameAndBadOnes() {
        TempStation station;
        CardFixture fixture;
        QVERIFY2(fixture.ok(), qPrintable(fixture.error()));
        auto card = fixture.openCard();
        QCOMPARE(card->GetCount(), 0);
        QCOMPARE(card->GetCount(), 0);
        QCOMPARE(card->SetCloseDelay(300), 1);
        // Both identical GetCount frames are counted separately. Together with SetCloseDelay that
        // makes three frames, none of them rejected.
        QCOMPARE(fixture.sim().received(cardprotocol::CmdGetCount), 2);
        QCOMPARE(fixture.sim().received(cardprotocol::CmdSetCloseDelay), 1);
        QCOMPARE(fixture.sim().framesReceived(), 3);
        QCOMPARE(fixture.sim().badFramesReceived(), 0);
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(SimCardTest)
#include "tst_simcard.moc"
