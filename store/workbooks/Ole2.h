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
// The workbook stream ("Workbook", else "Book") as FreeXL reads it, which is not as `stream` does: it
// looks only in the directory's first sector for the exact name, and takes a stream no larger than
// the mini cutoff (none without a mini FAT) as the first bytes of the mini stream, whatever the mini
// FAT says. No bytes when that reading would run past the file or the mini stream, or a large
// stream's chain does not end where its size says.
struct FreexlWorkbook {
    bool found = false; // the entry is there
    bool small = false; // read from the mini stream
    std::optional<QByteArray> bytes;
};
FreexlWorkbook workbookAsFreexlReads(const QByteArray& file);
// True when the root storage has an entry of that name.
bool hasEntry(const QByteArray& file, const QString& name);

} // namespace ole2
