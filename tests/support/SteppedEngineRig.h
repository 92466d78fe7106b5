#pragma once

#include "EngineRig.h"

#include "sim/MachineCard.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

class QEventLoop;

// A counting engine on its own counting thread over an in-memory machine, in step with the test: the
// engine runs only while the test waits for something (waitFor and the helpers built on it), and
// stands still between two exchanges otherwise. Machine time moves only with the card's exchanges,
// the engine's pauses and the windows it holds up, so the test moves the count, the gate or the plan
// at a point it chose, as the card or the operator would, and every run takes the same course.
//
// The test thread is the interface thread: it runs the engine's hand-overs while it waits.
// By default the feeder feeds nothing and no simulated operator works the gate: the test does.
struct SteppedEngineRig {
    static CardMachine::Config handDriven();

    explicit SteppedEngineRig(CardMachine::Config config = handDriven());
    ~SteppedEngineRig();
    SteppedEngineRig(const SteppedEngineRig&) = delete;
    SteppedEngineRig& operator=(const SteppedEngineRig&) = delete;

    // Sets up one plan row as current (row 1 unless given), armed, with the valve open. packets and
    // seeds are cell texts. As EngineRig::planRow.
    void planRow(const QString& packets, const QString& seeds, const QString& source = "S1");
    // Starts the counting thread in mode (with countEnded false) and lets it run up to its first exchange.
    void start(CountMode mode);
    // Ends the counting thread; true when it ended within limitMs of machine time.
    [[nodiscard]] bool stop(qint64 limitMs = 5000);
    // Lets the engine run until pred holds between two of its steps; false when limitMs of machine
    // time passed first, or the counting thread ended without it.
    [[nodiscard]] bool waitFor(const std::function<bool()>& pred, qint64 limitMs = 30000);
    // Sets the card's count and waits until the engine has shown it.
    [[nodiscard]] bool showCount(int count);
    // Opens or closes the discharge gate and waits until a poll that read the gate after the change has
    // ended (the next poll is about to read it again).
    [[nodiscard]] bool gate(bool open);
    // Waits until the engine is about to read the count `reads` more times: two reads mean that the
    // poll judging the count last shown has ended.
    [[nodiscard]] bool polls(int reads = 2);
    // Waits until the counting loop has paused `passes` more times.
    [[nodiscard]] bool loopPasses(int passes = 2);
    // Commands of that name sent so far ("CloseValveAtCountAndZeroCounter", "GetCount", ...).
    int sent(const QString& name) const;
    // The counting thread runs (started, not ended).
    bool running() const;

    CardMachine machine;
    MachineCard card;
    SettingsStore store;
    CountState state;
    RecordingView view;
    CountSession session{state};
    ScriptedEngineDialogs* dialogs = nullptr; // owned by the engine
    CountingEngine engine;
    int pauses = 0; // the engine's own pauses

    ResultRow row(int number) const { return sessionRow(session, number); }
    int currentRow() const { return session.currentRowNumber(); }

private:
    // Engine side: a point between two exchanges; hands the turn to the test when what it waits for
    // holds or its machine time is up.
    void step();
    void handBack(bool ended);
    // Test side: gives the engine the turn and serves its hand-overs until it hands back.
    void runEngine();

    std::thread m_thread;
    mutable std::mutex m_turnMutex;
    std::condition_variable m_turnChanged;
    bool m_engineTurn = false; // guarded by m_turnMutex
    bool m_started = false;    // test thread only
    bool m_ended = false;      // guarded by m_turnMutex
    std::function<bool()> m_until; // read on the test thread only (through a hand-over)
    qint64 m_deadline = 0;
    QEventLoop* m_loop = nullptr; // test thread only
    QObject m_wakes; // the hand-backs posted to the test thread; those left are dropped with the rig
    std::map<QString, int> m_sent; // by the thread that holds the turn
};
