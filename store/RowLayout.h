#pragma once

#include <QStringList>

// Where each field of a result row sits, per row layout. The same cell index means different things in
// different count modes (cell 2 is the crop in a totalize row, the packet ID in a batch row), so code
// names the field and the layout says which cell it is. A field a layout does not have is -1.
namespace rowlayout {

enum class Layout { None, Totalize, Batch, RemoteTotalize, RemoteBatch };

struct Columns {
    int number = 0; // "No": the row number, by which rows are found
    int sourceId = 1;
    int seed = -1; // the crop name of a totalize row
    int packetId = -1;
    int packetNo = -1;    // packets in the row, later with the current packet appended
    int noPerPacket = -1; // seeds per packet
    int location = -1;
    int count = -1;
    int remarks = -1;
    int substituteId = -1;
    int remainder = -1;
    QStringList titles; // column titles on the counting screen
};

// '0' totalize; '1', '2', '3' batch and prepared file; '5' remote totalize; '6', '7' remote batch.
Layout layoutOf(char countMode);
const Columns& columns(Layout layout);

inline const Columns& totalize() {
    return columns(Layout::Totalize);
}
inline const Columns& batch() {
    return columns(Layout::Batch);
}
inline const Columns& remoteTotalize() {
    return columns(Layout::RemoteTotalize);
}
inline const Columns& remoteBatch() {
    return columns(Layout::RemoteBatch);
}

} // namespace rowlayout
