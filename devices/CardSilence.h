#pragma once

#include <QtGlobal>

// A card that gives no valid reply for a while is as good as gone: the station cannot tell a card that
// hears nothing from one whose replies never arrive whole, and the feeder may be running behind a shut
// valve meanwhile. A run of failed exchanges lasting kLostAfterMs from the first failure is taken as a
// lost card (as a port hang-up is) until the card answers again, which counts as its return. A refused
// command is an answer. Not thread-safe: its owner serialises the exchanges.
class CardSilence {
public:
    static constexpr qint64 kLostAfterMs = 1000;

    // One exchange ended at nowMs; answered: a valid reply to it came (whatever its status).
    void noteExchange(bool answered, qint64 nowMs) {
        if (answered) {
            if (m_lost)
                ++m_returns;
            m_lost = false;
            m_failures = 0;
            return;
        }
        if (m_failures++ == 0)
            m_failingSinceMs = nowMs;
        if (m_failures >= 2 && nowMs - m_failingSinceMs >= kLostAfterMs)
            m_lost = true;
    }
    bool lost() const { return m_lost; }
    int returns() const { return m_returns; }

private:
    int m_failures = 0;
    qint64 m_failingSinceMs = 0;
    bool m_lost = false;
    int m_returns = 0;
};
