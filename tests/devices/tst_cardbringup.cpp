// The card exchanges of the station's bring-up, in order, against the simulated card.
#include "CardFixture.h"
#include "TestSupport.h"
#include "devices/CardProtocol.h"

#include <QtTest>

using namespace cardprotocol;

// Runs the station's bring-up calls against the simulated card, then compares the simulator's
// request log with the expected commands and data bytes.
class CardBringUpTest : public QObject {
    Q_OBJECT
private slots:
    void bringUp_transcriptAndIdleCard() {
        TempStation station;
        CardFixture fixture;
        QVERIFY2(fixture.ok(), qPrintable(fixture.error()));
        // A non-zero start count shows that the later SetCount(0) really resets the card.
        fixture.machine().setCount(17); // whatever the card counted before

        CounterCard card(makeSerialPort(), "COM1");
        QVERIFY(card.InitCom());
        QTest::qSleep(100);
        QVERIFY(card.Ping());
        // A fresh driver's exchanges fail until the exchange lock is released, so bring-up
        // releases it after the ping.
        card.releaseExchangeLock();
        QCOMPARE(card.SetCloseDelay(250), 1);
        QTest::qSleep(100);
        card.SetDO(0, 0);
        QTest::qSleep(100);
        card.SetDO(1, 0);
        QVERIFY(card.CloseValve());
        QTest::qSleep(1000);
        QVERIFY(card.OpenValve());
        QTest::qSleep(100);
        const int speed = card.SetSpeed("50");
        // 50 goes to the card as 125 card units, and the echo is converted back, so one unit
        // either way is allowed.
        QVERIFY(speed >= 49 && speed <= 51);
        QCOMPARE(card.SetSpeed("0"), 0);
        card.SetCount(0);
        QCOMPARE(card.GetCount(), 0);

        struct Step {
            int cmd;
            QByteArray data;
        };
        // After each CloseValve and OpenValve the driver sends a SetDO of its own: data 0100 after
        // closing and 0000 after opening.
        const std::vector<Step> expected = {
            {CmdPing, {}},
            {CmdSetCloseDelay, int32Bytes(250)},
            {CmdSetDO, QByteArray::fromHex("0000")},
            {CmdSetDO, QByteArray::fromHex("0100")},
            {CmdCloseValve, {}},
            {CmdSetDO, QByteArray::fromHex("0100")},
            {CmdOpenValve, {}},
            {CmdSetDO, QByteArray::fromHex("0000")},
            {CmdSetSpeed, int32Bytes(125)},
            {CmdSetSpeed, int32Bytes(0)},
            {CmdSetCount, int32Bytes(0)},
            {CmdGetCount, {}},
        };
        const auto log = fixture.sim().requests();
        QCOMPARE(log.size(), expected.size());
        for (size_t i = 0; i < log.size(); ++i) {
            QCOMPARE(log[i].cmd, expected[i].cmd);
            // mid(3, size - 4) drops the three leading bytes and the last byte, leaving only the
            // data. The ping's four-byte frame therefore compares as empty.
            QCOMPARE(log[i].frame.mid(3, log[i].frame.size() - 4).toHex(' '), expected[i].data.toHex(' '));
            if (i > 0)
                QCOMPARE(log[i].seq, int(i)); // the ping's 1 is not the driver's; exchanges start at 1
        }

        // The card is left idle: feeder stopped, valve open, count 0, valve delay 250 ms.
        QCOMPARE(fixture.machine().cardSpeed(), 0);
        QCOMPARE(fixture.machine().valveState(), int(CardMachine::Open));
        QCOMPARE(fixture.machine().count(), 0);
        QCOMPARE(fixture.machine().closeDelay(), 250);
        // ValveState() reports 2 after the last OpenValve, the same value the valve-operation
        // table in the link tests expects for OpenValve.
        QCOMPARE(card.ValveState(), 2);
    }

    // The silent card never answers the ping. After close() every exchange returns its failure
    // value without sending, so the simulator only ever sees the one ping frame.
    void bringUp_failedPingLeavesExchangesFailingAtOnce() {
        TempStation station;
        CardFixture fixture;
        QVERIFY2(fixture.ok(), qPrintable(fixture.error()));
        CardFaults silent;
        silent.silent = true;
        fixture.sim().setFaults(silent);

        CounterCard card(makeSerialPort(), "COM1");
        QVERIFY(card.InitCom());
        QVERIFY(!card.Ping());
        card.close();
        QCOMPARE(card.SetSpeed("0"), -1);
        QCOMPARE(card.GetCount(), -1);
        QCOMPARE(card.GetEnvelopeSensorState(), 2);
        QCOMPARE(fixture.sim().received(CmdPing), 1);
        QCOMPARE(fixture.sim().framesReceived(), 1);
    }
};

QTEST_GUILESS_MAIN(CardBringUpTest)
#include "tst_cardbringup.moc"
