#pragma once

#include "devices/CardLink.h"
#include "devices/CardSilence.h"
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

    // Faults: refused commands fail with their failure result (the card answers with an error); a
    // silent card hears no request (it never acts) and answers nothing.
    std::set<Command> refused;
    bool silent = false;
    int replyTimeoutMs = 1000;
    // Faults of the replies on the wire, as the card link meets them. The card takes each request
    // and acts on it; only its answer suffers.
    bool repliesLost = false;  // no reply arrives: the exchange fails after its timeout
    int lateReplyMs = 0;       // each reply arrives this much later; at or past the timeout it is lost
    int staleReplies = 0;      // replies to the previous request arrive first, 50 ms apart; the link
                               // passes over four, the fifth fails the exchange
    bool splitReplies = false; // each reply in two pieces, splitGapMs apart: the link joins them
    int splitGapMs = 100;
    bool badChecksum = false;  // a corrupted copy 75 ms before each reply: passed over, the reply is taken
    bool corruptOnly = false;  // with badChecksum: the corrupted copy is all that comes

    // The port gone (unplugged): nothing reaches the card and every exchange fails at once.
    // Clearing it counts as the port's return.
    void setPortGone(bool gone);
    // Also lost while the card gives no valid reply for a while (CardSilence), back with its next answer.
    bool linkLost() const override { return m_portGone || m_silence.lost(); }
    int linkReturns() const override { return m_returns + m_silence.returns(); }
    bool portGone() const { return m_portGone; }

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
    // Logs the command and decides what the wire faults make of it: whether the card takes the request
    // (acts: it may take it and its answer be lost) and whether the link gets an answer. The card acts as
    // the request arrives; finish() then moves time on by the exchange as the faults make it last.
    struct Exchange {
        bool acts = false;
        bool answered = false;
        int waitMs = 0; // beyond the card's own pause
    };
    Exchange exchange(Command cmd, const QString& name, const QString& value = QString());
    bool finish(const Exchange& x, int pauses = 1);
    void noteAnswer(int value);

    CardMachine& m_machine;
    int m_exchangeMs;
    qint64 m_nowMs = 0;
    QStringList m_log;
    int m_valveState = ValveUnknown;
    int m_chamber = 0;
    bool m_portGone = false;
    int m_returns = 0;
    CardSilence m_silence;
};
