#pragma once

#include "store/InventoryEntry.h"

#include <QString>
#include <functional>

// Who else hears of a change to the inventory of remainders (a remainder stored, an entry deleted by the
// operator): the lab database's outbox when a lab switched it on, nobody otherwise. Reading the
// inventory file is no change. Called on the thread that made the change; the listener must not wait.
namespace inventorychanges {

using Listener = std::function<void(const QString& source, const InventoryEntry& entry, bool removed)>;

void setListener(Listener listener);
void changed(const QString& source, const InventoryEntry& entry, bool removed = false);

} // namespace inventorychanges
