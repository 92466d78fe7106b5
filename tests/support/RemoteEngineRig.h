#pragma once

#include "SimEngineRig.h"

#include "core/RemoteHost.h"

#include <QStringList>
#include <vector>

// The host side of the remote engine in memory: the test sets the pending command and the plan; every
// frame sent, the waiting dialog and the remote mode's screen changes are recorded with the machine's
// time.
class FakeRemoteHost : public RemoteHost {
public:
    explicit FakeRemoteHost(SimEngineRig& rig) : m_rig(rig) {}

    // A plan as the host's parameter frame gives it; {{0, 0}} is a totalize.
    void setPlan(const QString& speed, const std::vector<SimEngineRig::Batch>& batches);
    void command(remoteprotocol::HostCommand command);

    // Frames as "Data <count> <packet>" or the event's name.
    QStringList frames;
    std::vector<qint64> frameTimes;
    QStringList framesFrom(int from) const { return frames.mid(from); }
    int count(const QString& frame) const { return int(frames.count(frame)); }
    // Index of the first frame equal to frame at or after from; -1 when none.
    int indexOf(const QString& frame, int from = 0) const { return int(frames.indexOf(frame, from)); }

    QString waiting;        // text of the waiting dialog on the screen, empty when none is
    QStringList waitingLog; // every waiting dialog shown
    bool left = false;      // the operator cancelled or pressed "Exit"
    int swaps = 0;          // the screen swapped between totalize and batch
    bool backAtStart = false;

    // The operator presses "Exit" on the counting screen: it lands before the engine's next exchange
    // (a speed the engine sends holds the feeder's gate, so a stop lands after it).
    void pressExit() { exitPending = true; }
    bool exitPending = false;
    int exitAt = -1; // the card's command count when "Exit" landed

    Command pendingCommand() override { return m_command; }
    void clearCommand(quint64 serial) override;
    remoteprotocol::RemoteFields fields() override { return m_fields; }
    void send(const QString& str1, const QString& str2, int val) override;
    void showWaiting(const QString& text) override;
    void closeWaiting() override { waiting.clear(); }
    bool operatorLeft() override { return left; }
    void confirmConnected() override {}
    void newPlanRows(const remoteprotocol::RemoteFields& plan) override;
    void backToMain(bool swapLayout) override;

private:
    SimEngineRig& m_rig;
    remoteprotocol::RemoteFields m_fields;
    Command m_command;
};

// The remote engine on the in-memory machine, driven by the fake host.
struct RemoteEngineRig : SimEngineRig {
    explicit RemoteEngineRig(CardMachine::Config config = machineConfig());

    // The host sends a plan and "Start"; the hopper holds the plan and extra seeds more.
    void hostStarts(const QString& speed, const std::vector<SimEngineRig::Batch>& batches, qint64 extra = 200);
    // Runs remoteRoutine until done() holds or limitMs of machine time have passed; false on the limit.
    bool runRemoteUntil(const std::function<bool()>& done, qint64 limitMs);

    FakeRemoteHost host{*this};
};
