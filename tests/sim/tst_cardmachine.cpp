// The simulated machine's physics, moved on by hand.
#include "sim/CardMachine.h"

#include <QtTest>

namespace {

CardMachine::Config handWorked() {
    CardMachine::Config c;
    c.simulatedOperator = false;
    return c;
}

// Advances in 10 ms steps until done() holds or limitMs pass; true when it held.
template <class F> bool runUntil(CardMachine& m, F done, double limitMs = 60000) {
    for (double t = 0; t < limitMs; t += 10) {
        if (done())
            return true;
        m.advance(10);
    }
    return done();
}

} // namespace

class CardMachineTest : public QObject {
    Q_OBJECT
private slots:
    void packetCycle_valveShutsAtTargetAndCountRestarts() {
        CardMachine m(handWorked());
        m.setCloseDelay(250);
        m.openValve();
        m.setCount(0);
        m.armClose(30, true);
        m.setCardSpeed(125);
        QVERIFY(runUntil(m, [&] { return m.sampleReady(); }));
        QCOMPARE(m.chamberSeeds(), 30);
        QCOMPARE(m.count(), 0);
        QCOMPARE(m.valveState(), int(CardMachine::Closing));
        QCOMPARE(m.armedTarget(), 0);

        // Seeds fed meanwhile wait above the valve and count toward the next sample.
        m.advance(300);
        QCOMPARE(m.valveState(), int(CardMachine::Closed));
        QVERIFY(m.count() > 0);
        QCOMPARE(m.seedsAboveValve(), m.count());
        QCOMPARE(m.chamberSeeds(), 30);

        m.setCardSpeed(0);
        QCOMPARE(m.envelopeSensor(), 0);
        m.setGateOpen(true);
        QCOMPARE(m.envelopeSensor(), 1);
        QCOMPARE(m.chamberSeeds(), 0);
        QVERIFY(!m.sampleReady());
        m.setGateOpen(false);
        QCOMPARE(m.envelopeSensor(), 0);

        const int waiting = m.seedsAboveValve();
        m.openValve();
        QCOMPARE(m.valveState(), int(CardMachine::Opening));
        QCOMPARE(m.chamberSeeds(), waiting);
        m.advance(100);
        QCOMPARE(m.valveState(), int(CardMachine::Open));
        m.armClose(30, true);
        m.setCardSpeed(125);
        QVERIFY(runUntil(m, [&] { return m.sampleReady(); }));
        QCOMPARE(m.chamberSeeds(), 30); // the waiting seeds were part of it
        m.setGateOpen(true);
        QCOMPARE(m.packets(), (std::vector<int>{30, 30}));
    }

    void closeAtCount_withoutRestartKeepsCounting() {
        CardMachine m(handWorked());
        m.openValve();
        m.armClose(10, false);
        m.setCardSpeed(250);
        QVERIFY(runUntil(m, [&] { return m.sampleReady(); }));
        QVERIFY(m.count() >= 10);
        m.advance(500);
        QVERIFY(m.count() > 10);
        QCOMPARE(m.chamberSeeds(), 10);
    }

    void closeValve_holdsSeedsAboveUntilOpened() {
        CardMachine m(handWorked());
        m.openValve();
        m.closeValve();
        m.setCardSpeed(125);
        m.advance(1000);
        QVERIFY(m.count() > 20);
        QCOMPARE(m.chamberSeeds(), 0);
        QCOMPARE(m.seedsAboveValve(), m.count());
    }

    void feedRate_growsWithSpeed_data() {
        QTest::addColumn<int>("cardSpeed");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        // 0.4 seeds per second per card unit, uneven by up to 30 %.
        QTest::newRow("stopped") << 0 << 0 << 0;
        QTest::newRow("speed 20") << 50 << 14 << 26;
        QTest::newRow("speed 50") << 125 << 35 << 65;
        QTest::newRow("speed 200") << 500 << 140 << 260;
    }
    void feedRate_growsWithSpeed() {
        QFETCH(int, cardSpeed);
        QFETCH(int, low);
        QFETCH(int, high);
        CardMachine m(handWorked());
        m.openValve();
        m.setCardSpeed(cardSpeed);
        m.advance(1000);
        QVERIFY2(m.count() >= low && m.count() <= high, qPrintable(QString::number(m.count())));
    }

    void feeding_isRepeatableForTheSameSeed() {
        auto run = [](quint32 seed) {
            CardMachine::Config c = handWorked();
            c.randomSeed = seed;
            CardMachine m(c);
            m.openValve();
            m.setCardSpeed(125);
            std::vector<int> counts;
            for (int i = 0; i < 50; ++i) {
                m.advance(37);
                counts.push_back(m.count());
            }
            return counts;
        };
        QCOMPARE(run(7), run(7));
        QVERIFY(run(7) != run(8));
    }

    void simulatedOperator_opensGateAfterDelayAndClosesIt() {
        CardMachine::Config c;
        c.operatorDelayMs = 1000;
        c.gateOpenMs = 500;
        CardMachine m(c);
        m.openValve();
        m.armClose(5, true);
        m.setCardSpeed(125);
        QVERIFY(runUntil(m, [&] { return m.sampleReady(); }));
        m.setCardSpeed(0);
        m.advance(900);
        QCOMPARE(m.envelopeSensor(), 0);
        m.advance(200);
        QCOMPARE(m.envelopeSensor(), 1);
        QCOMPARE(m.packets(), std::vector<int>{5});
        m.advance(600);
        QCOMPARE(m.envelopeSensor(), 0);
        m.advance(5000);
        QCOMPARE(m.packets().size(), size_t(1)); // nothing new to discharge
    }

    void hopper_runsOutAndIsRefilled() {
        CardMachine::Config c = handWorked();
        c.hopperSeeds = 40;
        c.refillAfterMs = 2000;
        c.refillSeeds = 10;
        CardMachine m(c);
        m.openValve();
        m.setCardSpeed(500);
        m.advance(1000);
        QCOMPARE(m.count(), 40);
        m.advance(500);
        QCOMPARE(m.count(), 40); // a dump sees the count stand still
        m.advance(2000);
        QCOMPARE(m.count(), 50);
    }

    void digitalAndAnalogue_standIns() {
        CardMachine m(handWorked());
        m.setDigitalOutput(0, 1);
        m.setDigitalOutput(3, 1);
        m.setDigitalOutput(0, 0);
        QCOMPARE(m.digitalOutputs(), quint16(0x0008));
        m.setDac(2, 40);
        QCOMPARE(m.adc(2), 240);
        m.closeValve();
        m.setGateOpen(true);
        QCOMPARE(m.digitalInputs(), quint16(0x0003));
    }
};

QTEST_GUILESS_MAIN(CardMachineTest)
#include "tst_cardmachine.moc"
