#pragma once

#include "SimEngineRig.h"

#include <QString>

// The operator of a station on the in-memory machine, as the station asks to be worked: answers the
// engine's notices (told a packet was completed while the card did not answer, empties the chamber
// first), taps "Start" a second after the station offers it once the card answers again, empties the
// chamber on the overfill warning and shuts the gate again, and opens the gate again under a "Sample
// Ready !" that waits over an empty chamber. The machine's own simulated operator discharges samples.
//
// A tap lands between two of the engine's reads: a speed goes out under the feeder's lock, which a tap
// on the interface thread would wait for.
class SimOperator {
public:
    explicit SimOperator(SimEngineRig& rig);

    // The rig's onTick calls tick(); the card's beforeCommand calls beforeCommand().
    void tick();
    void beforeCommand(const QString& entry);

    // The plan ended: its closing dump has run and ended, and either every packet was made or the
    // operator was warned (and gave up on the row).
    bool ended() const;

    qint64 warnedAt = -1;      // the overfill warning first came up
    bool lost = false;         // "counter card connection lost" was shown
    bool closedUnseen = false; // told of a packet completed while the card did not answer
    bool dumped = false;       // a dump has started
    int starts = 0;            // "Start" tapped after a loss

private:
    SimEngineRig& m_rig;
    qint64 m_offerSeenAt = -1;
    int m_offers = 0;
    bool m_startDue = false;
    qint64 m_promptIdleSince = -1;
    bool m_handOpened = false;
};
