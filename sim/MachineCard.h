#pragma once

#include "devices/CardLink.h"
#include "sim/CardMachine.h"

#include <QStringList>
#include <functional>
#include <set>

// The counter card as an in-memory machine on a clock the caller steps: every command acts on the
// CardMachine at once and moves its time on by one exchange (the request, the card's 50 ms pause and
// the reply), so a whole batch runs in milliseconds and the same way every time. Nothing waits on the
// wall clock. One thread at a time.
class MachineCard : public CardLink {
public:
    // Commands as the log names them.
    enum Command { SetSpeedCmd, GetSpeedCmd, GetCountCmd, SetCountCmd, CloseValveCmd, ArmCmd, OpenValveCmd,
                   GetValveStateCmd, GetEnvelopeCmd, SetCloseDelayCmd };

    explicit MachineCard(CardMachine& machine, int exchangeMs = 50);

    // Moves the machine's time on (the engine's pauses go here).
    void advance(int ms);
    qint64 nowMs() const { return m_nowMs; }

    // Faults: refused commands fail with their failure result; a silent card fails them all.
    std::set<Command> refused;
    bool silent = false;
    int replyTimeoutMs = 1000;
    // Faults of the replies on the wire, as the card link meets them. The card takes each request
    // and acts on it; only its answer suffers.
    int staleReplies = 0;     // replies to the previous request arrive first, 50 ms apart; the link
                              // passes over four, the fifth fails the exchange
    bool splitReplies = false; // each reply in two pieces read apart: both dropped, no answer
    bool badChecksum = false;  // a corrupted copy 75 ms before each reply: dropped, the reply is taken

    // The port gone (unplugged): nothing reaches the card and every exchange fails at once.
    // Clearing it counts as the port's return.
    void setPortGone(bool gone);
    bool linkLost() const override { return m_portGone; }
    int linkReturns() const override { return m_returns; }

    // Runs before each command (with its log entry), e.g. to land an operator action between two
    // exchanges of a poll.
    std::function<void(const QString& entry)> beforeCommand;
    // Runs each time the machine's time has moved on.
    std::function<void()> afterAdvance;

    // Every command sent, as "t=<ms> Name(value)", reads with " = answer".
    QStringList log() const { return m_log; }
    int commands() const { return int(m_log.size()); }

    int SetSpeed(const QString& sSpeed) override;
    int GetSpeed() override;
    int GetCount() override;
    bool SetCount(int desiredPulseCount) override;
    bool CloseValve() override;
    bool CloseValveAtCountAndZeroCounter(int desiredCount) override;
    bool OpenValve() override;
    int GetValveState() override;
    int GetEnvelopeSensorState() override;
    int SetCloseDelay(int delayMs) override;

    int ValveState() const override { return m_valveState; }
    void setValveState(int state) override { m_valveState = state; }
    int Chamber() const override { return m_chamber; }
    void setChamber(int full) override { m_chamber = full; }

    CardMachine& machine() { return m_machine; }

private:
    // Logs the command and moves time on as the wire faults make it last; false when the link gets no
    // answer. *acts tells whether the card took the request (it may take it and the answer be lost).
    bool exchange(Command cmd, const QString& name, const QString& value = QString(), bool* acts = nullptr);
    void noteAnswer(int value);

    CardMachine& m_machine;
    int m_exchangeMs;
    qint64 m_nowMs = 0;
    QStringList m_log;
    int m_valveState = ValveUnknown;
    int m_chamber = 0;
    bool m_portGone = false;
    int m_returns = 0;
};
