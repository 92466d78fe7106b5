#pragma once

#include "EngineRig.h"

#include "sim/MachineCard.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// A counting engine on an in-memory machine whose time moves only with the card's exchanges and the
// engine's own pauses. The engine runs on the test thread: a whole count takes milliseconds and runs
// the same way every time.
struct SimEngineRig {
    struct Batch {
        int packets = 0;
        int seeds = 0;
    };

    // A feeder at 0.4 seeds a second per card unit (speed 50 feeds 50 seeds a second) and a simulated
    // operator. The plan fills the hopper with a little more than it needs, so the closing dump ends.
    static CardMachine::Config machineConfig(int operatorDelayMs = 100, int gateOpenMs = 400);

    explicit SimEngineRig(CardMachine::Config config = machineConfig());

    // A plan of batches, armed and started as a set-up does, in mode '1' (one batch) or '2', or in
    // `mode` when given ('3', a prepared file without codes).
    void startPlan(const std::vector<Batch>& batches, const QString& high, const QString& low,
                   std::optional<CountMode> mode = std::nullopt);
    // A totalize count of a source of that many seeds, the feeder started at speed as "Start" does.
    void startTotalize(qint64 seeds, const QString& speed);
    // Runs the engine until done() holds or limitMs of machine time have passed; false on the limit.
    bool runUntil(const std::function<bool()>& done, qint64 limitMs);
    // As runUntil, with another body of the counting thread (the remote engine's).
    bool runWith(const std::function<bool()>& done, qint64 limitMs, const std::function<void()>& routine);
    // The plan's last packet was made and the dump that follows it has ended.
    bool planFinished() const;

    // Runs each time the machine's time has moved on (a test switches faults here).
    std::function<void()> onTick;

    CardMachine machine;
    MachineCard card;
    SettingsStore store;
    CountState state;
    RecordingView view;
    CountSession session{state};
    ScriptedEngineDialogs* dialogs = nullptr; // owned by the engine
    CountingEngine engine;

private:
    std::function<bool()> m_done;
    qint64 m_deadline = 0;
    int m_planPackets = 0;
};
