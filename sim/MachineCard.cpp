/*
 * Plays the counter card against a CardMachine on a clock that only moves when told to. Each
 * command first calls exchange(), which logs it and works out from the public fault fields whether
 * the card acts, whether an answer arrives and how long the wait lasts. The command applies its
 * effect to the machine only if the card acts; finish() then moves the clock on and tells
 * CardSilence whether an answer came. Reads sample the machine before finish(), so they report its
 * state as the request arrived, and a command succeeds only when the card both acts and answers.
 */
#include "sim/MachineCard.h"

#include "devices/CardProtocol.h"

#include <algorithm>

using namespace cardprotocol;

MachineCard::MachineCard(CardMachine& machine, int exchangeMs) : m_machine(machine), m_exchangeMs(exchangeMs) {}

// Zero or negative steps are ignored, so afterAdvance runs only when time has really moved.
void MachineCard::advance(int ms) {
    if (ms <= 0)
        return;
    m_machine.advance(ms);
    m_nowMs += ms;
    if (afterAdvance)
        afterAdvance();
}

void MachineCard::setPortGone(bool gone) {
    // Only a change from gone to present counts as a return; clearing a port that is already clear
    // counts nothing.
    if (m_portGone && !gone)
        ++m_returns;
    m_portGone = gone;
}

MachineCard::Exchange MachineCard::exchange(Command cmd, const QString& name, const QString& value) {
    const QString entry = QString("t=%1 %2(%3)").arg(m_nowMs).arg(name, value);
    if (beforeCommand)
        beforeCommand(entry);
    m_log << entry;
    Exchange x;
    // With the port gone the exchange stays all false with no wait, which finish() recognises, so
    // CardSilence is not told.
    if (m_portGone) {
        m_log.last() += " port gone";
        return x;
    }
    const bool hears = !silent;
    x.acts = hears && !refused.count(cmd);
    // A refused command is answered too, with an error.
    x.answered = hears;
    // Example: staleReplies 3 adds 150 ms and still answers; 5 or more adds 250 ms and fails, the
    // link having passed over four.
    if (hears && staleReplies > 0) {
        x.waitMs += std::min(staleReplies, 5) * 50;
        x.answered = staleReplies < 5;
    }
    if (hears && badChecksum) {
        x.waitMs += 75;
        x.answered = x.answered && !corruptOnly;
    }
    if (hears && splitReplies)
        x.waitMs += splitGapMs;
    x.waitMs += lateReplyMs;
    // Example with the default 1000 ms timeout: lateReplyMs 900 plus a bad checksum's 75 gives 975
    // and an answer; 950 plus 75 reaches 1025 and becomes a plain 1000 ms timeout.
    if (!hears || repliesLost || x.waitMs >= replyTimeoutMs) {
        // No whole reply: the link waits for its reply timeout.
        x.waitMs = replyTimeoutMs;
        x.answered = false;
    }
    if (!x.answered)
        m_log.last() += " no reply";
    return x;
}

bool MachineCard::finish(const Exchange& x, int pauses) {
    if (m_portGone && !x.acts && !x.answered && x.waitMs == 0) {
        advance(pauses * m_exchangeMs);
        return false;
    }
    // Time moves by the faults' wait plus one card pause per step: CloseValve with pauses 2 and
    // the default 50 ms, with no faults, moves 100 ms. A refused command is answered but not acted
    // on, so it returns false.
    advance(x.waitMs + pauses * m_exchangeMs);
    m_silence.noteExchange(x.answered, m_nowMs);
    return x.answered && x.acts;
}

void MachineCard::noteAnswer(int value) {
    if (!m_log.isEmpty())
        m_log.last() += " = " + QString::number(value);
}

int MachineCard::SetSpeed(const QString& sSpeed) {
    bool number = false;
    // Text that is not a whole number, or a negative one, fails at once with -1 and sends nothing.
    const int speed = sSpeed.trimmed().toInt(&number);
    if (!number || speed < 0)
        return -1;
    const Exchange x = exchange(SetSpeedCmd, "SetSpeed", QString::number(speed));
    if (x.acts)
        m_machine.setCardSpeed(toCardSpeed(speed));
    const bool ok = finish(x);
    // The answer is the machine's speed converted back for the screen, not the text that was
    // passed in.
    return ok ? toScreenSpeed(m_machine.cardSpeed()) : -1;
}

int MachineCard::GetSpeed() {
    const Exchange x = exchange(GetSpeedCmd, "GetSpeed");
    const int speed = toScreenSpeed(m_machine.cardSpeed());
    const bool ok = finish(x);
    return ok ? speed : -1;
}

int MachineCard::GetCount() {
    const Exchange x = exchange(GetCountCmd, "GetCount");
    // The card answers with the count when the request arrives.
    const int count = m_machine.count();
    const bool ok = finish(x);
    noteAnswer(ok ? count : -1);
    return ok ? count : -1;
}

bool MachineCard::SetCount(int desiredPulseCount) {
    const Exchange x = exchange(SetCountCmd, "SetCount", QString::number(desiredPulseCount));
    if (x.acts)
        m_machine.setCount(desiredPulseCount);
    return finish(x);
}

bool MachineCard::CloseValve() {
    const Exchange x = exchange(CloseValveCmd, "CloseValve");
    if (x.acts)
        m_machine.closeValve();
    const bool ok = finish(x, 2); // and the digital output follow-up
    if (ok)
        m_valveState = ValveClosed;
    return ok;
}

bool MachineCard::CloseValveAtCountAndZeroCounter(int desiredCount) {
    const Exchange x = exchange(ArmCmd, "CloseValveAtCountAndZeroCounter", QString::number(desiredCount));
    if (x.acts)
        m_machine.armClose(desiredCount, true);
    return finish(x, 2);
}

bool MachineCard::OpenValve() {
    const Exchange x = exchange(OpenValveCmd, "OpenValve");
    if (x.acts)
        m_machine.openValve();
    const bool ok = finish(x, 2);
    if (ok)
        m_valveState = ValveOpen;
    return ok;
}

int MachineCard::GetValveState() {
    const Exchange x = exchange(GetValveStateCmd, "GetValveState");
    const int state = m_machine.valveState();
    const bool ok = finish(x);
    noteAnswer(ok ? state : 0);
    return ok ? state : 0;
}

int MachineCard::GetEnvelopeSensorState() {
    const Exchange x = exchange(GetEnvelopeCmd, "GetEnvelopeSensorState");
    const int state = m_machine.envelopeSensor();
    const bool ok = finish(x);
    // Only bit 0 of the sensor reading is reported; a failed exchange gives GateNoAnswer instead.
    noteAnswer(ok ? (state & 1) : GateNoAnswer);
    return ok ? (state & 1) : GateNoAnswer;
}

int MachineCard::SetCloseDelay(int delayMs) {
    const Exchange x = exchange(SetCloseDelayCmd, "SetCloseDelay", QString::number(delayMs));
    if (x.acts)
        m_machine.setCloseDelay(delayMs);
    return finish(x) ? 1 : 0;
}
