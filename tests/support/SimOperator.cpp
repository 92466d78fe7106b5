#include "SimOperator.h"

#include "devices/CardProtocol.h"

SimOperator::SimOperator(SimEngineRig& rig) : m_rig(rig) {
    m_rig.dialogs->onNotice = [this](const QString& text) {
        CardMachine& m = m_rig.machine;
        if (text.contains("completed while the counter card did not answer")) {
            closedUnseen = true;
            if (m.chamberSeeds() > 0 || m.sampleReady()) {
                m.setGateOpen(true);
                m.setGateOpen(false);
            }
        }
        if (text == "counter card connection lost")
            lost = true;
    };
}

void SimOperator::tick() {
    CardMachine& m = m_rig.machine;
    const qint64 now = m_rig.card.nowMs();
    dumped = dumped || m_rig.state.fCountMode == CountMode::Dumping;

    // "Start" offered after a loss: tapped a second after the card answers again.
    const int offers = m_rig.view.recorded("offerStart");
    if (offers != m_offers) {
        m_offers = offers;
        m_offerSeenAt = -1;
    }
    if (m_rig.state.feeder.stopped() && offers > 0 && !m_rig.card.linkLost()) {
        if (m_offerSeenAt < 0)
            m_offerSeenAt = now;
        else if (now > m_offerSeenAt + 1000) {
            m_startDue = true;
            m_offerSeenAt = -1;
        }
    }

    // The overfill warning: the operator empties the bottom chamber, then shuts the gate again.
    if (warnedAt < 0 && (m_rig.view.messFrameOpen() || m_rig.view.recorded("messgF") > 0)) {
        warnedAt = now;
        if (m_rig.view.messFrameOpen())
            m.setGateOpen(true);
    }
    if (warnedAt >= 0 && now > warnedAt + 1000 && m.gateOpen() && !m_rig.view.messFrameOpen())
        m.setGateOpen(false);

    // "Sample Ready !" over an empty chamber (its opening went by unseen): the gate opened again, and
    // shut once the station has taken the prompt down.
    if (m_rig.view.sprdOpen() && m.chamberSeeds() == 0 && !m.gateOpen() && !m.sampleReady()) {
        if (m_promptIdleSince < 0)
            m_promptIdleSince = now;
        else if (now > m_promptIdleSince + 3000) {
            m.setGateOpen(true);
            m_handOpened = true;
            m_promptIdleSince = -1;
        }
    } else if (!m_rig.view.sprdOpen()) {
        m_promptIdleSince = -1;
        if (m_handOpened && warnedAt < 0) {
            m.setGateOpen(false);
            m_handOpened = false;
        }
    }
}

void SimOperator::beforeCommand(const QString& entry) {
    if (!m_startDue || !(entry.contains("GetCount(") || entry.contains("GetEnvelopeSensorState(")))
        return;
    m_startDue = false;
    ++starts;
    // As "Start" does: the stop lifted, the speed in the box sent (in a batch the box shows 0 and the
    // engine resumes the feeder from what the card says).
    m_rig.state.feeder.allow();
    const int box = m_rig.state.feedSpeedText.get().trimmed().toInt();
    if (box > 0)
        m_rig.machine.setCardSpeed(cardprotocol::toCardSpeed(box));
}

bool SimOperator::ended() const {
    return dumped && m_rig.state.fCountMode != CountMode::Dumping && (warnedAt >= 0 || m_rig.planFinished());
}
