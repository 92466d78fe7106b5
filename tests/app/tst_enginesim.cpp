// Whole batches on an in-memory machine in simulated time: packets exact over operator timings and
// feed speeds, and operator stops that hold wherever they land in a poll.
#include "SimOperator.h"
#include "devices/CardProtocol.h"
#include "store/RowLayout.h"

#include <QRegularExpression>
#include <algorithm>
#include <QtTest>

namespace {
// Speeds other than 0 sent at or after log position from.
QStringList restartsFrom(const QStringList& log, int from) {
    static const QRegularExpression speed("SetSpeed\\((\\d+)\\)");
    QStringList out;
    for (int i = from; i < log.size(); ++i) {
        const auto m = speed.match(log[i]);
        if (m.hasMatch() && m.captured(1) != "0")
            out << log[i];
    }
    return out;
}

// The last exchanges and screen changes, for a failure message.
QString trace(const SimEngineRig& rig) {
    return "\n  card: " + rig.card.log().mid(rig.card.log().size() - 30).join("\n        ") + "\n  view: " +
           rig.view.log().mid(rig.view.log().size() - 30).join("\n        ");
}

// The engine has sent a stop since log position from (it took the port's return).
bool stopSentSince(const QStringList& log, int from) {
    for (int i = std::max(from, 0); i < log.size(); ++i)
        if (log[i].contains("SetSpeed(0)") && !log[i].contains("port gone"))
            return true;
    return false;
}

QString packetsText(const std::vector<int>& packets) {
    QStringList parts;
    for (int p : packets)
        parts << QString::number(p);
    return parts.join(' ');
}
} // namespace

class EngineSimTest : public QObject {
    Q_OBJECT
private slots:
    void batch_everyPacketExact_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("operatorDelayMs");
        QTest::addColumn<int>("gateOpenMs");
        for (char mode : {'1', '2', '3'})
            for (int speed : {20, 50, 100, 200}) {
                for (int delay : {100, 400, 2000})
                    for (int gate : {200, 400, 1000, 3000})
                        QTest::addRow("mode %c speed %d delay %d gate %d", mode, speed, delay, gate)
                            << mode << speed << delay << gate;
            }
    }
    void batch_everyPacketExact() {
        QFETCH(char, mode);
        QFETCH(int, speed);
        QFETCH(int, operatorDelayMs);
        QFETCH(int, gateOpenMs);
        SimEngineRig rig(SimEngineRig::machineConfig(operatorDelayMs, gateOpenMs));
        const int n = 50;
        std::vector<SimEngineRig::Batch> plan = mode == '1' ? std::vector<SimEngineRig::Batch>{{6, n}}
                                                            : std::vector<SimEngineRig::Batch>{{3, n}, {3, n}};
        // '3': the rows of a prepared file, counted without codes.
        rig.startPlan(plan, QString::number(speed), QString::number(std::min(speed, 20)),
                      mode == '3' ? std::optional(CountMode::PreparedFile) : std::nullopt);
        // Seeds behind the shut valve: never more than the envelope stop's N-5 and a few in flight.
        int mostBehindValve = 0;
        rig.onTick = [&] { mostBehindValve = std::max(mostBehindValve, rig.machine.seedsAboveValve()); };
        const bool finished = rig.runUntil([&] { return rig.planFinished(); }, 600'000);
        if (qEnvironmentVariableIsSet("ZOLT_EXACT_TABLE"))
            qInfo().noquote() << "TABLE" << QTest::currentDataTag() << "| most behind the valve" << mostBehindValve;
        const std::vector<int> packets = rig.machine.packets();
        if (!finished && qEnvironmentVariableIsSet("ZOLT_TRACE")) {
            for (const QString& e : rig.card.log().mid(0, 400))
                qInfo().noquote() << e;
            for (const QString& e : rig.view.log().mid(0, 200))
                qInfo().noquote() << e;
        }
        QVERIFY2(finished, qPrintable("not finished; packets: " + packetsText(packets) + "; shown: " +
                                      rig.dialogs->shown().join(", ") + "; prompts: " +
                                      rig.view.args("messgF").join(", ") + trace(rig)));
        QCOMPARE(packetsText(packets), packetsText(std::vector<int>(6, n)));
        QCOMPARE(rig.view.count("messgF"), 0);
        QVERIFY2(mostBehindValve < n, qPrintable(QString::number(mostBehindValve)));
    }

    // The smallest packet that runs at speed 200 (smaller ones are capped): a poll there feeds two
    // thirds of a packet, so the first packet is judged from the run's first read, and behind the shut
    // valve the feeder stays at the low speed the band left it at. Every packet exact, no warning, and
    // no more than a few seeds past the envelope stop behind the valve.
    void batch_smallPacketsExactAtTheHighestSpeed_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<int>("operatorDelayMs");
        QTest::addColumn<int>("gateOpenMs");
        QTest::addColumn<int>("machineSeed");
        // The feeder's unevenness decides where the first reads land against the band.
        for (char mode : {'1', '2', '3'})
            for (int delay : {100, 1500, 4500})
                for (int gate : {200, 1500})
                    for (int seed : {1, 2, 3, 6204, 31780, 52345, 88003})
                        QTest::addRow("mode %c delay %d gate %d feeder %d", mode, delay, gate, seed)
                            << mode << delay << gate << seed;
    }
    void batch_smallPacketsExactAtTheHighestSpeed() {
        QFETCH(char, mode);
        QFETCH(int, operatorDelayMs);
        QFETCH(int, gateOpenMs);
        QFETCH(int, machineSeed);
        CardMachine::Config config = SimEngineRig::machineConfig(operatorDelayMs, gateOpenMs);
        config.opensOnShutValve = true;
        config.randomSeed = quint32(machineSeed);
        SimEngineRig rig(config);
        const int n = 30;
        std::vector<SimEngineRig::Batch> plan = mode == '1' ? std::vector<SimEngineRig::Batch>{{4, n}}
                                                            : std::vector<SimEngineRig::Batch>{{3, n}, {3, n}};
        rig.startPlan(plan, "200", "13", mode == '3' ? std::optional(CountMode::PreparedFile) : std::nullopt);
        int mostBehindValve = 0;
        rig.onTick = [&] {
            if (rig.machine.cardSpeed() > 0)
                mostBehindValve = std::max(mostBehindValve, rig.machine.seedsAboveValve());
        };
        const bool finished = rig.runUntil([&] { return rig.planFinished(); }, 600'000);
        const std::vector<int> packets = rig.machine.packets();
        QVERIFY2(finished, qPrintable("not finished; packets: " + packetsText(packets) + trace(rig)));
        QCOMPARE(packetsText(packets), packetsText(std::vector<int>(mode == '1' ? 4 : 6, n)));
        QCOMPARE(rig.view.count("messgF"), 0);
        // The envelope stop: N/2 in a prepared file, N-5 in a batch; a few seeds in flight past it.
        const int limit = mode == '3' ? n / 2 : n - 5;
        QVERIFY2(mostBehindValve <= limit + 5, qPrintable(QString::number(mostBehindValve)));
    }

    // N=50 at speeds 50/20: the low speed reaches the card within 3 seeds of the slow-down threshold (32),
    // and the stop behind the shut valve while a sample waits within 3 of N/3 (16), whatever the
    // operator's timing. Counts as the card had them when each command arrived.
    void batch_slowDownAndStopAheadOnTime_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<int>("operatorDelayMs");
        QTest::addColumn<int>("gateOpenMs");
        for (char mode : {'1', '2'})
            for (int delay : {100, 400, 1500, 2000})
                for (int gate : {200, 400, 1000, 3000})
                    QTest::addRow("mode %c delay %d gate %d", mode, delay, gate) << mode << delay << gate;
    }
    void batch_slowDownAndStopAheadOnTime() {
        QFETCH(char, mode);
        QFETCH(int, operatorDelayMs);
        QFETCH(int, gateOpenMs);
        SimEngineRig rig(SimEngineRig::machineConfig(operatorDelayMs, gateOpenMs));
        const int n = 50;
        const int packets = 10;
        rig.startPlan(mode == '1' ? std::vector<SimEngineRig::Batch>{{packets, n}}
                                  : std::vector<SimEngineRig::Batch>{{packets / 2, n}, {packets / 2, n}},
                      "50", "20");
        const int high = cardprotocol::toCardSpeed(50);
        QStringList slowAt;
        QStringList stopAt;
        int slowDowns = 0;
        int stopsAhead = 0;
        rig.card.beforeCommand = [&](const QString& entry) {
            CardMachine& m = rig.machine;
            // The plan's last packet stops the feeder for good: no stop ahead then.
            const int closes = int(m.packets().size()) + (m.sampleReady() ? 1 : 0);
            if (closes >= packets || rig.state.fCountMode == CountMode::Dumping)
                return;
            if (entry.endsWith("SetSpeed(20)") && m.cardSpeed() == high) {
                ++slowDowns;
                if (std::abs(m.count() - 32) > 3) {
                    slowAt << QString::number(m.count());
                    if (qEnvironmentVariableIsSet("ZOLT_TRACE"))
                        for (const QString& e : rig.card.log().mid(rig.card.log().size() - 25))
                            qInfo().noquote() << e;
                }
            } else if (entry.endsWith("SetSpeed(0)") && m.cardSpeed() > 0 && m.sampleReady() &&
                       m.valveState() >= CardMachine::Closing) {
                ++stopsAhead;
                if (std::abs(m.count() - n / 3) > 3)
                    stopAt << QString::number(m.count());
            }
        };
        QVERIFY2(rig.runUntil([&] { return rig.planFinished(); }, 600'000), qPrintable(trace(rig)));
        QCOMPARE(packetsText(rig.machine.packets()), packetsText(std::vector<int>(size_t(packets), n)));
        QCOMPARE(slowAt.join(' '), QString());
        QCOMPARE(stopAt.join(' '), QString());
        // Each packet was slowed down on its way (the first too).
        QVERIFY2(slowDowns >= packets - 1, qPrintable(QString::number(slowDowns)));
        // A slow operator leaves the sample waiting long enough for the stop ahead to act.
        if (operatorDelayMs >= 1500)
            QVERIFY2(stopsAhead >= packets - 2, qPrintable(QString::number(stopsAhead)));
    }

    // Small packets: once the plan's last packet is counted the feeder stays stopped until the dump (a
    // count past the low band behind the shut valve must not send the low speed to it).
    void batch_feederStaysStoppedAfterTheLastPacket_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("speed");
        for (char mode : {'1', '2'})
            for (int n : {6, 8, 10})
                for (int speed : {20, 30}) // capped at 30 for small packets
                    QTest::addRow("mode %c N=%d speed %d", mode, n, speed) << mode << n << speed;
    }
    void batch_feederStaysStoppedAfterTheLastPacket() {
        QFETCH(char, mode);
        QFETCH(int, n);
        QFETCH(int, speed);
        SimEngineRig rig;
        const std::vector<SimEngineRig::Batch> plan = mode == '1' ? std::vector<SimEngineRig::Batch>{{4, n}}
                                                                  : std::vector<SimEngineRig::Batch>{{2, n}, {2, n}};
        rig.startPlan(plan, QString::number(speed), "20");
        QStringList afterLast;
        // A start or a speed-up after the last close (the same speed sent again before the engine has
        // seen the close changes nothing).
        static const QRegularExpression speedRe("SetSpeed\\((\\d+)\\)");
        rig.card.beforeCommand = [&](const QString& entry) {
            const int closes = int(rig.machine.packets().size()) + (rig.machine.sampleReady() ? 1 : 0);
            const auto match = speedRe.match(entry);
            if (closes >= 4 && match.hasMatch() && !entry.endsWith("SetSpeed(200)") &&
                cardprotocol::toCardSpeed(match.captured(1).toInt()) > rig.machine.cardSpeed())
                afterLast << entry;
        };
        const bool finished = rig.runUntil([&] { return rig.planFinished(); }, 120'000);
        if (qEnvironmentVariableIsSet("ZOLT_TRACE"))
            for (const QString& e : rig.card.log().mid(0, 300))
                qInfo().noquote() << e;
        QVERIFY2(finished, qPrintable(trace(rig)));
        QCOMPARE(packetsText(rig.machine.packets()), packetsText(std::vector<int>(4, n)));
        QCOMPARE(afterLast.join(", "), QString());
    }

    // After the plan's last packet the dump empties the feeder: what it counts is the source's remainder.
    void batch_closingDumpRecordsTheRemainder_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("single batch") << 1;
        QTest::newRow("multiple batch") << 2;
    }
    void batch_closingDumpRecordsTheRemainder() {
        QFETCH(int, rows);
        SimEngineRig rig;
        rig.startPlan(std::vector<SimEngineRig::Batch>(size_t(rows), {3, 20}), "50", "20");
        QVERIFY2(rig.runUntil([&] { return rig.planFinished(); }, 300'000), qPrintable(trace(rig)));
        // The hopper held 200 seeds more than the plan.
        QCOMPARE(rig.store.Inventory, QString("200"));
        QCOMPARE(rig.session.cell(rig.session.currentRow(), rowlayout::batch().remainder), QString("200"));
        QCOMPARE(rig.machine.cardSpeed(), 0);
        QCOMPARE(rig.state.fCountMode.load(), rows == 1 ? CountMode::SingleBatch : CountMode::MultipleBatch);
    }

    // A totalize count: the feeder runs at the operator's speed into the open valve and every seed is
    // shown; the engine only reads the count.
    void totalize_showsEverySeedAndOnlyReadsTheCount() {
        SimEngineRig rig;
        rig.startTotalize(137, "50");
        const int speed = rig.machine.cardSpeed();
        const int before = rig.card.commands();
        QVERIFY(rig.runUntil([&] { return rig.state.counterText.get() == "137"; }, 60'000));
        QCOMPARE(rig.machine.hopperSeeds(), qint64(0));
        QCOMPARE(rig.machine.cardSpeed(), speed);
        const QStringList commands = rig.card.log().mid(before);
        QVERIFY(!commands.isEmpty());
        for (const QString& c : commands)
            QVERIFY2(c.contains("GetCount"), qPrintable(c));
        QCOMPARE(rig.view.count("setFeedSpeed"), 0);
    }

    // The port is lost in the middle of a totalize source; the card may keep its count or come back
    // restarted (count 0, feeder stopped). The operator is told once, the row keeps its last known count
    // and, once started again, the source's count goes on from it: every seed is counted once.
    void totalize_lostPortKeepsTheCountAndGoesOn_data() {
        QTest::addColumn<bool>("cardRestarts");
        QTest::newRow("card kept its count") << false;
        QTest::newRow("card restarted") << true;
    }
    void totalize_lostPortKeepsTheCountAndGoesOn() {
        QFETCH(bool, cardRestarts);
        SimEngineRig rig;
        rig.startTotalize(300, "50");
        qint64 goneAt = -1;
        int returnedAt = -1;
        qint64 stoppedAt = -1;
        bool started = false;
        int shownBeforeLoss = -1;
        rig.onTick = [&] {
            CardMachine& m = rig.machine;
            const qint64 now = rig.card.nowMs();
            // Lost right after a poll showed the card's count (a restarted card loses what it counted since).
            if (goneAt < 0 && m.count() >= 100 && rig.state.counterText.get() == QString::number(m.count())) {
                goneAt = now;
                shownBeforeLoss = m.count();
                rig.card.setPortGone(true);
                if (cardRestarts) {
                    m.setCardSpeed(0);
                    m.setCount(0);
                }
            }
            if (goneAt >= 0 && rig.card.linkLost() && now >= goneAt + 3000) {
                rig.card.setPortGone(false);
                returnedAt = rig.card.commands();
            }
            if (stoppedAt < 0 && returnedAt >= 0 && stopSentSince(rig.card.log(), returnedAt))
                stoppedAt = now;
            // The operator reads the notice, then starts.
            if (!started && stoppedAt >= 0 && now >= stoppedAt + 1000 && rig.state.feeder.stopped()) {
                started = true;
                rig.state.feeder.allow();
                m.setCardSpeed(cardprotocol::toCardSpeed(50));
            }
        };
        QVERIFY(rig.runUntil([&] { return started && rig.state.counterText.get() == "300"; }, 120'000));
        QCOMPARE(rig.dialogs->shown(), QStringList({"counter card connection lost"}));
        QCOMPARE(rig.machine.hopperSeeds(), qint64(0));
        // The count shown never went back below what was shown before the loss.
        const QStringList shown = rig.view.args("setCounter");
        const int lossIndex = int(shown.indexOf(QString::number(shownBeforeLoss)));
        QVERIFY(lossIndex >= 0);
        for (const QString& c : shown.mid(lossIndex))
            QVERIFY2(c.toInt() >= shownBeforeLoss, qPrintable(shown.join(' ')));
    }

    // "Dump" during a totalize count: the feeder runs at 200 until the count has stood still for more
    // than 3 whole seconds, then stops. A dump by hand records no remainder, and the count returns to
    // totalize.
    void dumpByHand_endsOnceQuietAndRecordsNoRemainder() {
        SimEngineRig rig;
        rig.startTotalize(90, "0");
        rig.store.Inventory = "untouched";
        rig.state.iCountBatch = 4;
        rig.state.idumpFlag = true;
        rig.engine.Dump("Dumping...");
        QCOMPARE(rig.state.fCountMode.load(), CountMode::Dumping);
        QCOMPARE(rig.state.oldfCountMode.load(), CountMode::Totalize);
        int lastCount = 0;
        qint64 lastSeedAt = 0;
        rig.onTick = [&] {
            if (rig.machine.count() > lastCount) {
                lastCount = rig.machine.count();
                lastSeedAt = rig.card.nowMs();
            }
        };
        QVERIFY(rig.runUntil([&] { return rig.state.fCountMode == CountMode::Totalize; }, 60'000));
        QCOMPARE(rig.machine.hopperSeeds(), qint64(0));
        QCOMPARE(lastCount, 90);
        const qint64 quietMs = rig.card.nowMs() - lastSeedAt;
        QVERIFY2(quietMs > 3000 && quietMs < 6000, qPrintable(QString::number(quietMs)));
        QCOMPARE(rig.machine.cardSpeed(), 0);
        QCOMPARE(rig.view.args("setFeedSpeed"), QStringList({"200", "0"}));
        QCOMPARE(rig.store.Inventory, QString("untouched"));
        QCOMPARE(rig.view.count("setRemainder"), 0);
        QCOMPARE(rig.state.iCountBatch.load(), 0);
        QVERIFY(!rig.state.idumpFlag);
    }

    // An operator stop (Pause, or the end of the count) landing between any two exchanges of the
    // engine's polls: no speed other than 0 reaches the card after it.
    void stop_holdsWhereverItLands_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<bool>("endsCount");
        QTest::addColumn<int>("at");
        for (char mode : {'1', '2'})
            for (bool ends : {false, true})
                for (int at = 1; at <= 160; at += 3)
                    QTest::addRow("mode %c %s at command %d", mode, ends ? "end" : "pause", at) << mode << ends << at;
    }
    void stop_holdsWhereverItLands() {
        QFETCH(char, mode);
        QFETCH(bool, endsCount);
        QFETCH(int, at);
        SimEngineRig rig;
        const std::vector<SimEngineRig::Batch> plan =
            mode == '1' ? std::vector<SimEngineRig::Batch>{{8, 20}} : std::vector<SimEngineRig::Batch>{{4, 20}, {4, 20}};
        rig.startPlan(plan, "50", "20");
        int seen = 0;
        int stopAt = -1;
        rig.card.beforeCommand = [&](const QString& entry) {
            // A speed the engine sends is sent under the gate's lock: a stop on another thread waits for
            // it and lands right after it, which is the next command's turn here.
            if (entry.contains("SetSpeed") || ++seen != at || stopAt >= 0)
                return;
            stopAt = rig.card.commands();
            if (endsCount)
                rig.state.countEnded = true;
            rig.state.feeder.stop([&] { rig.card.SetSpeed("0"); });
        };
        // Well past the stop: the engine goes on polling.
        rig.runUntil([&] { return stopAt >= 0 && rig.card.nowMs() > 20'000; }, 60'000);
        QVERIFY(stopAt >= 0);
        QCOMPARE(restartsFrom(rig.card.log(), stopAt).join(", "), QString());
        QCOMPARE(rig.machine.cardSpeed(), 0);
    }

    // The plan's first start never reaches the card (its request lost in a short silence, not long
    // enough to count as a lost card): the count standing still while the box shows the feeder running
    // is checked against the card, the start goes out again, and the plan comes out exact.
    void startLost_isSentAgainAndThePlanExact() {
        SimEngineRig rig(SimEngineRig::machineConfig(300, 400));
        bool lose = true;
        rig.card.beforeCommand = [&](const QString& entry) {
            rig.card.silent = lose && entry.contains("SetSpeed(");
            lose = lose && !rig.card.silent;
        };
        rig.startPlan({{3, 20}}, "50", "20");
        QCOMPARE(rig.machine.cardSpeed(), 0);
        QVERIFY2(rig.runUntil([&] { return rig.planFinished(); }, 120'000), qPrintable(trace(rig)));
        QCOMPARE(packetsText(rig.machine.packets()).left(8), QString("20 20 20"));
        QVERIFY(!rig.card.log().filter("GetSpeed()").isEmpty());
        QCOMPARE(rig.dialogs->shown(), QStringList());
    }

    // A card restarted during a packet (the port gone, a fresh card back on it) lost the seeds it had
    // counted: the drop of its count is no completed packet. The station says so, the packet gets the
    // overfill warning and its row is closed incomplete; "Start" is offered; nothing claims the packet.
    void cardRestartedDuringAPacket_isALossNotAPacket_data() {
        QTest::addColumn<char>("mode");
        QTest::newRow("single") << '1';
        QTest::newRow("multiple") << '2';
        QTest::newRow("prepared") << '3';
    }
    void cardRestartedDuringAPacket_isALossNotAPacket() {
        QFETCH(char, mode);
        CardMachine::Config config = SimEngineRig::machineConfig(300, 400);
        config.idleEmptyMs = 600'000;
        SimEngineRig rig(config);
        SimOperator op(rig);
        rig.card.beforeCommand = [&](const QString& entry) { op.beforeCommand(entry); };
        qint64 goneAt = -1;
        int promptsBefore = -1;
        rig.onTick = [&] {
            CardMachine& m = rig.machine;
            if (goneAt < 0 && m.packets().size() == 1 && m.valveState() == CardMachine::Open && m.count() >= 12) {
                goneAt = rig.card.nowMs();
                promptsBefore = rig.view.recorded("samready");
                rig.card.setPortGone(true);
                m.setCardSpeed(0); // the card went down with its port
            }
            if (goneAt >= 0 && rig.card.portGone() && rig.card.nowMs() > goneAt + 5000) {
                m.restartCard();
                rig.card.setPortGone(false);
            }
            op.tick();
        };
        rig.startPlan(mode == '1' ? std::vector<SimEngineRig::Batch>{{4, 30}}
                                  : std::vector<SimEngineRig::Batch>{{2, 30}, {2, 30}},
                      "50", "20", mode == '3' ? std::optional(CountMode::PreparedFile) : std::nullopt);
        QVERIFY2(rig.runUntil([&] { return op.ended(); }, 300'000), qPrintable(trace(rig)));
        QVERIFY(goneAt >= 0);
        QVERIFY(op.lost);
        QVERIFY(rig.view.recorded("offerStart") > 0);
        QVERIFY2(rig.dialogs->shown().filter("restarted during packet 2").size() == 1,
                 qPrintable(rig.dialogs->shown().join(" / ")));
        QVERIFY(op.warnedAt >= 0);
        // The card's drop of its count brought no "Sample Ready !" of its own.
        QCOMPARE(rig.view.recorded("samready"), promptsBefore);
        const ResultRows rows = rig.session.rows();
        QVERIFY(std::any_of(rows.begin(), rows.end(), [](const ResultRow& r) { return r.cell(6) == "inComplete"; }));
    }

    // The card misbehaves for a while at a point of the packet cycle. Every packet made is exact or the
    // operator was warned (and the row marked); once the card answers again the feeder never feeds on
    // behind the shut valve. A card lost (the port gone, or no valid reply for a second) is told at once;
    // after its return the feeder stays stopped until the operator starts it, and the count goes on. A
    // close the card made while it did not answer is told, and the packets stay exact after the
    // operator's answer (the last rows: the card silent over the close and the discharge of a slow
    // operator, 30 seeds at 50/16).
    void fault_packetsExactOrWarned_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("forMs");
        QTest::addColumn<QString>("at");
        QTest::addColumn<bool>("slowOperator");
        const QList<std::pair<QString, int>> faults{{"silent", 2000}, {"silent", 4000}, {"silent", 8000},
                                                    {"refuse OpenValve", 3000}, {"refuse arm", 3000},
                                                    {"refuse SetSpeed", 2000}, {"stale 3", 4000},
                                                    {"stale 5", 4000}, {"split", 4000},
                                                    {"bad checksum", 4000}, {"port gone", 3000},
                                                    {"port gone", 8000}};
        for (char mode : {'1', '2', '3'}) {
            for (const auto& [fault, ms] : faults)
                for (const QString& at : {"filling", "close", "waiting", "gate"})
                    QTest::addRow("mode %c %s %d ms at %s", mode, qPrintable(fault), ms, qPrintable(at))
                        << mode << fault << ms << at << false;
            for (int ms : {2000, 5000, 12000})
                QTest::addRow("mode %c silent %d ms over close and discharge, slow operator", mode, ms)
                    << mode << QString("silent") << ms << QString("low speed") << true;
        }
    }
    void fault_packetsExactOrWarned() {
        QFETCH(char, mode);
        QFETCH(QString, fault);
        QFETCH(int, forMs);
        QFETCH(QString, at);
        QFETCH(bool, slowOperator);
        const int n = slowOperator ? 30 : 50;
        CardMachine::Config config = SimEngineRig::machineConfig(slowOperator ? 1500 : 300, 500);
        config.opensOnShutValve = slowOperator;
        // A slower feeder (15 seeds a second at 50, 5 at 16): over a silence of a few seconds the card
        // feeds more than a third of a packet behind the shut valve, and less than a packet.
        if (slowOperator)
            config.seedsPerUnitSecond = 0.12;
        config.idleEmptyMs = 600'000; // the operator empties the chamber only when told to
        SimEngineRig rig(config);
        SimOperator op(rig);
        const std::vector<SimEngineRig::Batch> plan =
            mode == '1' ? std::vector<SimEngineRig::Batch>{{6, n}} : std::vector<SimEngineRig::Batch>{{3, n}, {3, n}};
        rig.startPlan(plan, "50", slowOperator ? "16" : "20",
                      mode == '3' ? std::optional(CountMode::PreparedFile) : std::nullopt);
        qint64 faultFrom = -1;
        int lossAt = -1;
        int feedingBehindShutValve = 0;
        rig.card.beforeCommand = [&](const QString& entry) { op.beforeCommand(entry); };
        rig.onTick = [&] {
            CardMachine& m = rig.machine;
            const qint64 now = rig.card.nowMs();
            if (faultFrom < 0 && m.packets().size() >= 1) {
                const bool hit = (at == "filling" && m.valveState() == CardMachine::Open && m.count() >= n / 2) ||
                                 (at == "close" && m.valveState() == CardMachine::Open && m.count() >= n - 3) ||
                                 (at == "waiting" && m.sampleReady()) || (at == "gate" && m.gateOpen()) ||
                                 (at == "low speed" && m.valveState() == CardMachine::Open && m.count() >= n - 6);
                if (hit) {
                    faultFrom = now;
                    lossAt = rig.card.commands();
                    if (fault == "silent")
                        rig.card.silent = true;
                    else if (fault.startsWith("stale"))
                        rig.card.staleReplies = fault.section(' ', 1).toInt();
                    else if (fault == "split")
                        rig.card.splitReplies = true;
                    else if (fault == "bad checksum")
                        rig.card.badChecksum = true;
                    else if (fault == "port gone")
                        rig.card.setPortGone(true);
                    else if (fault == "refuse OpenValve")
                        rig.card.refused = {MachineCard::OpenValveCmd};
                    else if (fault == "refuse arm")
                        rig.card.refused = {MachineCard::ArmCmd};
                    else
                        rig.card.refused = {MachineCard::SetSpeedCmd};
                }
            }
            if (faultFrom >= 0 && now >= faultFrom + forMs) {
                rig.card.silent = false;
                rig.card.refused.clear();
                rig.card.staleReplies = 0;
                rig.card.splitReplies = false;
                rig.card.badChecksum = false;
                if (rig.card.portGone())
                    rig.card.setPortGone(false);
            }
            op.tick();
            // A card that answers again hears the stop at the engine's next look: one failed exchange
            // (1 s) and the 200 ms between looks at most.
            const bool faultOver = faultFrom >= 0 && now >= faultFrom + forMs + 1500;
            if ((faultFrom < 0 || faultOver) && m.cardSpeed() > 0 && m.valveState() >= CardMachine::Closing &&
                m.seedsAboveValve() > n) {
                if (feedingBehindShutValve++ == 0 && qEnvironmentVariableIsSet("ZOLT_TRACE"))
                    qInfo() << "feeding behind the shut valve at" << now << "with" << m.seedsAboveValve();
            }
        };
        // Warned, the operator gives up on the batch: it ends with the dump.
        const bool finished = rig.runUntil([&] { return op.ended(); }, 300'000);
        const std::vector<int> packets = rig.machine.packets();
        if ((!finished || feedingBehindShutValve > 0) && qEnvironmentVariableIsSet("ZOLT_TRACE")) {
            for (const QString& e : rig.card.log().mid(0, 600))
                qInfo().noquote() << e;
            for (const QString& e : rig.view.log().mid(0, 300))
                qInfo().noquote() << e;
        }
        const QString context = "packets " + packetsText(packets) + (op.warnedAt >= 0 ? "; warned" : "; not warned") +
                                (op.dumped ? "; dumped" : "; not dumped") + "; notices: " +
                                rig.dialogs->shown().join(", ") + "; warnings: " + rig.view.args("messgF").join(", ") +
                                trace(rig);
        if (qEnvironmentVariableIsSet("ZOLT_FAULT_TABLE"))
            qInfo().noquote() << "TABLE" << QTest::currentDataTag() << "| packets" << packetsText(packets)
                              << "| warned" << (op.warnedAt >= 0) << "| notices" << rig.dialogs->shown().join("/")
                              << "| finished" << finished;
        QVERIFY2(faultFrom >= 0, "the fault never came");
        QVERIFY2(finished, qPrintable(context));
        QVERIFY2(feedingBehindShutValve == 0, qPrintable(context));
        if (fault == "port gone" || (fault == "silent" && forMs >= 2000)) {
            QVERIFY2(op.lost, qPrintable(context));
            // Nothing the engine sent after the loss restarted the feeder before the operator did.
            QVERIFY(op.starts > 0);
        }
        if (fault == "port gone")
            QCOMPARE(rig.dialogs->shown().count("counter card connection lost"), 1);
        // An empty packet is the operator opening the gate again over an empty chamber; what the closing
        // dump leaves in the chamber goes out after the plan's six.
        std::vector<int> made;
        for (int p : packets)
            if (p > 0 && made.size() < 6)
                made.push_back(p);
        const bool allExact = std::all_of(made.begin(), made.end(), [&](int p) { return p == n; });
        if (!allExact) {
            QVERIFY2(op.warnedAt >= 0, qPrintable("an inexact packet with no warning: " + context));
            const ResultRows rows = rig.session.rows();
            QVERIFY2(std::any_of(rows.begin(), rows.end(), [](const ResultRow& r) { return r.cell(6) == "inComplete"; }),
                     qPrintable(context));
        }
        // Told of the packet completed unseen; exact unless the card fed a whole packet behind the shut
        // valve while it did not answer.
        if (slowOperator)
            QVERIFY2((op.closedUnseen || forMs < 5000) && (allExact || forMs > 5000), qPrintable(context));
        (void)lossAt;
    }
};

QTEST_MAIN(EngineSimTest)
#include "tst_enginesim.moc"
