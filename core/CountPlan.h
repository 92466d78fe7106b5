#pragma once

#include "core/CountMode.h"

#include <QString>
#include <optional>

class CountSession;
class SettingsStore;
struct CountState;

// The batch plan of a source over the count session: the rows a packet-code set-up builds, the rows of
// the last plan that belong to a scanned source, and the row of a scanned packet code. The plan array
// planRowNumbers and the counters rowCount / iBatchNo live in CountState. No windows: a step that refuses
// hands back the operator's message and the caller shows it. Interface thread (the store is its own).
namespace countplan {

// The operator's message when a plan of rows rows would not fit; nothing when it fits.
std::optional<QString> tooLarge(int rows);

// How many rows the packet-code set-up of a batch count in mode builds: the settings' batch count
// for multiple batches, else one. The entry row is always part of the plan, even when the settings ask
// for no batch.
int arrangedRows(const SettingsStore& cp, CountMode mode);

// Builds that plan (the caller checked that it fits): the entry row gets the settings' packets and
// seeds, the further rows are appended after it, all blue-violet, and planRowNumbers / iBatchNo / rowCount
// follow. The store's packet fields take the plan's values.
void arrange(CountSession& session, CountState& cs, SettingsStore& cp, int rows);

// The rows of the last plan (the iBatchNo rows up to rowCount) of source sourceId that are not counted
// yet go into planRowNumbers, marked blue-violet; their number. Without codes every row of the last plan
// is the source's. The current row ends on the last row examined.
int sourceRows(CountSession& session, CountState& cs, const SettingsStore& cp, const QString& sourceId);

// The first of the first iNo plan rows that is not counted yet and carries the store's scanned packet
// ID and source ID: its packets and seeds go into the store (iPacNo, iNoPac) and it is the current row.
struct PacketRow {
    bool found = false;
    QString error; // the row matched but its packets or seeds are not whole numbers
};
PacketRow findPacket(CountSession& session, const CountState& cs, SettingsStore& cp, int iNo);

} // namespace countplan
