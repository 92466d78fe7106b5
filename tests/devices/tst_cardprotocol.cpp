/*
 * Checks the counter card's byte protocol against worked frames. It covers request frames built
 * from command, sequence and data; channel frames for commands 5 to 7; whether reply frames are
 * whole, and the values they carry; and the conversion between screen speed and card speed. Every
 * worked frame has the same layout: a length byte equal to the frame size, the sequence, the
 * command, the data in little-endian order, and a checksum that brings the byte sum to zero modulo
 * 256.
 */
#include "devices/CardProtocol.h"
#include "devices/CounterCard.h"

#include <QtTest>

using namespace cardprotocol;

class CardProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void requestFrame_matchesWorkedFrame_data() {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("seq");
        QTest::addColumn<int>("data");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("ping") << 1 << 1 << 0 << QByteArray::fromHex("040101FA");
        // Data goes out as four little-endian bytes, so 125 is 7D 00 00 00. The sum 8+2+16+125 =
        // 151 = 0x97, so the checksum is 0x100 - 0x97 = 0x69.
        QTest::newRow("SetSpeed 50 (125)") << 16 << 2 << 125 << QByteArray::fromHex("0802107D00000069");
        QTest::newRow("SetCount(0)") << 19 << 5 << 0 << QByteArray::fromHex("08051300000000E0");
        QTest::newRow("CloseValveAtCountAndZeroCounter(100)")
            << 22 << 7 << 100 << QByteArray::fromHex("0807166400000077");
        // Command 4 sends its data as two bytes, 16/16 = 1 and 16%16 = 0, which makes a six-byte
        // frame. fromHex skips the blank in the hex text.
        QTest::newRow("SetDO(1, 0)") << 4 << 3 << 1 * 16 + 0 << QByteArray::fromHex("06030401 00F2");
        QTest::newRow("GetCount") << 18 << 9 << 0 << QByteArray::fromHex("040912E1");
        QTest::newRow("command 26 has a frame") << 26 << 1 << 0 << QByteArray::fromHex("04011AE1");
        // Negative data goes out in two's complement, so -1 is FF FF FF FF. The byte sum 1047
        // leaves 23 modulo 256, so the checksum is 0xE9.
        QTest::newRow("negative count") << 19 << 0 << -1 << QByteArray::fromHex("080013FFFFFFFFE9");
    }
    void requestFrame_matchesWorkedFrame() {
        QFETCH(int, cmd);
        QFETCH(int, seq);
        QFETCH(int, data);
        QFETCH(QByteArray, frame);
        const QByteArray built = MsgToBytes(cmd, seq, data);
        QCOMPARE(built.toHex(' '), frame.toHex(' '));
        QVERIFY(isWholeFrame(built));
    }

    void requestFrame_undefinedCodesGiveNothing_data() {
        QTest::addColumn<int>("cmd");
        // Codes 5, 6 and 7 give nothing here because their frames come from MsgToBytes_ADC_DAC
        // instead.
        for (int c : {0, 2, 5, 6, 7, 8, 15, 29, 255})
            QTest::newRow(qPrintable(QString::number(c))) << c;
    }
    void requestFrame_undefinedCodesGiveNothing() {
        QFETCH(int, cmd);
        QVERIFY(MsgToBytes(cmd, 1, 0).isEmpty());
    }

    void adcDacFrames_carryChannelAndValue() {
        // The arguments are command, sequence, channel and value. Command 5 carries the channel
        // byte and a four-byte value, command 6 carries the channel only, command 7 carries
        // neither, and 16 is not a channel command.
        QCOMPARE(MsgToBytes_ADC_DAC(5, 4, 2, 0x01020304).toHex(' '),
                 QByteArray("09 04 05 02 04 03 02 01 e2"));
        QCOMPARE(MsgToBytes_ADC_DAC(6, 4, 3, 99).toHex(' '), QByteArray("05 04 06 03 ee"));
        QCOMPARE(MsgToBytes_ADC_DAC(7, 4, 0, 0).toHex(' '), QByteArray("04 04 07 f1"));
        QVERIFY(MsgToBytes_ADC_DAC(16, 4, 0, 0).isEmpty());
    }

    // The driver's own builders store each built frame's length in cmdSend: 8 for a command with
    // four data bytes, 9 for a frame with channel and value, and 6 for the two-byte command 4.
    void driverFrameBuilders_rememberLength() {
        CounterCard card(nullptr);
        card.MsgToBytes(22, 1, 5);
        QCOMPARE(card.cmdSend(), 8);
        card.MsgToBytes_ADC_DAC(5, 1, 0, 5);
        QCOMPARE(card.cmdSend(), 9);
        card.MsgToBytes(4, 1, 0x10);
        QCOMPARE(card.cmdSend(), 6);
    }

    void checksum_zeroWhenSumIsZero() {
        QCOMPARE(checksum(QByteArray::fromHex("80 80"), 2), quint8(0));
        QCOMPARE(checksum(QByteArray::fromHex("04 01 01"), 3), quint8(0xFA));
    }

    void replyFrame_decodesValue_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("value");
        QTest::newRow("count 300") << QByteArray::fromHex("0809002C010000C2") << true << 300;
        QTest::newRow("count 70000") << reply(9, 0, QByteArray::fromHex("70110100")) << true << 70000;
        QTest::newRow("wrong checksum") << QByteArray::fromHex("0809002C010000C3") << false << 300;
        // The checksum here matches the larger length byte, so only the comparison of length byte
        // with frame size can reject this frame.
        QTest::newRow("length byte too big") << QByteArray::fromHex("0909002C010000C1") << false << 300;
        QTest::newRow("two replies together")
            << QByteArray::fromHex("0809002C010000C2") + QByteArray::fromHex("0809002C010000C2") << false
            << 300;
        QTest::newRow("too short") << QByteArray::fromHex("0301") << false << 0;
    }
    void replyFrame_decodesValue() {
        QFETCH(QByteArray, frame);
        QFETCH(bool, whole);
        QFETCH(int, value);
        QCOMPARE(isWholeFrame(frame), whole);
        // int32At reads bytes 3 to 6, so frames shorter than seven bytes skip the value check.
        if (frame.size() >= 7)
            QCOMPARE(int32At(frame, 3), value);
    }

    void replyBuilder_matchesWorkedReply() {
        QCOMPARE(reply(9, 0, int32Bytes(300)).toHex(' '), QByteArray("08 09 00 2c 01 00 00 c2"));
        QCOMPARE(reply(3, 3).toHex(' '), QByteArray("04 03 03 f6"));
    }

    void speedConversion_truncatesTowardZero_data() {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("readBack");
        QTest::newRow("0") << 0 << 0 << 0;
        // The card speed matches speed*5/2 and the read-back matches card*2/5, each truncated
        // toward zero. For example, 3 gives 7 (from 7.5), which reads back as 2 (from 2.8).
        QTest::newRow("3") << 3 << 7 << 2;
        QTest::newRow("50") << 50 << 125 << 50;
        QTest::newRow("51") << 51 << 127 << 50;
        QTest::newRow("200") << 200 << 500 << 200;
        QTest::newRow("250") << 250 << 625 << 250;
        QTest::newRow("-3") << -3 << -7 << -2;
    }
    void speedConversion_truncatesTowardZero() {
        QFETCH(int, speed);
        QFETCH(int, card);
        QFETCH(int, readBack);
        QCOMPARE(toCardSpeed(speed), card);
        QCOMPARE(toScreenSpeed(card), readBack);
    }
};

QTEST_GUILESS_MAIN(CardProtocolTest)
#include "tst_cardprotocol.moc"
