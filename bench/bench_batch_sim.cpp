// Batch throughput of the counting engine on the in-memory machine, in simulated time: packets per
// minute against the physical ideal (the feeder at the high speed up to the first count past the
// slow-down threshold and at the low speed for the rest, never waiting, then the last discharge), the packets that came out exact, and the count
// at which each slow-down and each stop-ahead was sent. The exchanges take their real 50 ms each, so
// the figure is what the engine's own logic costs; it does not depend on the machine running it.
//
// Usage: bench_batch_sim [packets] (default 20). Runs single and multiple batch with the operator at
// 100 ms + 400 ms, then with a slow one (1500 ms + 400 ms) whose samples wait, so the stop ahead acts.
#include "core/CountSession.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "core/CountingRules.h"
#include "core/ViewUpdate.h"
#include "bench/SimBenchView.h"
#include "sim/MachineCard.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

namespace {
constexpr int kSeeds = 50;
constexpr int kHigh = 50;
constexpr int kLow = 20;


void run(char mode, int packets, int operatorDelayMs, int gateOpenMs) {
    CardMachine::Config c;
    c.simulatedOperator = true;
    c.operatorDelayMs = operatorDelayMs;
    c.gateOpenMs = gateOpenMs;
    c.hopperSeeds = qint64(packets) * kSeeds + 200;
    CardMachine machine(c);
    MachineCard card(machine);
    SettingsStore store;
    store.idMode = IdMode::NoCodes;
    store.setSensi("6");
    store.setfeedSpeed_h(QString::number(kHigh));
    store.setfeedSpeed_l(QString::number(kLow));
    store.PacketNo = QString::number(packets);
    CountState state;
    // Multiple batch: the plan in rows of five packets.
    const int rows = mode == '1' ? 1 : (packets + 4) / 5;
    const int perRow = mode == '1' ? packets : 5;
    SimBenchView view(state);
    CountSession session(state);
    for (int r = 1; r <= rows; ++r)
        session.addRow(r, {"S1", "P" + QString::number(r), QString::number(perRow), QString::number(kSeeds), "", "", "",
                           ""});
    session.setEntryRow(session.findRow(1));
    CountingEngine engine(card, store, state, view, view, session);

    std::vector<int> slowAt;
    std::vector<int> stopAt;
    bool done = false;
    card.beforeCommand = [&](const QString& entry) {
        if (entry.endsWith("SetSpeed(" + QString::number(kLow) + ")"))
            slowAt.push_back(machine.count());
        else if (entry.endsWith("SetSpeed(0)") && machine.valveState() >= CardMachine::Closing)
            stopAt.push_back(machine.count());
    };
    qint64 lastPacketAt = -1;
    int mostBehindValve = 0;
    card.afterAdvance = [&] {
        mostBehindValve = std::max(mostBehindValve, machine.seedsAboveValve());
        // The last packet is made once its discharge is over.
        if (lastPacketAt < 0 && int(machine.packets().size()) >= packets && !machine.gateOpen())
            lastPacketAt = card.nowMs();
        if (lastPacketAt >= 0 || card.nowMs() > 600'000)
            state._sendContinue = false;
    };
    engine.setSleep([&](int ms) { card.advance(ms); });
    engine.setSecondsClock([&] { return card.nowMs() / 1000; });
    engine.setMillisecondClock([&] { return card.nowMs(); });

    numberPlan(state, rows);
    session.switchTo(1);
    card.OpenValve();
    card.CloseValveAtCountAndZeroCounter(kSeeds);
    state.fCountMode = countModeFromChar(mode).value();
    state.countEnded = false;
    state.feedSpeedText.set(QString::number(kHigh));
    const qint64 startMs = card.nowMs();
    card.SetSpeed(QString::number(kHigh));

    QElapsedTimer wall;
    wall.start();
    engine.sendRoutine();
    const double wallMs = wall.nsecsElapsed() / 1e6;
    (void)done;

    if (qEnvironmentVariableIsSet("ZOLT_TRACE"))
        for (const QString& e : card.log().mid(0, qEnvironmentVariableIntValue("ZOLT_TRACE") > 1 ? 100000 : 400))
            std::printf("%s\n", qPrintable(e));
    const std::vector<int> made = machine.packets();
    int exact = 0;
    for (int p : made)
        exact += p == kSeeds;
    const double seconds = (lastPacketAt - startMs) / 1000.0;
    const int threshold = countrules::slowDownThreshold(
        mode == '1' ? CountMode::SingleBatch : CountMode::MultipleBatch, kSeeds);
    const double perPacket = double(threshold + 1) / kHigh + double(kSeeds - threshold - 1) / kLow;
    const double idealSeconds = packets * perPacket + (operatorDelayMs + gateOpenMs) / 1000.0;
    const double rate = made.size() / (seconds / 60.0);
    const double idealRate = packets / (idealSeconds / 60.0);
    std::printf("count mode '%c': %d packets of %d seeds, speeds %d/%d, operator %d ms + gate %d ms\n", mode,
                packets, kSeeds, kHigh, kLow, operatorDelayMs, gateOpenMs);
    std::printf("  packets made / exact      %zu / %d\n", made.size(), exact);
    std::printf("  simulated time            %.2f s (ideal %.2f s)\n", seconds, idealSeconds);
    std::printf("  packets per minute        %.1f (ideal %.1f): %.2f of the ideal\n", rate, idealRate,
                rate / idealRate);
    std::printf("  slow-down threshold %d; low speed sent at counts:", threshold);
    for (int v : slowAt)
        std::printf(" %d", v);
    std::printf("\n  stop-ahead threshold %d; stops sent behind the shut valve at counts:", kSeeds / 3);
    for (int v : stopAt)
        std::printf(" %d", v);
    std::printf("\n  most seeds behind the shut valve %d\n", mostBehindValve);
    std::printf("  wall time of the run       %.1f ms\n", wallMs);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int packets = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    run('1', packets, 100, 400);
    run('2', packets, 100, 400);
    // A slow operator: the samples wait, and the stop ahead holds the feeder.
    std::printf("\nslow operator (the ideal does not wait for the operator):\n");
    run('1', packets, 1500, 400);
    run('2', packets, 1500, 400);
    return 0;
}
