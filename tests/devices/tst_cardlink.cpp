// The card driver against the simulated card, through the real serial port on a pseudo-terminal.
#include "CardFixture.h"
#include "TestSupport.h"
#include "devices/CardProtocol.h"
#include "devices/CounterCard.h"
#include "platform/HostPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace cardprotocol;

namespace {
// One operation of the card with its failure result, for tables.
using Op = std::function<int(CounterCard&)>;
// name labels the data row, cmd is the command the simulator checks or refuses, run performs the
// call with bool results widened to int, and failure is what run returns when the exchange fails.
struct NamedOp {
    const char* name;
    int cmd;
    Op run;
    int failure;
};

// Sixteen operations: bool operations fail as 0, value reads fail as -1, and the envelope sensor
// fails as 2.
std::vector<NamedOp> allOperations() {
    return {
        {"GetDIOState", CmdGetDIOState, [](CounterCard& c) { return int(c.GetDIOState()); }, 0},
        {"SetDO", CmdSetDO, [](CounterCard& c) { return int(c.SetDO(1, 0)); }, 0},
        {"SetDAC", CmdSetDAC, [](CounterCard& c) { return int(c.SetDAC(1, 5)); }, 0},
        {"readADC", CmdReadADC, [](CounterCard& c) { return c.readADC(1); }, 0},
        {"ADC_DAC_Calib", CmdADC_DAC_Calib, [](CounterCard& c) { return int(c.ADC_DAC_Calib()); }, 0},
        {"SetSpeed", CmdSetSpeed, [](CounterCard& c) { return c.SetSpeed("50"); }, -1},
        {"GetSpeed", CmdGetSpeed, [](CounterCard& c) { return c.GetSpeed(); }, -1},
        {"GetCount", CmdGetCount, [](CounterCard& c) { return c.GetCount(); }, -1},
        {"SetCount", CmdSetCount, [](CounterCard& c) { return int(c.SetCount(0)); }, 0},
        {"CloseValve", CmdCloseValve, [](CounterCard& c) { return int(c.CloseValve()); }, 0},
        {"CloseValveAtCount", CmdCloseValveAtCount,
         [](CounterCard& c) { return int(c.CloseValveAtCount(9)); }, 0},
        {"CloseValveAtCountAndZeroCounter", CmdCloseValveAtCountAndZeroCounter,
         [](CounterCard& c) { return int(c.CloseValveAtCountAndZeroCounter(9)); }, 0},
        {"OpenValve", CmdOpenValve, [](CounterCard& c) { return int(c.OpenValve()); }, 0},
        {"GetEnvelopeSensorState", CmdGetEnvelopeSensorState,
         [](CounterCard& c) { return c.GetEnvelopeSensorState(); }, 2},
        {"SetCloseDelay", CmdSetCloseDelay, [](CounterCard& c) { return c.SetCloseDelay(250); }, 0},
        {"GetCloseDelay", CmdGetCloseDelay, [](CounterCard& c) { return c.GetCloseDelay(); }, -1},
    };
}

// Searches a table built once on first use; an unknown name aborts the run through qFatal.
const NamedOp& operation(const QString& name) {
    static const auto ops = allOperations();
    for (const auto& op : ops)
        if (name == op.name)
            return op;
    qFatal("no such operation");
}

// Shared _data body: one row per operation, named after it, for the tests that must hold for every
// operation.
void addOperationRows() {
    QTest::addColumn<QString>("op");
    for (const auto& op : allOperations())
        QTest::newRow(op.name) << QString(op.name);
}
} // namespace

class CardLinkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempStation> station;
    // Declared after station and before card, but cleanup() resets them explicitly, card first, so
    // the port is closed before the simulator and station go away.
    std::unique_ptr<CardFixture> fixture;
    std::unique_ptr<CounterCard> card;

    SimCard& sim() { return fixture->sim(); }

private slots:
    // Runs before each test, so each test gets its own station folder, simulator and open card,
    // with a clean request log.
    void init() {
        station = std::make_unique<TempStation>();
        fixture = std::make_unique<CardFixture>();
        QVERIFY2(fixture->ok(), qPrintable(fixture->error()));
        card = fixture->openCard();
        QVERIFY(card->isOpen());
    }
    void cleanup() {
        card.reset();
        fixture.reset();
        station.reset();
    }

    void operations_giveSuccessResultsFromTheCard() {
        fixture->machine().setCount(70000);
        QCOMPARE(card->GetCount(), 70000);
        QCOMPARE(card->SetCloseDelay(321), 1);
        QCOMPARE(card->GetCloseDelay(), 321);
        QCOMPARE(card->SetSpeed("50"), 50);
        QCOMPARE(card->GetSpeed(), 50);
        QCOMPARE(card->SetSpeed("0"), 0);
        QCOMPARE(card->SetCount(0), true);
        QCOMPARE(card->GetCount(), 0);
        QVERIFY(card->SetDAC(2, 40));
        QCOMPARE(card->readADC(2), 240);
        QVERIFY(card->ADC_DAC_Calib());
        QVERIFY(card->SetDO(3, 1));
        fixture->machine().setGateOpen(true);
        QVERIFY(card->GetDIOState());
        // SetDO(3, 1) sets bit 3 of the low output byte, giving 1 << 3 = 0x08, and the open gate
        // shows as bit 0 of the low input byte.
        QCOMPARE(card->D_Output_State_Low(), quint8(0x08));
        QCOMPARE(card->D_Input_State_Low(), quint8(0x01));
        QCOMPARE(card->D_Input_State_High(), quint8(0));
        QCOMPARE(card->D_Output_State_High(), quint8(0));
        QCOMPARE(card->GetEnvelopeSensorState(), 1);
        QVERIFY(card->CloseValve());
        QCOMPARE(card->GetValveState(), 3); // still closing for the valve delay
    }

    void setSpeed_sendsCardUnitsAndConvertsTheEcho_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("result");
        // Text is scaled by 2.5 and truncated on the way out, and the echo is divided back and
        // truncated: "3" sends 7, and 7 / 2.5 = 2.8 gives 2; "51" sends 127, which comes back as
        // 50.
        QTest::newRow("3") << "3" << 7 << 2;
        QTest::newRow("51") << "51" << 127 << 50;
        QTest::newRow("blanks and sign") << " +50 " << 125 << 50;
        QTest::newRow("0") << "0" << 0 << 0;
    }
    void setSpeed_sendsCardUnitsAndConvertsTheEcho() {
        QFETCH(QString, text);
        QFETCH(int, sent);
        QFETCH(int, result);
        QCOMPARE(card->SetSpeed(text), result);
        const auto log = sim().requests();
        QCOMPARE(log.size(), size_t(1));
        QCOMPARE(log[0].cmd, int(CmdSetSpeed));
        // The int32 value starts right after the three leading bytes of the request frame.
        QCOMPARE(int32At(log[0].frame, 3), sent);
    }

    void setSpeed_textThatIsNoNumberSendsNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "fast";
        QTest::newRow("trailing junk") << "50x";
        QTest::newRow("decimal") << "5.5";
        // 900000000 × 2.5 = 2.25e9, which is more than a signed 32-bit value can hold, so nothing
        // is sent.
        QTest::newRow("too big for the card") << "900000000";
    }
    void setSpeed_textThatIsNoNumberSendsNothing() {
        QFETCH(QString, text);
        QCOMPARE(card->SetSpeed(text), -1);
        // A count read that still works shows the rejected text released the exchange lock.
        QCOMPARE(card->GetCount(), 0); // the lock was not left taken
        QCOMPARE(sim().received(CmdSetSpeed), 0);
    }

    void valveOperations_rememberStateAndSetOutputAfterwards_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("valveState");
        // Columns: the expected first data byte of the driver's follow-up SetDO (1 after a closing
        // command, 0 after opening), and the ValveState() remembered afterwards.
        QTest::newRow("CloseValve") << "CloseValve" << int(CmdCloseValve) << 1 << 4;
        QTest::newRow("OpenValve") << "OpenValve" << int(CmdOpenValve) << 0 << 2;
        QTest::newRow("CloseValveAtCount") << "CloseValveAtCount" << int(CmdCloseValveAtCount) << 1 << 0;
        QTest::newRow("CloseValveAtCountAndZeroCounter")
            << "CloseValveAtCountAndZeroCounter" << int(CmdCloseValveAtCountAndZeroCounter) << 1 << 0;
    }
    void valveOperations_rememberStateAndSetOutputAfterwards() {
        QFETCH(QString, op);
        QFETCH(int, cmd);
        QFETCH(int, output);
        QFETCH(int, valveState);
        QCOMPARE(operation(op).run(*card), 1);
        QCOMPARE(card->ValveState(), valveState);
        // The follow-up SetDO may reach the simulator after the call returns, so the test waits up
        // to a second for both frames.
        QVERIFY(sim().waitForFrames(2, 1000));
        const auto log = sim().requests();
        QCOMPARE(log.size(), size_t(2));
        QCOMPARE(log[0].cmd, cmd);
        QCOMPARE(log[1].cmd, int(CmdSetDO));
        QCOMPARE(int(log[1].frame[3]), output);
        QCOMPARE(int(log[1].frame[4]), 0);
        // The follow-up is its own exchange with the next sequence number, not part of the valve
        // command's reply.
        QCOMPARE(log[1].seq, log[0].seq + 1); // a separate exchange
    }

    void statusError_givesFailureResult_data() { addOperationRows(); }
    // The simulator replies with an error status for this one command. The operation must return
    // its failure value, leave the preset valve state 2 alone and send no follow-up SetDO.
    void statusError_givesFailureResult() {
        QFETCH(QString, op);
        const NamedOp& o = operation(op);
        CardFaults f;
        f.errorCommands = {o.cmd};
        sim().setFaults(f);
        card->setValveState(2);
        QCOMPARE(o.run(*card), o.failure);
        QCOMPARE(card->ValveState(), 2); // a refused valve command changes nothing
        QCOMPARE(sim().received(CmdSetDO), o.cmd == CmdSetDO ? 1 : 0);
    }

    // The valve state read uses the reply's data even when the status is an error, so 4 comes
    // through. A state of 9 is not taken; with nothing valid before the 300 ms limit the read
    // gives 0.
    void valveState_ignoresStatusAndSkipsImpossibleStates() {
        CardFaults f;
        f.errorCommands = {CmdGetValveState};
        f.replyData[CmdGetValveState] = QByteArray(1, char(4));
        sim().setFaults(f);
        QCOMPARE(card->GetValveState(), 4);
        f.replyData[CmdGetValveState] = QByteArray(1, char(9));
        sim().setFaults(f);
        card->setReplyTimeoutMs(300);
        QCOMPARE(card->GetValveState(), 0);
    }

    void envelopeSensor_readsOnlyBitZero_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("result");
        QTest::newRow("0x00") << 0x00 << 0;
        QTest::newRow("0x01") << 0x01 << 1;
        QTest::newRow("0x03") << 0x03 << 1;
        QTest::newRow("0xFE") << 0xFE << 0;
    }
    // Only bit 0 of the reply byte counts, so 0x03 gives 1 and 0xFE gives 0.
    void envelopeSensor_readsOnlyBitZero() {
        QFETCH(int, byte);
        QFETCH(int, result);
        CardFaults f;
        f.replyData[CmdGetEnvelopeSensorState] = QByteArray(1, char(byte));
        sim().setFaults(f);
        QCOMPARE(card->GetEnvelopeSensorState(), result);
    }

    void malformedReply_isIgnoredAndTheGoodOneTaken_data() {
        QTest::addColumn<bool>("badChecksum");
        QTest::addColumn<bool>("badLength");
        QTest::newRow("wrong checksum") << true << false;
        QTest::newRow("wrong length") << false << true;
        QTest::newRow("both") << true << true;
    }
    // A corrupt frame followed by a good one yields the good count. With corruptOnly there is no
    // good frame, so the read fails once the 300 ms limit passes.
    void malformedReply_isIgnoredAndTheGoodOneTaken() {
        QFETCH(bool, badChecksum);
        QFETCH(bool, badLength);
        fixture->machine().setCount(300);
        CardFaults f;
        f.badChecksum = badChecksum;
        f.badLength = badLength;
        sim().setFaults(f);
        QCOMPARE(card->GetCount(), 300);
        f.corruptOnly = true;
        sim().setFaults(f);
        card->setReplyTimeoutMs(300);
        QCOMPARE(card->GetCount(), -1);
    }

    // A loaded adapter hands a reply over in two reads: the frame's length and checksum decide, wherever
    // the cut falls and however long the pause, up to the reply's time limit.
    void replyInPieces_isJoinedWhereverItIsCut_data() {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("gapMs");
        // Nine rows: cuts at 1, 4 and 7 bytes times gaps of 10, 100 and 250 ms, all within the 300
        // ms limit set below.
        for (int cut : {1, 4, 7})
            for (int gap : {10, 100, 250})
                QTest::addRow("cut after %d bytes, %d ms apart", cut, gap) << cut << gap;
    }
    void replyInPieces_isJoinedWhereverItIsCut() {
        QFETCH(int, cut);
        QFETCH(int, gapMs);
        fixture->machine().setCount(5);
        CardFaults f;
        f.splitReply = true;
        f.splitAt = cut;
        f.splitGapMs = gapMs;
        sim().setFaults(f);
        card->setReplyTimeoutMs(300);
        // Three reads in a row show no leftover bytes from one split reply spill into the next
        // exchange.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(card->GetCount(), 5);
        QVERIFY(!card->linkLost());
    }

    // A reply whose second half comes after the time limit is no answer; its late half is passed over,
    // and the next exchange takes its own reply.
    void replyInPieces_pastTheLimitIsNoAnswer() {
        fixture->machine().setCount(5);
        CardFaults f;
        f.splitReply = true;
        f.splitGapMs = 600;
        sim().setFaults(f);
        card->setReplyTimeoutMs(300);
        // The 600 ms gap is past the 300 ms limit. The 400 ms wait lets the late half arrive
        // before the next exchange, which must skip it and take its own reply.
        QCOMPARE(card->GetCount(), -1);
        sim().setFaults({});
        QTest::qWait(400); // the late half arrives
        QCOMPARE(card->GetCount(), 5);
    }

    // No valid reply for a second over two exchanges or more is a lost card, as an unplugged one is; its
    // next answer is its return.
    void noValidReplyForASecond_isALostCardUntilItAnswers() {
        CardFaults f;
        f.silent = true;
        sim().setFaults(f);
        card->setReplyTimeoutMs(300);
        const int returns = card->linkReturns();
        QCOMPARE(card->GetCount(), -1);
        // A single 300 ms failure is not yet a loss; four more bring the silence past a second
        // over several exchanges.
        QVERIFY(!card->linkLost()); // one failure is not a loss
        for (int i = 0; i < 4; ++i)
            card->GetCount();
        QVERIFY(card->linkLost());
        sim().setFaults({});
        // The first answered exchange ends the loss and counts as exactly one return.
        QCOMPARE(card->SetSpeed("0"), 0);
        QVERIFY(!card->linkLost());
        QCOMPARE(card->linkReturns(), returns + 1);
        // A refused command is an answer: the card hears.
        CardFaults refusing;
        refusing.errorCommands = {CmdGetCount};
        sim().setFaults(refusing);
        // Six refused reads in a row still count as answers, so the link is not marked lost.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(card->GetCount(), -1);
        QVERIFY(!card->linkLost());
    }

    void staleReplies_fifthEndsTheExchange_data() {
        QTest::addColumn<int>("stale");
        QTest::addColumn<int>("result");
        // Up to four stale replies are passed over and the real count of 300 is taken; a fifth
        // ends the exchange with -1.
        QTest::newRow("1 stale") << 1 << 300;
        QTest::newRow("4 stale") << 4 << 300;
        QTest::newRow("5 stale") << 5 << -1;
        QTest::newRow("7 stale") << 7 << -1;
    }
    void staleReplies_fifthEndsTheExchange() {
        QFETCH(int, stale);
        QFETCH(int, result);
        fixture->machine().setCount(300);
        CardFaults f;
        f.staleReplies = stale;
        sim().setFaults(f);
        QCOMPARE(card->GetCount(), result);
        QCOMPARE(sim().framesReceived(), 1); // the request is never sent again
    }

    void silentCard_everyOperationFailsWithinTheBoundedWait_data() { addOperationRows(); }
    // With a 250 ms reply limit, every operation, including those that retry or send a follow-up,
    // fails well within 1.5 s. The SetCloseDelay afterwards shows the exchange lock was given
    // back.
    void silentCard_everyOperationFailsWithinTheBoundedWait() {
        QFETCH(QString, op);
        CardFaults f;
        f.silent = true;
        sim().setFaults(f);
        card->setReplyTimeoutMs(250);
        QElapsedTimer t;
        t.start();
        QCOMPARE(operation(op).run(*card), operation(op).failure);
        QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
        sim().setFaults({});
        QCOMPARE(card->SetCloseDelay(250), 1); // the lock was given back
    }

    void silentCard_defaultWaitIsAboutOneSecond() {
        CardFaults f;
        f.silent = true;
        sim().setFaults(f);
        QElapsedTimer t;
        t.start();
        QCOMPARE(card->GetCount(), -1);
        // The default reply limit puts a silent read between 1000 and 1600 ms.
        QVERIFY2(t.elapsed() >= 1000 && t.elapsed() < 1600, qPrintable(QString::number(t.elapsed())));
    }

    void lockNeverReleased_exchangesFailAtOnceAndSendNothing_data() { addOperationRows(); }
    // The fresh driver never pinged, so its exchange lock is still held. Each operation must fail
    // within 40 ms, and the 20 ms wait gives any stray frame time to reach the simulator.
    // Releasing twice must still leave exactly one exchange free.
    void lockNeverReleased_exchangesFailAtOnceAndSendNothing() {
        QFETCH(QString, op);
        card->close(); // the port admits one user at a time
        CounterCard fresh(makeSerialPort(), "COM1");
        QVERIFY(fresh.InitCom());
        QElapsedTimer t;
        t.start();
        QCOMPARE(operation(op).run(fresh), operation(op).failure);
        QVERIFY(t.elapsed() < 40);
        QTest::qWait(20);
        QCOMPARE(sim().framesReceived(), 0);
        fresh.releaseExchangeLock();
        fresh.releaseExchangeLock(); // a second release leaves it free, not doubly free
        QCOMPARE(fresh.SetCloseDelay(100), 1);
    }

    // Exchanges on a closed port fail without waiting for a reply limit, and Ping gives false.
    void closedPort_exchangesFailAtOnce() {
        card->close();
        QVERIFY(!card->isOpen());
        QElapsedTimer t;
        t.start();
        QCOMPARE(card->GetCount(), -1);
        QCOMPARE(card->Ping(), false);
        QVERIFY(t.elapsed() < 40);
    }

    void unpluggedCard_failsAtOnceAndSaysTimeOut() {
        QCOMPARE(card->SetCloseDelay(250), 1);
        // Catch standard output in a file for the duration.
        QTemporaryFile out;
        QVERIFY(out.open());
        std::fflush(stdout);
        // Standard output is pointed at the temporary file. Flushing before each swap keeps
        // buffered text out of the wrong destination, and the saved descriptor puts it back.
        const int saved = ::dup(1);
        ::dup2(out.handle(), 1);
        // Stopping the simulator removes the device under the open port, so the read fails at once
        // and closes the port.
        fixture->sim().stop();
        QElapsedTimer t;
        t.start();
        const int count = card->GetCount();
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        QCOMPARE(count, -1);
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!card->isOpen());
        out.seek(0);
        QVERIFY(out.readAll().contains("time out\n"));
    }

    // The card's cable pulled and plugged back in: the link says it is lost, exchanges fail at once
    // meanwhile, and once the device is back the same card answers through the same port again.
    void portGoneAndBack_linkLostThenAnswersAgain() {
        // The name COM1 resolves through this link in the station's ports folder. Removing it and
        // stopping the simulator unplugs the card; re-linking to the restarted simulator's device
        // plugs it back, and the driver reopens the port on its own.
        const QString link = hostpaths::stationFolder() + "/ports/COM1";
        fixture->machine().setCount(123);
        QCOMPARE(card->GetCount(), 123);
        QVERIFY(QFile::remove(link));
        sim().stop();
        QTRY_VERIFY_WITH_TIMEOUT(card->linkLost(), 10000);
        QVERIFY(!card->isOpen());
        QCOMPARE(card->GetCount(), -1);
        QCOMPARE(card->linkReturns(), 0);
        QVERIFY(sim().start());
        QVERIFY(QFile::link(sim().devicePath(), link));
        QTRY_VERIFY_WITH_TIMEOUT(!card->linkLost(), 10000);
        QCOMPARE(card->linkReturns(), 1);
        QVERIFY(card->isOpen());
        QCOMPARE(card->GetCount(), 123);
    }

    void initCom_unopenablePortRaisesError() {
        // A path with no device behind it makes InitCom throw CardPortError and leaves the port
        // closed.
        CounterCard missing(makeSerialPort(), station->folder() + "/no-such-device");
        QVERIFY_THROWS_EXCEPTION(CardPortError, missing.InitCom());
        QVERIFY(!missing.isOpen());
    }

    void ping_data() {
        QTest::addColumn<int>("pingErrors");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("pingsSent");
        // pingErrors is the number of error-status replies to pings (-1 for every one); pingsSent
        // shows pings are retried after error statuses, up to three, but not after silence.
        QTest::newRow("answered once") << 0 << false << true << 1;
        QTest::newRow("status 2 three times") << -1 << false << false << 3;
        QTest::newRow("status 2 once, then answered") << 1 << false << true << 2;
        QTest::newRow("silence") << 0 << true << false << 1;
    }
    void ping() {
        QFETCH(int, pingErrors);
        QFETCH(bool, silent);
        QFETCH(bool, result);
        QFETCH(int, pingsSent);
        card->close(); // the port admits one user at a time
        CounterCard fresh(makeSerialPort(), "COM1");
        QVERIFY(fresh.InitCom());
        CardFaults f;
        f.pingErrors = pingErrors;
        f.silent = silent;
        sim().setFaults(f);
        QElapsedTimer t;
        t.start();
        QCOMPARE(fresh.Ping(), result);
        // The window is whole seconds of the clock: always between one and two seconds.
        QVERIFY2(t.elapsed() >= 990 && t.elapsed() <= 2100, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(sim().received(CmdPing), pingsSent);
        for (const auto& r : sim().requests())
            QCOMPARE(r.frame.toHex(), QByteArray("040101fa"));
        QCOMPARE(fresh.seq(), 0); // a ping uses no sequence number of the driver
    }

    void twoThreads_exchangesStayPaired() {
        fixture->machine().setCount(12345);
        QCOMPARE(card->SetCloseDelay(777), 1);
        std::atomic<int> wrong{0};
        std::atomic<int> done{0};
        // Each thread checks a value only its own command returns, so a reply handed to the wrong
        // thread counts as wrong.
        auto loop = [&](std::function<bool()> check) {
            for (int i = 0; i < 12; ++i) {
                if (!check())
                    wrong.fetch_add(1);
                done.fetch_add(1);
            }
        };
        std::thread a(loop, [&] { return card->GetCount() == 12345; });
        std::thread b(loop, [&] { return card->GetCloseDelay() == 777; });
        std::thread c(loop, [&] { return card->GetEnvelopeSensorState() == 0; });
        a.join();
        b.join();
        c.join();
        QCOMPARE(wrong.load(), 0);
        QCOMPARE(done.load(), 36);
        // One exchange at a time: every request carries the next sequence number.
        const auto log = sim().requests();
        // 36 reads plus the SetCloseDelay before them. Consecutive requests must carry consecutive
        // sequence numbers, wrapping from 255 to 0.
        QCOMPARE(log.size(), size_t(37));
        for (size_t i = 1; i < log.size(); ++i)
            QCOMPARE(log[i].seq, (log[i - 1].seq + 1) % 256);
    }
};

QTEST_GUILESS_MAIN(CardLinkTest)
#include "tst_cardlink.moc"
