#pragma once

#include <QChar>
#include <optional>

// How sources and packets are identified (`count mode.txt`): no codes, source codes, or source and
// packet codes. The values are the characters the mode file holds.
enum class IdMode : char { NoCodes = '0', SourceCodes = '1', PacketCodes = '2' };

constexpr char toChar(IdMode m) {
    return static_cast<char>(m);
}

// The mode written as c, or nothing for a character that names no mode.
inline std::optional<IdMode> idModeFromChar(QChar c) {
    if (c == QLatin1Char('0'))
        return IdMode::NoCodes;
    if (c == QLatin1Char('1'))
        return IdMode::SourceCodes;
    if (c == QLatin1Char('2'))
        return IdMode::PacketCodes;
    return std::nullopt;
}
