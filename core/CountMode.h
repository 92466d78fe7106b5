#pragma once

#include "store/IdMode.h"

#include <QChar>
#include <optional>

// What the station is counting. The values are the characters the station writes to its files and
// logs, so a mode round-trips through its character unchanged.
enum class CountMode : char {
    Totalize = '0',
    SingleBatch = '1',
    MultipleBatch = '2',
    PreparedFile = '3',
    Dumping = '4',
    RemoteTotalize = '5',
    RemoteSingleBatch = '6',
    RemoteMultipleBatch = '7',
    Idle = '8', // start screen
};

constexpr char toChar(CountMode m) {
    return static_cast<char>(m);
}

// The mode written as c, or nothing for a character that names no mode.
constexpr std::optional<CountMode> countModeFromChar(char c) {
    if (c < '0' || c > '8')
        return std::nullopt;
    return static_cast<CountMode>(c);
}

// Modes that count packets of N seeds from a plan on this station.
constexpr bool isLocalBatch(CountMode m) {
    return m == CountMode::SingleBatch || m == CountMode::MultipleBatch || m == CountMode::PreparedFile;
}

// Modes the host computer drives.
constexpr bool isRemote(CountMode m) {
    return m == CountMode::RemoteTotalize || m == CountMode::RemoteSingleBatch ||
           m == CountMode::RemoteMultipleBatch;
}

// The remote modes that count packets of a plan.
constexpr bool isRemoteBatch(CountMode m) {
    return m == CountMode::RemoteSingleBatch || m == CountMode::RemoteMultipleBatch;
}

// The packet cycle a batch mode runs: the remote batch modes run their local twins' cycle, with the
// host's events on top.
enum class BatchKind { Single, Multiple, Prepared };

constexpr std::optional<BatchKind> batchKind(CountMode m) {
    switch (m) {
    case CountMode::SingleBatch:
    case CountMode::RemoteSingleBatch:
        return BatchKind::Single;
    case CountMode::MultipleBatch:
    case CountMode::RemoteMultipleBatch:
        return BatchKind::Multiple;
    case CountMode::PreparedFile:
        return BatchKind::Prepared;
    default:
        return std::nullopt;
    }
}
