// The remote counting engine on an in-memory machine and an in-memory host: the host's commands, the
// frames it receives, and every packet exact as in a local count.
#include "RemoteEngineRig.h"
#include "store/RowLayout.h"

#include <QtTest>

using remoteprotocol::HostCommand;

namespace {

// Steps that run in order as the machine's time moves: each waits for its condition, then acts once.
struct Scenario {
    struct Step {
        std::function<bool()> when;
        std::function<void()> then;
    };
    std::vector<Step> steps;
    size_t next = 0;
    void add(std::function<bool()> when, std::function<void()> then = [] {}) {
        steps.push_back({std::move(when), std::move(then)});
    }
    void tick() {
        while (next < steps.size() && steps[next].when()) {
            const size_t i = next++;
            steps[i].then();
        }
    }
    bool done() const { return next == steps.size(); }
};

QString packetsText(const std::vector<int>& packets) {
    QStringList parts;
    for (int p : packets)
        parts << QString::number(p);
    return parts.join(' ');
}

QString trace(const RemoteEngineRig& rig) {
    return "\n  frames: " + rig.host.frames.mid(std::max<int>(0, int(rig.host.frames.size()) - 40)).join(", ") +
           "\n  waiting: " + rig.host.waitingLog.join(", ") + "\n  card: " +
           rig.card.log().mid(rig.card.log().size() - 25).join("\n        ");
}

// The count of the last data frame sent.
QString lastDataCount(const FakeRemoteHost& host) {
    for (qsizetype i = host.frames.size() - 1; i >= 0; --i)
        if (host.frames[i].startsWith("Data "))
            return host.frames[i].section(' ', 1, 1);
    return {};
}

} // namespace

class RemoteEngineTest : public QObject {
    Q_OBJECT
private slots:
    // Remote totalize: "M" sets the host's speed, "Stop" holds the feeder and waits, "Start" resumes at
    // the speed of before; every count reaches the host.
    void totalize_speedStopAndResume() {
        RemoteEngineRig rig;
        rig.hostStarts("50", {{0, 0}}, 2000);
        Scenario sc;
        sc.add([&] { return rig.machine.count() >= 20; },
               [&] {
                   rig.host.setPlan("80", {{0, 0}});
                   rig.host.command(HostCommand::Speed);
               });
        sc.add([&] { return rig.state.feedSpeedText.get() == "80" && rig.machine.count() >= 100; },
               [&] { rig.host.command(HostCommand::Stop); });
        int heldAt = -1;
        sc.add([&] { return rig.host.waiting == "Waiting for Re-Start..."; },
               [&] { heldAt = rig.machine.count(); });
        // The feeder stays stopped while the host waits.
        qint64 resumeAt = 0;
        sc.add([&] { return true; }, [&] { resumeAt = rig.card.nowMs() + 2000; });
        sc.add([&] { return rig.card.nowMs() >= resumeAt; },
               [&] {
                   QCOMPARE(rig.machine.cardSpeed(), 0);
                   QCOMPARE(rig.machine.count(), heldAt);
                   rig.host.command(HostCommand::Start);
               });
        sc.add([&] { return rig.state.feedSpeedText.get() == "80" && rig.machine.cardSpeed() > 0 &&
                            rig.machine.count() >= heldAt + 50; });
        rig.onTick = [&] { sc.tick(); };
        QVERIFY2(rig.runRemoteUntil([&] { return sc.done(); }, 120'000), qPrintable(trace(rig)));
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(rig.host.waiting.isEmpty());
        QCOMPARE(rig.state.fCountMode.load(), CountMode::RemoteTotalize);
        QCOMPARE(lastDataCount(rig.host), rig.state.counterText.get());
    }

    // "Reset" records what the display shows as the row's remainder and zeroes the card; a following
    // plan of one batch swaps the screen to the batch layout and counts exact packets.
    void totalize_resetThenOneBatchPlan() {
        RemoteEngineRig rig;
        rig.hostStarts("50", {{0, 0}}, 60);
        Scenario sc;
        sc.add([&] { return rig.machine.hopperSeeds() == 0 && rig.state.counterText.get() == "60"; },
               [&] { rig.host.command(HostCommand::Reset); });
        // The operator empties the chamber of the totalize's seeds before the host starts the next plan.
        sc.add([&] { return rig.host.waiting == "Waiting for Data..." && rig.machine.chamberSeeds() == 0; },
               [&] {
                   const CountSession::RowId row = rig.session.rowAt(0);
                   QCOMPARE(rig.session.cell(row, rowlayout::remoteTotalize().count), QString("60"));
                   QCOMPARE(rig.machine.count(), 0);
                   QCOMPARE(rig.machine.cardSpeed(), 0);
                   rig.hostStarts("50", {{3, 10}}, 40);
               });
        sc.add([&] { return rig.state.fCountMode == CountMode::RemoteSingleBatch && rig.state.countEnded &&
                            rig.host.count("Dump") == 1; });
        rig.onTick = [&] { sc.tick(); };
        QVERIFY2(rig.runRemoteUntil([&] { return sc.done(); }, 300'000), qPrintable(trace(rig)));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(rig.host.swaps, 1);
        QCOMPARE(packetsText(rig.machine.packets()), QString("10 10 10"));
        QCOMPARE(rig.host.count("Full"), 3);
    }

    // A whole remote plan: every packet exact over feed speeds, with "Full" for each packet, "BatchF"
    // when a row starts and when the plan's last packet is done, then the dump cycle and "Dump".
    void batch_everyPacketExactAndReported_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("speed");
        for (int rows : {1, 2})
            for (int speed : {20, 50, 200})
                QTest::addRow("%d rows speed %d", rows, speed) << rows << speed;
    }
    void batch_everyPacketExactAndReported() {
        QFETCH(int, rows);
        QFETCH(int, speed);
        RemoteEngineRig rig;
        const int n = 20;
        rig.hostStarts(QString::number(speed), std::vector<SimEngineRig::Batch>(size_t(rows), {3, n}));
        QVERIFY2(rig.runRemoteUntil([&] { return rig.host.count("Dump") == 1; }, 600'000), qPrintable(trace(rig)));
        QCOMPARE(packetsText(rig.machine.packets()), packetsText(std::vector<int>(size_t(3 * rows), n)));
        const FakeRemoteHost& h = rig.host;
        QCOMPARE(h.count("Full"), 3 * rows);
        // Row 2 starting (two rows), the plan's last packet, the finish with the valve open.
        QStringList events;
        for (const QString& f : h.frames)
            if (f == "Full" || f == "BatchF" || f == "Dump")
                events << f;
        const QString one = "Full Full Full BatchF";
        // A single batch finishes with the valve open ("BatchF" again); a multiple batch's last sample
        // goes out with the valve shut.
        QCOMPARE(events.join(' '), rows == 1 ? one + " BatchF Dump" : one + " " + one + " Dump");
        QCOMPARE(h.waiting, QString("Waiting for Data..."));
        QVERIFY(rig.state.countEnded);
        // The count the card closed on reached the host before each "Full".
        int full = -1;
        while ((full = h.indexOf("Full", full + 1)) >= 0)
            QVERIFY2(full > 0 && h.frames[full - 1].startsWith("Data "), qPrintable(trace(rig)));
        // The dump cycle ends after more than 3 quiet seconds.
        const int dump = h.indexOf("Dump");
        int lastData = dump - 1;
        while (lastData >= 0 && !h.frames[lastData].startsWith("Data "))
            --lastData;
        QVERIFY(lastData >= 0);
        QVERIFY2(h.frameTimes[size_t(dump)] - h.frameTimes[size_t(lastData)] > 3000, qPrintable(trace(rig)));
        QCOMPARE(rig.state.fCountMode.load(), rows == 1 ? CountMode::RemoteSingleBatch : CountMode::RemoteMultipleBatch);
        QCOMPARE(rig.machine.cardSpeed(), 0);
    }

    // A remote batch runs its plan at the plan's speeds: the host's "Stop" or "M" during it is held,
    // pending without effect, so every packet is still counted exact; the dump that ends the batch clears
    // it, and nothing stopped or re-sped the feeder for it meanwhile.
    void batch_holdsStopAndSpeedUntilItsDump_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<HostCommand>("command");
        for (int rows : {1, 2}) {
            QTest::addRow("%d rows, Stop", rows) << rows << HostCommand::Stop;
            QTest::addRow("%d rows, M", rows) << rows << HostCommand::Speed;
        }
    }
    void batch_holdsStopAndSpeedUntilItsDump() {
        QFETCH(int, rows);
        QFETCH(HostCommand, command);
        RemoteEngineRig rig;
        const int n = 20;
        rig.hostStarts("50", std::vector<SimEngineRig::Batch>(size_t(rows), {3, n}));
        bool heldToTheLastPacket = false;
        Scenario sc;
        sc.add([&] { return rig.host.count("Full") >= 1; }, [&] { rig.host.command(command); });
        sc.add([&] { return rig.host.count("Full") == 3 * rows; },
               [&] { heldToTheLastPacket = rig.host.pendingCommand().command == command; });
        rig.onTick = [&] { sc.tick(); };
        QVERIFY2(rig.runRemoteUntil([&] { return rig.host.count("Dump") == 1; }, 600'000), qPrintable(trace(rig)));
        QVERIFY(sc.done());
        QVERIFY(heldToTheLastPacket);
        QCOMPARE(packetsText(rig.machine.packets()), packetsText(std::vector<int>(size_t(3 * rows), n)));
        QCOMPARE(rig.host.count("Full"), 3 * rows);
        QCOMPARE(rig.host.pendingCommand().command, HostCommand::None);
        QVERIFY(!rig.host.waitingLog.contains("Waiting for Re-Start..."));
    }

    // A remote single batch of N = 10 with the gate kept shut: 15 behind the closed valve while the sample
    // waits is tolerated, 16 stops the feeder and raises the warning, which the next poll replaces by the
    // host's waiting dialog with the row closed as incomplete.
    void singleBatch_overfillWhileSampleWaits() {
        CardMachine::Config c = SimEngineRig::machineConfig();
        c.simulatedOperator = false;
        RemoteEngineRig rig(c);
        rig.hostStarts("50", {{3, 10}});
        Scenario sc;
        sc.add([&] { return rig.machine.sampleReady() && rig.host.count("Full") == 1 && rig.state.feedSpeedText.get() == "0"; },
               [&] { rig.machine.setCount(15); });
        qint64 settleUntil = 0;
        sc.add([&] { return rig.state.counterText.get() == "15"; },
               [&] { settleUntil = rig.card.nowMs() + 1000; });
        sc.add([&] { return rig.card.nowMs() >= settleUntil; },
               [&] {
                   QCOMPARE(rig.view.count("messgF"), 0);
                   QVERIFY(rig.host.waiting.isEmpty());
                   rig.machine.setCardSpeed(30); // something restarts the feeder: the guard must stop it
                   rig.machine.setCount(16);
               });
        sc.add([&] { return !rig.host.waiting.isEmpty(); });
        rig.onTick = [&] { sc.tick(); };
        QVERIFY2(rig.runRemoteUntil([&] { return sc.done(); }, 120'000), qPrintable(trace(rig)));
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(rig.view.count("messgF"), 1);
        QCOMPARE(rig.host.waiting, QString("Change the Speed !/n Waitinf for data..."));
        QCOMPARE(rig.machine.cardSpeed(), 0);
        QVERIFY(rig.state.countEnded);
        const CountSession::RowId row = rig.session.currentRow();
        QCOMPARE(rig.session.cell(row, rowlayout::remoteBatch().remarks), QString("inComplete"));
        QCOMPARE(rig.session.cell(row, rowlayout::remoteBatch().remainder), QString("Empty"));
        QVERIFY(!rig.view.messFrameOpen());
    }

    // After the overfill the host's "Start" resumes the plan once the operator has emptied the chamber:
    // the packets after the incomplete one are exact.
    void singleBatch_resumesAfterOverfill() {
        CardMachine::Config c = SimEngineRig::machineConfig();
        c.simulatedOperator = false;
        RemoteEngineRig rig(c);
        rig.hostStarts("50", {{3, 10}});
        Scenario sc;
        sc.add([&] { return rig.machine.sampleReady() && rig.state.feedSpeedText.get() == "0"; },
               [&] { rig.machine.setCount(16); });
        sc.add([&] { return !rig.host.waiting.isEmpty(); },
               [&] {
                   rig.host.command(HostCommand::Start);
                   rig.machine.setSimulatedOperator(true);
               });
        sc.add([&] { return rig.host.count("Dump") == 1; });
        rig.onTick = [&] { sc.tick(); };
        QVERIFY2(rig.runRemoteUntil([&] { return sc.done(); }, 300'000), qPrintable(trace(rig)));
        const std::vector<int> packets = rig.machine.packets();
        QVERIFY2(packets.size() >= 2, qPrintable(packetsText(packets)));
        // The first discharge holds the incomplete sample; every later packet is exact.
        for (size_t i = 1; i < packets.size(); ++i)
            QCOMPARE(packets[i], 10);
    }

    // "Zero" during a count: the host gets a count of 0 and the display shows 0 until the next seed.
    void zero_duringCount_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("totalize") << 0;
        QTest::newRow("single batch") << 1;
        QTest::newRow("multiple batch") << 2;
    }
    void zero_duringCount() {
        QFETCH(int, rows);
        RemoteEngineRig rig;
        if (rows == 0)
            rig.hostStarts("20", {{0, 0}}, 500);
        else
            rig.hostStarts("20", std::vector<SimEngineRig::Batch>(size_t(rows), {3, 40}));
        int zeroFrame = -1;
        Scenario sc;
        sc.add([&] { return rig.state.counterText.get().toInt() >= 5; }, [&] { rig.host.command(HostCommand::Zero); });
        sc.add([&] { return rig.host.indexOf("Data 0 1") >= 0; },
               [&] {
                   zeroFrame = rig.host.indexOf("Data 0 1");
                   QCOMPARE(rig.state.counterText.get(), QString("0"));
               });
        sc.add([&] { return rig.state.counterText.get() != "0"; });
        rig.onTick = [&] { sc.tick(); };
        QVERIFY2(rig.runRemoteUntil([&] { return sc.done(); }, 60'000), qPrintable(trace(rig)));
        QVERIFY(!QTest::currentTestFailed());
        // The next seed is shown and sent again.
        QVERIFY(rig.host.frames.mid(zeroFrame + 1).join(',').contains("Data "));
    }

    // "Exit" during a count, also while the host sends garbage or nothing: the host gets "Disconnect", the
    // feeder stops, the valve is left open and the start screen returns.
    void exit_duringCount_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<HostCommand>("pending");
        QTest::newRow("totalize, silent host") << 0 << HostCommand::None;
        QTest::newRow("single batch, garbage") << 1 << HostCommand::Error;
        QTest::newRow("multiple batch, M pending") << 2 << HostCommand::Speed;
    }
    void exit_duringCount() {
        QFETCH(int, rows);
        QFETCH(HostCommand, pending);
        RemoteEngineRig rig;
        if (rows == 0)
            rig.hostStarts("50", {{0, 0}}, 500);
        else
            rig.hostStarts("50", std::vector<SimEngineRig::Batch>(size_t(rows), {4, 30}));
        Scenario sc;
        sc.add([&] { return rig.host.count("Full") >= 1 || (rows == 0 && rig.machine.count() > 30); },
               [&] {
                   if (pending != HostCommand::None)
                       rig.host.command(pending);
               });
        sc.add([] { return true; }, [&] { rig.host.pressExit(); });
        rig.onTick = [&] { sc.tick(); };
        QVERIFY2(rig.runRemoteUntil([&] { return rig.host.backAtStart; }, 60'000), qPrintable(trace(rig)));
        QCOMPARE(rig.host.frames.last(), QString("Disconnect"));
        QCOMPARE(rig.machine.cardSpeed(), 0);
        // The stop held: nothing restarted the feeder after "Exit".
        QVERIFY(rig.host.exitAt >= 0);
        for (const QString& c : rig.card.log().mid(rig.host.exitAt))
            QVERIFY2(!c.contains("SetSpeed(") || c.contains("SetSpeed(0)"), qPrintable(c));
        QVERIFY(rig.machine.valveState() == CardLink::ValveOpen || rig.machine.valveState() == CardLink::ValveOpening);
        QVERIFY(!rig.engine.running());
    }

    // The card's port is lost in the middle of a remote count. The operator is told once and the count
    // holds: no speed but 0 reaches the card until the host's "Start" once the card is back (a "Start"
    // sent while it is gone waits for it); then the count goes on and every packet is exact. While the
    // port is gone the operator can still leave, and the host is told.
    void lostPort_holdsUntilTheHostStarts_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("then");
        for (int rows : {0, 1, 2})
            for (const char* then : {"start when back", "start while gone", "exit while gone"})
                QTest::addRow("%s, %s", rows == 0 ? "totalize" : rows == 1 ? "single batch" : "multiple batch", then)
                    << rows << QString(then);
    }
    void lostPort_holdsUntilTheHostStarts() {
        QFETCH(int, rows);
        QFETCH(QString, then);
        // A slow operator: the feeder rests behind the shut valve while the sample waits.
        RemoteEngineRig rig(SimEngineRig::machineConfig(1500, 400));
        const int n = 20;
        if (rows == 0)
            rig.hostStarts("50", {{0, 0}}, 300);
        else
            rig.hostStarts("50", std::vector<SimEngineRig::Batch>(size_t(rows), {3, n}));
        const auto nonZeroSpeeds = [&](int from, int to) {
            static const QRegularExpression speed("SetSpeed\\((\\d+)\\)");
            QStringList out;
            const QStringList log = rig.card.log();
            for (int i = std::max(0, from); i < std::min<int>(to, int(log.size())); ++i)
                if (const auto m = speed.match(log[i]); m.hasMatch() && m.captured(1) != "0")
                    out << log[i];
            return out.join(", ");
        };
        int lossAt = -1;
        int returnedAt = -1;
        int startAt = -1;
        int countAtLoss = 0;
        qint64 goneAt = -1;
        Scenario sc;
        // A totalize is lost while it feeds (the card feeds on); a batch while a sample waits and the
        // feeder rests, with the operator busy with the notice, not the gate.
        sc.add([&] { return rows == 0 ? rig.machine.count() >= 60
                                      : rig.host.count("Full") >= 1 && rig.machine.sampleReady() &&
                                            rig.machine.cardSpeed() == 0; },
               [&] {
                   lossAt = rig.card.commands();
                   goneAt = rig.card.nowMs();
                   countAtLoss = rig.machine.count();
                   rig.machine.setSimulatedOperator(false);
                   rig.card.setPortGone(true);
               });
        sc.add([&] { return rig.host.waiting == "Waiting for Re-Start..." && rig.card.nowMs() >= goneAt + 1000; },
               [&] {
                   QCOMPARE(rig.dialogs->shown(), QStringList({"counter card connection lost"}));
                   QVERIFY(rig.state.countEnded);
                   if (then == "exit while gone") {
                       // As the counting screen's "Exit"; nothing reaches the card meanwhile.
                       rig.state.countEnded = true;
                       rig.host.left = true;
                       rig.state.feeder.stop([&] { rig.card.SetSpeed("0"); });
                       rig.state.feedSpeedText.set("0");
                   }
                   else if (then == "start while gone")
                       rig.host.command(HostCommand::Start);
               });
        if (then == "exit while gone") {
            rig.onTick = [&] { sc.tick(); };
            QVERIFY2(rig.runRemoteUntil([&] { return rig.host.backAtStart; }, 60'000), qPrintable(trace(rig)));
            QVERIFY(!QTest::currentTestFailed());
            QCOMPARE(rig.host.frames.last(), QString("Disconnect"));
            QCOMPARE(nonZeroSpeeds(lossAt, rig.card.commands()), QString());
            QVERIFY(!rig.engine.running());
            return;
        }
        sc.add([&] { return rig.card.nowMs() >= goneAt + 3000; },
               [&] {
                   returnedAt = rig.card.commands();
                   rig.card.setPortGone(false);
                   rig.machine.setSimulatedOperator(true);
               });
        // Back, the feeder is stopped again (the card may have fed on) and the count still waits.
        qint64 stoppedAt = -1;
        const auto stopSent = [&] {
            for (const QString& c : rig.card.log().mid(returnedAt))
                if (c.contains("SetSpeed(0)") && !c.contains("port gone"))
                    return true;
            return false;
        };
        if (then == "start while gone") {
            // The pending "Start" is taken once the card is back and stopped.
            sc.add(stopSent, [&] { startAt = rig.card.commands(); });
        } else {
            sc.add(stopSent, [&] { stoppedAt = rig.card.nowMs(); });
            sc.add([&] { return rig.card.nowMs() >= stoppedAt + 2000; },
                   [&] {
                       QCOMPARE(rig.host.waiting, QString("Waiting for Re-Start..."));
                       QCOMPARE(rig.machine.cardSpeed(), 0);
                       startAt = rig.card.commands();
                       rig.host.command(HostCommand::Start);
                   });
        }
        if (rows == 0)
            sc.add([&] { return rig.machine.hopperSeeds() == 0 && rig.state.counterText.get() == QString::number(rig.machine.count()); });
        else
            sc.add([&] { return rig.host.count("Dump") == 1; });
        rig.onTick = [&] { sc.tick(); };
        QVERIFY2(rig.runRemoteUntil([&] { return sc.done(); }, 300'000), qPrintable(trace(rig)));
        QVERIFY(!QTest::currentTestFailed());
        // Nothing restarted the feeder before the card was back and the host's "Start" was taken.
        QCOMPARE(nonZeroSpeeds(lossAt, startAt), QString());
        QVERIFY(!nonZeroSpeeds(startAt, rig.card.commands()).isEmpty());
        QCOMPARE(rig.dialogs->shown().count("counter card connection lost"), 1);
        QVERIFY(rig.host.waiting.isEmpty() || rig.host.waiting == "Waiting for Data...");
        if (rows == 0) {
            // Every seed reached the host once: the count went on from where the card was.
            QVERIFY(rig.machine.count() > countAtLoss);
            QCOMPARE(lastDataCount(rig.host), QString::number(rig.machine.count()));
        } else {
            QCOMPARE(packetsText(rig.machine.packets()), packetsText(std::vector<int>(size_t(3 * rows), n)));
            QCOMPARE(rig.host.count("Full"), 3 * rows);
        }
    }

    // The host's "Disconnect" during a count ends the remote counting thread.
    void disconnect_duringBatch() {
        RemoteEngineRig rig;
        rig.hostStarts("50", {{4, 30}, {4, 30}});
        Scenario sc;
        sc.add([&] { return rig.host.count("Full") >= 2; }, [&] { rig.host.command(HostCommand::Disconnect); });
        rig.onTick = [&] { sc.tick(); };
        QVERIFY2(rig.runRemoteUntil([&] { return rig.host.backAtStart; }, 60'000), qPrintable(trace(rig)));
        QVERIFY(!rig.engine.running());
        QCOMPARE(rig.machine.cardSpeed(), 0);
        QVERIFY(rig.machine.valveState() == CardLink::ValveOpen || rig.machine.valveState() == CardLink::ValveOpening);
        QVERIFY(!rig.host.frames.contains("Disconnect"));
    }
};

QTEST_MAIN(RemoteEngineTest)
#include "tst_remoteengine.moc"
