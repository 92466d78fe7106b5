#include "sim/CardMachine.h"

#include <algorithm>

CardMachine::CardMachine(Config config)
    : m_cfg(config), m_random(config.randomSeed), m_hopper(config.hopperSeeds) {}

void CardMachine::advance(double ms) {
    std::lock_guard lock(m_mutex);
    // Small steps, so valve, gate and operator timings interleave with the feeding.
    while (ms > 0) {
        const double d = std::min(ms, 5.0);
        step(d);
        m_elapsedMs += d;
        ms -= d;
    }
}

double CardMachine::elapsedMs() const {
    std::lock_guard lock(m_mutex);
    return m_elapsedMs;
}

void CardMachine::step(double ms) {
    if (m_valveMoveLeft > 0) {
        m_valveMoveLeft -= ms;
        if (m_valveMoveLeft <= 0)
            m_valve = m_valve == Closing ? Closed : Open;
    }

    if (m_cardSpeed > 0 && m_hopper != 0) {
        m_feedCredit += m_cardSpeed * m_cfg.seedsPerUnitSecond * ms / 1000.0 * m_jitter(m_random);
        while (m_feedCredit >= 1.0 && m_hopper != 0) {
            m_feedCredit -= 1.0;
            feedOne();
        }
    }
    if (m_hopper == 0 && m_cfg.refillAfterMs > 0) {
        m_emptyFor += ms;
        if (m_emptyFor >= m_cfg.refillAfterMs) {
            m_hopper = m_cfg.refillSeeds;
            m_emptyFor = 0;
        }
    }

    m_sinceArrival += ms;
    if (m_gateByOperator) {
        m_operatorTimer += ms;
        // A sample's discharge waits until the station has seen the gate open (leftovers do not: the
        // station may not be watching then).
        const bool seen = m_emptyingLeftovers || m_openGateReads >= m_cfg.gateHeldForReads ||
                          m_operatorTimer >= 10.0 * m_cfg.gateOpenMs;
        if (m_operatorTimer >= m_cfg.gateOpenMs && seen) {
            m_gateOpen = m_gateByOperator = false;
            m_operatorTimer = 0;
        }
    } else if (m_cfg.simulatedOperator && m_sampleReady && !m_gateOpen) {
        if (!m_cfg.opensOnShutValve || m_valve == Closed)
            m_operatorTimer += ms;
        if (m_operatorTimer >= m_cfg.operatorDelayMs) {
            openGateLocked();
            m_gateByOperator = true;
            m_emptyingLeftovers = false;
            m_operatorTimer = 0;
        }
    } else if (m_cfg.simulatedOperator && !m_gateOpen && m_chamber > 0 && m_target == 0 &&
               m_sinceArrival >= m_cfg.idleEmptyMs) {
        // No sample is being counted into the chamber (the card is not armed) and nothing falls in:
        // whatever lies there is left over, and it goes before the next count can add to it.
        openGateLocked(true);
        m_gateByOperator = true;
        m_emptyingLeftovers = true;
        m_operatorTimer = 0;
    }
}

void CardMachine::feedOne() {
    if (m_hopper > 0)
        --m_hopper;
    ++m_seedsFed;
    ++m_count;
    if (m_valveShut) {
        ++m_above;
        return;
    }
    m_sinceArrival = 0;
    if (m_gateOpen)
        ++m_discharging->back(); // straight through the open gate
    else
        ++m_chamber;
    if (m_target > 0 && m_count >= m_target)
        closeAtTargetLocked();
}

// The sample is complete: the valve shuts behind the last seed and the card clears its target.
void CardMachine::closeAtTargetLocked() {
    m_valve = Closing;
    m_valveShut = true;
    m_valveMoveLeft = std::max(1, m_closeDelayMs);
    m_sampleReady = true;
    m_operatorTimer = 0;
    m_target = 0;
    if (m_restart)
        m_count = 0;
}

void CardMachine::openGateLocked(bool leftovers) {
    m_gateOpen = true;
    m_openGateReads = 0;
    m_discharging = leftovers ? &m_emptyings : &m_packets;
    m_discharging->push_back(m_chamber);
    m_chamber = 0;
    m_sampleReady = false;
}

void CardMachine::setCardSpeed(int cardSpeed) {
    std::lock_guard lock(m_mutex);
    m_cardSpeed = std::max(0, cardSpeed);
}

int CardMachine::cardSpeed() const {
    std::lock_guard lock(m_mutex);
    return m_cardSpeed;
}

int CardMachine::count() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

void CardMachine::setCount(int count) {
    std::lock_guard lock(m_mutex);
    m_count = count;
}

void CardMachine::closeValve() {
    std::lock_guard lock(m_mutex);
    if (m_valve == Closed || m_valve == Closing)
        return;
    m_valve = Closing;
    m_valveShut = true;
    m_valveMoveLeft = std::max(1, m_closeDelayMs);
    // Seeds shut in the chamber by the station are a sample it will ask to discharge, as one that
    // reached the card's target is.
    if (m_chamber > 0 && !m_gateOpen) {
        m_sampleReady = true;
        m_operatorTimer = 0;
    }
}

void CardMachine::openValve() {
    std::lock_guard lock(m_mutex);
    if (m_valve == Open || m_valve == Opening)
        return;
    m_valve = Opening;
    m_valveShut = false;
    m_valveMoveLeft = std::max(1, m_cfg.valveOpenMs);
    // The seeds waiting above fall into the chamber (or through the open gate).
    if (m_gateOpen && !m_discharging->empty())
        m_discharging->back() += m_above;
    else
        m_chamber += m_above;
    if (m_above > 0)
        m_sinceArrival = 0;
    m_above = 0;
}

void CardMachine::armClose(int target, bool restartCount) {
    std::lock_guard lock(m_mutex);
    m_target = std::max(0, target);
    m_restart = restartCount;
    // Armed at or below the count already reached: the card closes at once rather than one seed later.
    if (m_target > 0 && m_count >= m_target && !m_valveShut)
        closeAtTargetLocked();
}

int CardMachine::valveState() const {
    std::lock_guard lock(m_mutex);
    return m_valve;
}

void CardMachine::setCloseDelay(int ms) {
    std::lock_guard lock(m_mutex);
    m_closeDelayMs = ms;
}

int CardMachine::closeDelay() const {
    std::lock_guard lock(m_mutex);
    return m_closeDelayMs;
}

void CardMachine::setDigitalOutput(int index, int value) {
    std::lock_guard lock(m_mutex);
    if (index < 0 || index > 15)
        return;
    if (value)
        m_outputs |= quint16(1u << index);
    else
        m_outputs &= quint16(~(1u << index));
}

quint16 CardMachine::digitalOutputs() const {
    std::lock_guard lock(m_mutex);
    return m_outputs;
}

quint16 CardMachine::digitalInputs() const {
    std::lock_guard lock(m_mutex);
    return quint16((m_gateOpen ? 1 : 0) | (m_valveShut ? 2 : 0));
}

void CardMachine::setDac(int channel, int value) {
    std::lock_guard lock(m_mutex);
    m_dac[channel & 15] = value;
}

int CardMachine::adc(int channel) const {
    std::lock_guard lock(m_mutex);
    // Each input reads back its DAC output plus a fixed offset, enough to tell channels apart.
    return m_dac[channel & 15] + 100 * (channel & 15);
}

int CardMachine::envelopeSensor() const {
    std::lock_guard lock(m_mutex);
    if (m_gateOpen)
        ++m_openGateReads;
    return m_gateOpen ? 1 : 0;
}

void CardMachine::restartCard() {
    std::lock_guard lock(m_mutex);
    m_cardSpeed = 0;
    m_count = 0;
    m_target = 0;
    m_restart = false;
    m_closeDelayMs = 250;
}

void CardMachine::setGateOpen(bool open) {
    std::lock_guard lock(m_mutex);
    m_gateByOperator = false;
    m_operatorTimer = 0;
    if (open && !m_gateOpen)
        openGateLocked();
    else if (!open)
        m_gateOpen = false;
}

void CardMachine::setSimulatedOperator(bool on) {
    std::lock_guard lock(m_mutex);
    m_cfg.simulatedOperator = on;
    m_operatorTimer = 0;
}

bool CardMachine::gateOpen() const {
    std::lock_guard lock(m_mutex);
    return m_gateOpen;
}

bool CardMachine::sampleReady() const {
    std::lock_guard lock(m_mutex);
    return m_sampleReady;
}

int CardMachine::chamberSeeds() const {
    std::lock_guard lock(m_mutex);
    return m_chamber;
}

int CardMachine::seedsAboveValve() const {
    std::lock_guard lock(m_mutex);
    return m_above;
}

qint64 CardMachine::seedsFed() const {
    std::lock_guard lock(m_mutex);
    return m_seedsFed;
}

qint64 CardMachine::hopperSeeds() const {
    std::lock_guard lock(m_mutex);
    return m_hopper;
}

void CardMachine::setHopperSeeds(qint64 seeds) {
    std::lock_guard lock(m_mutex);
    m_hopper = seeds;
    m_emptyFor = 0;
}

int CardMachine::armedTarget() const {
    std::lock_guard lock(m_mutex);
    return m_target;
}

std::vector<int> CardMachine::packets() const {
    std::lock_guard lock(m_mutex);
    return m_packets;
}

std::vector<int> CardMachine::emptyings() const {
    std::lock_guard lock(m_mutex);
    return m_emptyings;
}
