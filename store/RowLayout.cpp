/*
 * Maps a count mode character to a row layout and each layout to the cell index of every field,
 * built once and shared by reference.
 */
#include "store/RowLayout.h"

namespace rowlayout {

// Any other character, '4' among them, has no layout.
Layout layoutOf(char countMode) {
    switch (countMode) {
    case '0':
        return Layout::Totalize;
    case '1':
    case '2':
    case '3':
        return Layout::Batch;
    case '5':
        return Layout::RemoteTotalize;
    case '6':
    case '7':
        return Layout::RemoteBatch;
    default:
        return Layout::None;
    }
}

namespace {

Columns makeTotalize() {
    Columns c;
    c.seed = 2;
    c.location = 3;
    c.count = 4;
    c.remarks = 5;
    c.titles = {"No", "SourceID", "Seed", "Location", "Count", "Remarks"};
    return c;
}

// Titles follow cell order, so titles[i] names cell i; location and remarks come before the
// substitute and remainder.
Columns makeBatch() {
    Columns c;
    c.packetId = 2;
    c.packetNo = 3;
    c.noPerPacket = 4;
    c.location = 5;
    c.remarks = 6;
    c.substituteId = 7;
    c.remainder = 8;
    c.titles = {"No", "SourceID", "PacketID", "Packet No", "No/Packet", "Location", "Remarks", "SubstituteID",
                "Remainder"};
    return c;
}

Columns makeRemoteTotalize() {
    Columns c;
    c.seed = 2;
    c.count = 3;
    c.remarks = 4;
    c.titles = {"No", "SourceID", "Seed", "Count", "Remarks"};
    return c;
}

// Remote batch puts the remainder before remarks, the reverse of the batch order.
Columns makeRemoteBatch() {
    Columns c;
    c.packetNo = 2;
    c.noPerPacket = 3;
    c.remainder = 4;
    c.remarks = 5;
    c.titles = {"No", "SourceID", "Packet No", "No/Packet", "Remainder", "Remarks"};
    return c;
}

} // namespace

// Function-local statics are built on first call. None returns the default Columns: number 0,
// sourceId 1, other fields -1, no titles.
const Columns& columns(Layout layout) {
    static const Columns none{};
    static const Columns t = makeTotalize();
    static const Columns b = makeBatch();
    static const Columns rt = makeRemoteTotalize();
    static const Columns rb = makeRemoteBatch();
    switch (layout) {
    case Layout::Totalize:
        return t;
    case Layout::Batch:
        return b;
    case Layout::RemoteTotalize:
        return rt;
    case Layout::RemoteBatch:
        return rb;
    case Layout::None:
        break;
    }
    return none;
}

} // namespace rowlayout
