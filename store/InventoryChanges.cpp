/*
 * Keeps at most one listener behind a mutex, and stores an empty function as no listener. changed
 * copies the shared pointer under the lock and calls it after unlocking, so a listener replaced
 * meanwhile lives until its call returns.
 */
#include "store/InventoryChanges.h"

#include <memory>
#include <mutex>

namespace inventorychanges {

namespace {
std::mutex& mutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<Listener>& current() {
    static std::shared_ptr<Listener> l;
    return l;
}
} // namespace

void setListener(Listener listener) {
    auto next = listener ? std::make_shared<Listener>(std::move(listener)) : nullptr;
    std::lock_guard l(mutex());
    current() = std::move(next);
}

void changed(const QString& source, const InventoryEntry& entry, bool removed) {
    std::shared_ptr<Listener> listener;
    {
        std::lock_guard l(mutex());
        listener = current();
    }
    if (listener)
        (*listener)(source, entry, removed);
}

} // namespace inventorychanges
