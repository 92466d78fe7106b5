#pragma once

#include "CardFixture.h"
#include "RecordingView.h"
#include "TestSupport.h"

#include "core/CountSession.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "core/EngineDialogs.h"
#include "platform/Worker.h"
#include "store/SettingsStore.h"

#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// The engine's own windows, answered from a script and recorded.
class ScriptedEngineDialogs : public EngineDialogs {
public:
    struct Answer {
        bool confirm = true;
        QString feedSpeed;
        QString noPerPacket;
    };
    bool adjustParameters(QString& feedSpeed, QString& noPerPacket, const KeepWaiting& keepWaiting) override;
    void notice(const QString& text, const KeepWaiting& keepWaiting) override;

    QStringList shown() const;
    // Answers to "Adjust parameters", taken in order; cancel when none is left.
    void pushAnswer(const Answer& a);
    // While set, every window stays up until release() or until keepWaiting() turns false (the
    // operator is away). Whoever changes what keepWaiting() looks at (the end of the count) calls wake().
    std::atomic<bool> holdOpen{false};
    std::atomic<bool> open{false};
    void release();
    void wake();
    // Set by a rig on simulated time: a held window calls it over and over (the machine's time moves
    // on there). Unset, a held window waits on a condition for release() or wake().
    std::function<void()> heldStep;
    // The operator's answer to a notice, before it is dismissed (on the engine's thread).
    std::function<void(const QString& text)> onNotice;

private:
    void hold(const KeepWaiting& keepWaiting);
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_shown;
    std::deque<Answer> m_answers;
};

// As a set-up makes a plan row current: the session's row switch, the store's NoperPacket and the
// engine's speed cap. Arming stays with the caller.
void makeRowCurrent(CountSession& session, SettingsStore& store, CountingEngine& engine, int number);

// Adds a planned batch row numbered after the last: source, packet ID, packets, seeds per packet, then
// empty cells, BlueViolet. Returns its number.
int addPlanRow(CountSession& session, const QString& source, const QString& packetId, const QString& packets,
               const QString& seeds);

// Adds a plan row as a set-up does: the first becomes current with its packets armed on the card and
// the valve opened; a later one only joins the plan.
void planEngineRow(CountSession& session, CountState& state, SettingsStore& store, CountingEngine& engine, CardLink& card,
                   const QString& packets, const QString& seeds, const QString& source);

// A copy of the numbered row (an empty row when there is none).
ResultRow sessionRow(const CountSession& session, int number);

// A counting engine on a simulated card, with a recording view, in a temporary station.
// The feeder of the default machine feeds nothing: the test moves the count itself.
struct EngineRig {
    static CardMachine::Config handDriven();

    explicit EngineRig(CardMachine::Config config = handDriven());
    ~EngineRig();

    bool ok() const { return fixture.ok() && card != nullptr; }

    // Sets up one plan row as current (row 1 unless given), armed, with the valve open.
    // packets and seeds are cell texts.
    void planRow(const QString& packets, const QString& seeds, const QString& source = "S1");
    // Starts the counting thread in mode (with countEnded false).
    void start(CountMode mode);
    // Ends it; true when it ended within timeoutMs.
    bool stop(int timeoutMs = 5000);
    // Serves events until pred holds; false on timeout.
    bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
    // Sets the card's count and waits until the engine has shown it.
    bool showCount(int count, int timeoutMs = 5000);
    // Opens or closes the discharge gate and waits until a poll that read the gate after the change has
    // ended (the next poll has read it again); false when the engine stopped reading it.
    [[nodiscard]] bool gate(bool open);
    // Waits until the engine has read the count `reads` more times: a batch poll or a dump pass reads
    // it once, so two reads mean that the poll judging the count last shown has ended.
    [[nodiscard]] bool polls(int reads = 2);
    // Waits until the counting loop has passed `passes` more times between its modes (it does so while
    // a count is done as well as while it runs).
    [[nodiscard]] bool loopPasses(int passes = 2);

    TempStation station;
    CardFixture fixture;
    std::unique_ptr<CounterCard> card;
    SettingsStore store;
    CountState state;
    RecordingView view;
    CountSession session{state};
    ScriptedEngineDialogs* dialogs = nullptr; // owned by the engine
    CountingEngine engine;
    Worker thread;
    std::atomic<int> pauses{0}; // the engine's own pauses, one per pass of its loop at least

    ResultRow row(int number) const { return sessionRow(session, number); }
    // The current row's number, 0 when there is none.
    int currentRow() const { return session.currentRowNumber(); }
};
