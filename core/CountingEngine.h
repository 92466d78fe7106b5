#pragma once

#include "core/CountMode.h"
#include "core/EngineDialogs.h"
#include "core/FeedRate.h"

#include <QChar>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class CardLink;
class CountSession;
class HostFrames;
class RemoteHost;
class SettingsStore;
struct CountState;
class ViewUpdate;
class CountPrompts;
struct CycleState;

// The counting engine: the polling loop of the counting thread ("Send Thread"). It reads the running
// count, drives feeder and valve, puts up the sample-ready prompt, watches the envelope sensor, advances
// packet, row and source, and ends each batch with a dump that measures the remainder.
//
// It works only through the card, the settings store (touched on the interface thread through
// ui::invoke), the shared CountState, the rows of the CountSession, the ViewUpdate interface and its prompts (CountPrompts).
class CountingEngine {
public:
    CountingEngine(CardLink& card, SettingsStore& store, CountState& state, ViewUpdate& view, CountPrompts& prompts,
                   CountSession& session);
    ~CountingEngine();
    CountingEngine(const CountingEngine&) = delete;
    CountingEngine& operator=(const CountingEngine&) = delete;

    // Entry of the counting thread. Runs until _sendContinue is false (or the window is closing).
    void sendRoutine();
    // Entry of the remote counting thread ("Read Com2 Data"): the host's counts on the same packet
    // cycle, with its commands and the frames to it. Needs setRemoteHost. Runs until _sendContinue is
    // false.
    void remoteRoutine();
    // The remote mode's side; it outlives remoteRoutine.
    void setRemoteHost(RemoteHost* host);
    // Frames to the host so far: count frames sent and counts that coalesced into a later frame.
    int hostDataFrames() const;
    int hostFramesCoalesced() const;

    // Starts a dump; text goes to the sample-state indicator. Any thread. Ignored while dumping.
    void Dump(const QString& text);
    // Caps the high feed speed for small packets (N <= 25) by the sensitivity. Any thread.
    void adjustSpeed();
    // Abandons the rest of the current source after "Done" without a substitute. Interface thread.
    void noSubstitute();

    // The engine's own modal windows; tests install scripted ones. Set before sendRoutine runs.
    void setDialogs(std::unique_ptr<EngineDialogs> dialogs);
    // Empties the remote link's pending command (Dump in the remote modes).
    void setRemoteCommandClear(std::function<void()> clear);
    // Monotonic clock in whole seconds for the dump's quiet timer (tests replace it).
    void setSecondsClock(std::function<qint64()> clock);
    // The engine's pauses (tests step a simulated machine instead of sleeping).
    void setSleep(std::function<void(int ms)> sleep);
    // Monotonic clock in milliseconds: the feed rate measured between count reads, and the pace of the
    // frames to the host (tests step it).
    void setMillisecondClock(std::function<qint64()> clock);

    // True while sendRoutine runs.
    bool running() const { return m_running.load(); }

private:
    void beginRun();
    struct Poll;
    struct Snapshot;

    bool keepGoing() const;
    // The longest gap to the next chance to send a command that the feed rate is trusted over.
    qint64 maxChanceMs() const;
    bool readCount(Poll& p);
    bool chamberEmpty() const;
    bool valveOpen() const;
    bool valveClosed() const;
    bool feedBoxStopped() const;
    int packetDisplay() const;
    int batchDisplay() const;
    // The identification mode, read from the settings store now.
    std::optional<IdMode> idMode();
    // What the engine knows at this point of the poll, for the decisions.
    CycleState cycle(const Poll& p) const;
    bool snapshot(Snapshot& snap);
    bool withStore(const std::function<void(SettingsStore&)>& fn);
    void pause(int ms);
    qint64 nowMs() const;
    // Seeds expected past the sensor from the last count read until the engine's next chance to send a
    // command, nextChanceMs from now.
    int seedsAhead(qint64 nextChanceMs) const;
    // A stop or slow-down due before the next chance goes out as the count is expected to pass its
    // threshold: the poll waits until then (the feeder runs on meanwhile), never past that chance.
    void untilPast(int threshold, qint64 nextChanceMs);
    // Seeds expected past the sensor from the last count read until msFromNow from now.
    int seedsBy(qint64 msFromNow) const;
    void noteFeedRate(qint64 readAtMs, int count);
    void noteSpeedSent(int speed, qint64 sentAtMs);
    // The low speed, sent when the count expected by the next chance to send it passes the band.
    void slowDownOnTime(Poll& p, qint64 nextChanceMs);
    // Shows a feed speed and sends it; a non-zero speed only while no operator stop holds.
    bool feed(const QString& speed);
    // Sends a non-zero speed without showing it, unless a stop holds or seeds wait behind the shut valve
    // past the stop-ahead limit; sent again when the card does not confirm it.
    bool resumeFeeder(const QString& speed);
    // The cycle as the last count read left it, for a start of the feeder outside a poll.
    CycleState feederState() const;
    // Stops the feeder for the engine's own reasons, keeping the speed shown to resume at later.
    // False when the card did not take the stop.
    bool rest();
    // Arms the card to close at n and restart its count, unless the count has ended. False when the
    // card did not take it.
    bool arm(int n);
    // Makes the numbered row current and loads its plan (a row switch), then caps the speed for it.
    // Arming stays with the caller.
    void getNextItem(int rowNumber);
    // Opens the main valve, trying again when the card misses the request. False when it never took it.
    bool openValve();
    bool openValveForNextSample();
    bool armForNextSample(int n);
    // After failed exchanges: reads the valve; true when it found a close the engine had missed (then
    // taken with the operator, so the rest of the poll is stale).
    bool resynchronise(Poll& p);
    void closedUnseen(Poll& p);
    void probeLostCard();
    // Sends the feeder's stop, outside the feeder gate's own (its caller holds the gate).
    void stopOnCard();
    void overfillGuard(Poll& p);
    void watchFeeder();
    void stopAgain();
    // True while the card's port is gone: the operator is told once, the feeder's stop holds, and the
    // poll waits. Once the port is back the count goes on from what the card says (linkBack).
    bool linkDown();
    void linkBack();

    // Modes.
    void pollTotalize();
    void runBatch(CountMode mode);
    // One poll of a single or multiple batch; true when the batch has ended.
    bool pollBatch(Poll& p);
    bool pollPrepared(Poll& p);
    void pollDump();
    void finishDump(int count);

    // Steps of the packet cycle shared by the batch modes (see CountingEngine_steps.cpp); where the
    // kinds differ, a step hands over to the kind's own small step.
    void countChanged(Poll& p);
    void packetComplete(Poll& p);
    void packetCompleteSingle(Poll& p);
    void packetCompleteMultiple(Poll& p);
    void packetCompletePrepared(Poll& p);
    void stopAheadWithinPoll(Poll& p);
    // After a close: the feeder runs on behind the shut valve at speed, unless the seeds it would feed
    // before the stop ahead can go out would pass it.
    void feedBehindValve(Poll& p, const QString& speed);
    // Seeds expected at speed from now until the engine's next chance to send a command (the speed's own
    // exchange included); 0 while nothing was learnt.
    int seedsByNextChanceAt(const QString& speed) const;
    void countRising(Poll& p);
    void sendLowSpeed(Poll& p);
    void discharge(Poll& p);
    void resumeAfterDischarge(Poll& p);
    void catchUpWithCard(Poll& p);
    void packetCodeRecord(Poll& p);
    bool reopen(Poll& p);
    bool reopenSingle(Poll& p);
    bool reopenMultiple(Poll& p);
    bool reopenPrepared(Poll& p);
    void resumePrepared(Poll& p);
    void feedAfterArm(Poll& p);
    void readCountAgain(Poll& p);
    void takeSampleBehindValve(Poll& p);
    void overfillWarning();
    void openValveChamberEmpty(Poll& p);
    bool forgetDischargedSample(const Poll& p);
    bool overfillRecovery(Poll& p);
    // The last sample went out with the valve shut; true when the batch has ended.
    bool lastSampleOut(Poll& p);
    void batchFinish(Poll& p);
    void batchFinishPrepared(Poll& p);
    bool currentRowUsable();
    void armNextRow();
    void closePrompts();

    // The remote counts (see CountingEngine_remote.cpp).
    bool remote(const Poll& p) const;
    void toHost(const QString& event);
    void countToHost(int count, int packet);
    void remoteIdle();
    void remoteStart();
    void pollRemoteTotalize();
    // The host's commands during a remote batch; true when the count has ended.
    bool remoteBatchCommands(Poll& p);
    void remoteReset(int count);
    void remoteDisconnect();
    void remoteOperatorLeft();
    void finishRemoteDump();
    void remoteOverfillRecovery(Poll& p);
    void remoteBatchFinish(Poll& p, bool valveWasOpen);
    // The card's port is gone during a remote count: the count is held until the host's "Start".
    void remoteHoldForLostCard();
    // The operator left or the host sent "Disconnect": a notice waited for must not keep them waiting.
    bool remoteLeaving();

    CardLink& m_card;
    SettingsStore& m_store;
    CountState& m_s;
    ViewUpdate& m_view;
    CountPrompts& m_prompts;
    CountSession& m_session;
    std::unique_ptr<EngineDialogs> m_dialogs;
    std::function<void()> m_clearRemoteCommand;
    std::function<qint64()> m_secondsClock;
    std::function<void(int)> m_sleep;
    std::function<qint64()> m_msClock;
    RemoteHost* m_host = nullptr;
    std::unique_ptr<HostFrames> m_frames;
    std::atomic<bool> m_remoteRun{false}; // remoteRoutine runs: the dump cycle ends the remote way

    std::atomic<bool> m_running{false};
    std::atomic<std::thread::id> m_engineThread{}; // the thread running the routine
    std::atomic<bool> m_stopped{false}; // a hand-over was dropped: the window is closing

    // Engine-local state of one run of sendRoutine (counting thread only).
    QString m_resumeSpeed = "0";
    bool m_slowLatch = false;
    bool m_lastPacket = false;
    std::atomic<bool> m_quietOn{false};
    qint64 m_quietStart = 0;
    int m_sampleRowPos = -1;     // plan position of the row whose sample waits in the chamber
    bool m_codeRecorded = false; // the packet code of this opening of the gate has been recorded
    // The feed rate the count reads show, for judging the bands on time.
    FeedRate m_rate;
    // Also reached from the interface thread through Dump(), hence atomics.
    std::atomic<bool> m_doubt{false};    // an exchange failed: the card's state is read again first
    std::atomic<bool> m_needsArm{false}; // the card refused the arm: nothing feeds until it takes it
    std::atomic<bool> m_stopPending{false}; // the box shows "0" but the card did not confirm the stop
    bool m_linkDown = false; // the port's loss was taken (counting thread only)
    bool m_linkHeld = false; // a remote count held by a lost port waits for the host's "Start"
    int m_linkReturns = 0;   // the port's returns already taken
    qint64 m_lastProbeMs = 0; // the last stop sent to a card that does not answer
    qint64 m_countMovedAtMs = 0; // when a count read last differed from the one before
    qint64 m_readMs = 50;        // how long the last count read took
    qint64 m_lastCountReadAtMs = 0;

    static constexpr int kCommandTries = 3;
    // Opening the valve: its exchange and the digital output's.
    static constexpr int kOpenValveMs = 100;
    static constexpr int kLinkWaitMs = 200; // between two looks at a lost port
    static constexpr qint64 kStillFeederMs = 1500; // a running feeder's count stands still this long
    static constexpr qint64 kMaxChanceMs = 200; // a longer gap between chances is no guide...
    static constexpr qint64 kMaxSlowChanceMs = 1000; // ...unless the exchanges themselves are slow
    static constexpr qint64 kLongReadGapMs = 600;    // a close may hide between two count reads this far apart
    static constexpr qint64 kExchangeMs = 50;   // one exchange with the card, its pause included
    // Seeds of doubt in a count guessed over a few exchanges: within them of the band, it is read again.
    static constexpr int kBandMargin = 6;
};
