// Whole batches on an in-memory machine in simulated time: packets exact over operator timings and
// feed speeds, and operator stops that hold wherever they land in a poll.
#include "SimEngineRig.h"

#include <QRegularExpression>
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
        for (char mode : {'1', '2'})
            for (int speed : {20, 50, 100, 200})
                for (const auto& [delay, gate] : {std::pair{100, 200}, {100, 3000}, {700, 1000}, {2000, 200},
                                                   {2000, 3000}})
                    QTest::addRow("mode %c speed %d delay %d gate %d", mode, speed, delay, gate)
                        << mode << speed << delay << gate;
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
        rig.startPlan(plan, QString::number(speed), QString::number(std::min(speed, 20)));
        const bool finished = rig.runUntil([&] { return rig.planFinished(); }, 600'000);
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
                rig.state.iDone = true;
            rig.state.feeder.stop([&] { rig.card.SetSpeed("0"); });
        };
        // Well past the stop: the engine goes on polling.
        rig.runUntil([&] { return stopAt >= 0 && rig.card.nowMs() > 20'000; }, 60'000);
        QVERIFY(stopAt >= 0);
        QCOMPARE(restartsFrom(rig.card.log(), stopAt).join(", "), QString());
        QCOMPARE(rig.machine.cardSpeed(), 0);
    }
};

QTEST_MAIN(EngineSimTest)
#include "tst_enginesim.moc"
