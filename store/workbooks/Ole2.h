#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A bounded reader of the streams of an OLE2 compound file held in memory: every chain is followed at
// most as many steps as the file has sectors, so a damaged or hostile file ends in "nothing".
namespace ole2 {

inline constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// The content of the stream named `name` in the root storage; nothing when absent or damaged.
std::optional<QByteArray> stream(const QByteArray& file, const QString& name);
// True when the header, the FAT and the directory can be read and every directory entry's name fits
// its field.
bool wellFormed(const QByteArray& file);
// True when the root storage has an entry of that name.
bool hasEntry(const QByteArray& file, const QString& name);

} // namespace ole2
