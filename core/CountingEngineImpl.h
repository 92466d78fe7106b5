#pragma once

#include "core/CountMode.h"
#include "core/CountingEngine.h"

#include <QString>
#include <optional>

// What one poll copies out of the settings store (which lives on the interface thread).
struct CountingEngine::Snapshot {
    std::optional<IdMode> id = IdMode::NoCodes; // none before the mode file was read
    QString feedH;
    QString feedL;
    QString packetNo;
    int valveDelayMs = 250;
};

// One poll of a batch mode. The steps follow the packet cycle of its kind; the mode tells a local
// count from the host's.
struct CountingEngine::Poll {
    CountMode mode = CountMode::SingleBatch;
    BatchKind kind = BatchKind::Single;
    int count = -1;            // the count read in this poll
    int n = 0;                 // seeds per packet of the current row
    bool sensorActive = false; // the envelope sensor reported the gate open in this poll
    Snapshot store;
};

// The host drives this count: the steps add its frames and keep to its differences.
inline bool CountingEngine::remote(const Poll& p) const {
    return isRemote(p.mode);
}
