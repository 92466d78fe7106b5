/*
 * Each pass reads one line from the link and feeds its blips and seconds to the PowerWatch: an Arm
 * step pauses the link and arms the watch, a Lost step returns true.
 */
#include "devices/UpsWatch.h"

#include "devices/UpsLink.h"

bool UpsWatch::pass() {
    if (!m_ups.read_Com2())
        return false;
    switch (m_watch.onMessage(m_ups.com2_blips(), m_ups.iTotal_sec())) {
    case upsprotocol::PowerWatch::Step::Arm:
        m_ups.pause(kArmPauseMs);
        m_watch.arm(m_ups.iTotal_sec());
        qCInfo(lcUps) << "on battery: watching";
        return false;
    case upsprotocol::PowerWatch::Step::Lost:
        qCWarning(lcUps) << "power lost";
        return true;
    default:
        return false;
    }
}
