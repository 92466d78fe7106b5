#include "store/InventoryMap.h"

#include <algorithm>

std::vector<InventoryMap::Entry>::const_iterator InventoryMap::find(const QString& sourceId) const {
    return std::find_if(m_entries.begin(), m_entries.end(),
                        [&](const Entry& e) { return e.first == sourceId; });
}

remainderD InventoryMap::value(const QString& sourceId) const {
    const auto it = find(sourceId);
    return it == m_entries.end() ? remainderD() : it->second;
}

void InventoryMap::insert(const QString& sourceId, const remainderD& entry) {
    for (Entry& e : m_entries) {
        if (e.first == sourceId) {
            e.second = entry;
            return;
        }
    }
    m_entries.emplace_back(sourceId, entry);
}

bool InventoryMap::remove(const QString& sourceId) {
    const auto it = find(sourceId);
    if (it == m_entries.end())
        return false;
    m_entries.erase(it);
    return true;
}

QStringList InventoryMap::keys() const {
    QStringList out;
    for (const Entry& e : m_entries)
        out.append(e.first);
    return out;
}
