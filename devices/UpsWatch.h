#pragma once

#include "devices/UpsProtocol.h"

class UpsLink;

// The power watch over a UPS link: one pass reads one line and tells whether the power is lost
// ("*Backup" reports still read more than a second after the one that armed the watch, without a
// "*Main" between them).
class UpsWatch {
public:
    static constexpr int kArmPauseMs = 50;

    explicit UpsWatch(UpsLink& ups) : m_ups(ups) {}

    // True when the power is lost.
    bool pass();
    bool armed() const { return m_watch.armed(); }

private:
    UpsLink& m_ups;
    upsprotocol::PowerWatch m_watch;
};
