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

    // The operator who goes by events: the gate opens only once the valve has shut on the sample, and
    // a discharge is held open until the station has read the gate (left alone, the operator gives up
    // after ten times the usual opening). Leftovers go on time alone: nobody may be watching.
    void simulatedOperator_goesByValveAndStation() {
        CardMachine::Config c;
        c.operatorDelayMs = 100;
        c.gateOpenMs = 200;
        c.opensOnShutValve = true;
        c.gateHeldForReads = 1;
        c.idleEmptyMs = 300;
        CardMachine m(c);
        m.setCloseDelay(1000); // a slow valve
        m.openValve();
        m.armClose(5, true);
        m.setCardSpeed(125);
        QVERIFY(runUntil(m, [&] { return m.sampleReady(); }));
        m.setCardSpeed(0);
        QVERIFY(runUntil(m, [&] { return m.valveState() == CardMachine::Closed; }));
        QVERIFY(!m.gateOpen()); // shut only now: the reaction starts here
        m.advance(80);
        QVERIFY(!m.gateOpen());
        QVERIFY(runUntil(m, [&] { return m.gateOpen(); }, 40));
        QCOMPARE(m.packets(), std::vector<int>{5});

        m.advance(1000); // nobody read it: still open
        QVERIFY(m.gateOpen());
        QCOMPARE(m.envelopeSensor(), 1);
        QVERIFY(runUntil(m, [&] { return !m.gateOpen(); }, 220));

        // Not read at all: shut after ten times the opening.
        m.openValve();
        m.armClose(5, true);
        m.setCardSpeed(125);
        QVERIFY(runUntil(m, [&] { return m.gateOpen(); }));
        m.setCardSpeed(0);
        m.advance(1900);
        QVERIFY(m.gateOpen());
        QVERIFY(runUntil(m, [&] { return !m.gateOpen(); }, 120));

        // Leftovers in the unarmed chamber are emptied and the gate shut again, unread.
        m.openValve();
        m.setCardSpeed(125);
        QVERIFY(runUntil(m, [&] { return m.chamberSeeds() >= 3; }));
        m.setCardSpeed(0);
        QVERIFY(runUntil(m, [&] { return !m.emptyings().empty(); }, 1000));
        QVERIFY(runUntil(m, [&] { return !m.gateOpen(); }, 300));
    }

    // Drives the packet cycle as the station does: the operator discharges each sample, the valve
    // re-opens on the seeds waiting above it and the card is re-armed. Each packet is exactly n.
    void simulatedOperator_packetsExactOverSeveralSamples_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("cardSpeed");
        QTest::addColumn<int>("reopenDelayMs");
        QTest::newRow("10 at speed 50") << 10 << 125 << 0;
        QTest::newRow("10 at speed 200, slow re-open") << 10 << 500 << 300;
        QTest::newRow("30 at speed 50") << 30 << 125 << 100;
    }
    void simulatedOperator_packetsExactOverSeveralSamples() {
        QFETCH(int, n);
        QFETCH(int, cardSpeed);
        QFETCH(int, reopenDelayMs);
        CardMachine::Config c;
        c.operatorDelayMs = 200;
        c.gateOpenMs = 200;
        CardMachine m(c);
        m.openValve();
        m.armClose(n, true);
        m.setCardSpeed(cardSpeed);
        for (int packet = 1; packet <= 6; ++packet) {
            QVERIFY(runUntil(m, [&] { return m.sampleReady(); }));
            // Seeds fed meanwhile wait above the valve; the feeder stops ahead of the next sample.
            QVERIFY(runUntil(m, [&] { return m.count() > n / 3; }));
            m.setCardSpeed(0);
            QVERIFY(runUntil(m, [&] { return m.gateOpen(); }));
            QVERIFY(runUntil(m, [&] { return !m.gateOpen(); }));
            m.advance(reopenDelayMs);
            m.openValve();
            m.armClose(n, true);
            m.setCardSpeed(cardSpeed);
        }
        const std::vector<int> packets = m.packets();
        QCOMPARE(packets.size(), size_t(6));
        for (int p : packets)
            QCOMPARE(p, n);
        QVERIFY(m.emptyings().empty()); // the operator never took a sample for leftovers
    }

    void armedAtOrPastTheCount_closesAtOnce() {
        CardMachine m(handWorked());
        m.openValve();
        m.setCardSpeed(125);
        QVERIFY(runUntil(m, [&] { return m.count() >= 13; }));
        m.setCardSpeed(0);
        const int reached = m.count();
        m.armClose(10, true);
        QVERIFY(m.sampleReady());
        QCOMPARE(m.valveState(), int(CardMachine::Closing));
        QCOMPARE(m.chamberSeeds(), reached); // not a seed more
        QCOMPARE(m.count(), 0);
    }

    // Seeds left in the chamber without a counted sample (a dump, a speed test) are emptied by the
    // simulated operator once nothing has fallen in for a while, and never while a count fills it.
    void simulatedOperator_emptiesLeftovers_data() {
        QTest::addColumn<bool>("operatorOn");
        QTest::addColumn<int>("dumpSpeed");
        QTest::addColumn<qint64>("hopper");
        QTest::newRow("dump until the hopper is empty") << true << 500 << qint64(157);
        QTest::newRow("speed test, feeder stopped") << true << 125 << qint64(-1);
        QTest::newRow("test works the gate") << false << 500 << qint64(157);
    }
    void simulatedOperator_emptiesLeftovers() {
        QFETCH(bool, operatorOn);
        QFETCH(int, dumpSpeed);
        QFETCH(qint64, hopper);
        CardMachine::Config c;
        c.simulatedOperator = operatorOn;
        c.operatorDelayMs = 200;
        c.gateOpenMs = 200;
        c.idleEmptyMs = 1000;
        c.hopperSeeds = hopper;
        CardMachine m(c);
        m.openValve();
        m.setCardSpeed(dumpSpeed);
        if (hopper > 0) // a dump runs until the count stands still
            QVERIFY(runUntil(m, [&] { return m.hopperSeeds() == 0; }));
        else
            m.advance(200);
        m.setCardSpeed(0);
        const int left = m.chamberSeeds();
        QVERIFY(left > 0);
        if (hopper > 0)
            QCOMPARE(left, int(hopper));
        m.advance(800);
        QCOMPARE(m.chamberSeeds(), left); // not yet: the operator waits for a still chamber
        m.advance(1500);
        if (!operatorOn) {
            QCOMPARE(m.chamberSeeds(), left);
            QVERIFY(m.emptyings().empty());
            m.setGateOpen(true);
            m.setGateOpen(false);
        } else {
            QCOMPARE(m.chamberSeeds(), 0);
            QVERIFY(!m.gateOpen());
            QCOMPARE(m.emptyings(), std::vector<int>{left});
        }

        // The next count's first packet holds its sample alone.
        m.setHopperSeeds(-1);
        m.setCount(0);
        m.armClose(20, true);
        m.setCardSpeed(125);
        QVERIFY(runUntil(m, [&] { return m.sampleReady(); }));
        m.setCardSpeed(0);
        if (!operatorOn) {
            m.setGateOpen(true);
            m.setGateOpen(false);
        }
        QVERIFY(runUntil(m, [&] { return !m.packets().empty() && !m.gateOpen(); }));
        QCOMPARE(m.packets().back(), 20);
    }

    void simulatedOperator_leavesAPartlyCountedSample() {
        CardMachine::Config c;
        c.idleEmptyMs = 1000;
        CardMachine m(c);
        m.openValve();
        m.armClose(500, true);
        m.setCardSpeed(20); // 8 seeds a second: never a whole second without one
        m.advance(5000);
        m.setCardSpeed(0); // the station stops the feeder for a while, mid-sample
        m.advance(5000);
        QVERIFY(m.chamberSeeds() > 20);
        QVERIFY(!m.gateOpen());
        QVERIFY(m.emptyings().empty());
        QVERIFY(m.packets().empty());
    }

    // The station may shut a sample in itself (the valve closed by command with seeds in the chamber):
    // the operator discharges it as a packet, not as leftovers.
    void simulatedOperator_dischargesASampleShutInByCommand() {
        CardMachine::Config c;
        c.operatorDelayMs = 300;
        c.idleEmptyMs = 200;
        CardMachine m(c);
        m.openValve();
        m.setCardSpeed(125);
        QVERIFY(runUntil(m, [&] { return m.chamberSeeds() >= 12; }));
        m.setCardSpeed(0);
        m.closeValve();
        const int shutIn = m.chamberSeeds();
        QVERIFY(m.sampleReady());
        QVERIFY(runUntil(m, [&] { return m.gateOpen(); }, 5000));
        QCOMPARE(m.packets(), std::vector<int>{shutIn});
        QVERIFY(m.emptyings().empty());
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
