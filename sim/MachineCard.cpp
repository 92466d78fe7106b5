#include "sim/MachineCard.h"

#include "devices/CardProtocol.h"

#include <algorithm>

using namespace cardprotocol;

MachineCard::MachineCard(CardMachine& machine, int exchangeMs) : m_machine(machine), m_exchangeMs(exchangeMs) {}

void MachineCard::advance(int ms) {
    if (ms <= 0)
        return;
    m_machine.advance(ms);
    m_nowMs += ms;
    if (afterAdvance)
        afterAdvance();
}

void MachineCard::setPortGone(bool gone) {
    if (m_portGone && !gone)
        ++m_returns;
    m_portGone = gone;
}

bool MachineCard::exchange(Command cmd, const QString& name, const QString& value, bool* acts) {
    const QString entry = QString("t=%1 %2(%3)").arg(m_nowMs).arg(name, value);
    if (beforeCommand)
        beforeCommand(entry);
    m_log << entry;
    if (m_portGone) {
        m_log.last() += " port gone";
        if (acts)
            *acts = false;
        return false;
    }
    // The request reaches the card at once; the reply is read after the pause.
    const bool takes = !silent && !refused.count(cmd);
    if (acts)
        *acts = takes;
    bool answered = takes;
    if (silent || (takes && splitReplies)) {
        // No whole reply: the link waits for its reply timeout.
        advance(replyTimeoutMs);
        answered = false;
    } else if (staleReplies > 0) {
        advance(std::min(staleReplies, 5) * 50);
        answered = answered && staleReplies < 5;
    }
    if (answered && badChecksum)
        advance(75);
    return answered;
}

void MachineCard::noteAnswer(int value) {
    if (!m_log.isEmpty())
        m_log.last() += " = " + QString::number(value);
}

int MachineCard::SetSpeed(const QString& sSpeed) {
    bool number = false;
    const int speed = sSpeed.trimmed().toInt(&number);
    if (!number || speed < 0)
        return -1;
    bool acts = false;
    const bool ok = exchange(SetSpeedCmd, "SetSpeed", QString::number(speed), &acts);
    if (acts)
        m_machine.setCardSpeed(toCardSpeed(speed));
    advance(m_exchangeMs);
    return ok ? toScreenSpeed(m_machine.cardSpeed()) : -1;
}

int MachineCard::GetSpeed() {
    const bool ok = exchange(GetSpeedCmd, "GetSpeed");
    advance(m_exchangeMs);
    return ok ? toScreenSpeed(m_machine.cardSpeed()) : -1;
}

int MachineCard::GetCount() {
    const bool ok = exchange(GetCountCmd, "GetCount");
    // The card answers with the count when the request arrives.
    const int count = m_machine.count();
    advance(m_exchangeMs);
    noteAnswer(ok ? count : -1);
    return ok ? count : -1;
}

bool MachineCard::SetCount(int desiredPulseCount) {
    bool acts = false;
    const bool ok = exchange(SetCountCmd, "SetCount", QString::number(desiredPulseCount), &acts);
    if (acts)
        m_machine.setCount(desiredPulseCount);
    advance(m_exchangeMs);
    return ok;
}

bool MachineCard::CloseValve() {
    bool acts = false;
    const bool ok = exchange(CloseValveCmd, "CloseValve", QString(), &acts);
    if (acts)
        m_machine.closeValve();
    advance(2 * m_exchangeMs); // and the digital output follow-up
    if (ok)
        m_valveState = ValveClosed;
    return ok;
}

bool MachineCard::CloseValveAtCountAndZeroCounter(int desiredCount) {
    bool acts = false;
    const bool ok = exchange(ArmCmd, "CloseValveAtCountAndZeroCounter", QString::number(desiredCount), &acts);
    if (acts)
        m_machine.armClose(desiredCount, true);
    advance(2 * m_exchangeMs);
    return ok;
}

bool MachineCard::OpenValve() {
    bool acts = false;
    const bool ok = exchange(OpenValveCmd, "OpenValve", QString(), &acts);
    if (acts)
        m_machine.openValve();
    advance(2 * m_exchangeMs);
    if (ok)
        m_valveState = ValveOpen;
    return ok;
}

int MachineCard::GetValveState() {
    const bool ok = exchange(GetValveStateCmd, "GetValveState");
    const int state = m_machine.valveState();
    advance(m_exchangeMs);
    noteAnswer(ok ? state : 0);
    return ok ? state : 0;
}

int MachineCard::GetEnvelopeSensorState() {
    const bool ok = exchange(GetEnvelopeCmd, "GetEnvelopeSensorState");
    const int state = m_machine.envelopeSensor();
    advance(m_exchangeMs);
    noteAnswer(ok ? (state & 1) : GateNoAnswer);
    return ok ? (state & 1) : GateNoAnswer;
}

int MachineCard::SetCloseDelay(int delayMs) {
    bool acts = false;
    const bool ok = exchange(SetCloseDelayCmd, "SetCloseDelay", QString::number(delayMs), &acts);
    if (acts)
        m_machine.setCloseDelay(delayMs);
    advance(m_exchangeMs);
    return ok ? 1 : 0;
}
