/*
 * Entries sit in a vector in first-insertion order, and a hash maps each source ID to its vector
 * position; insert, remove and clear update both, so the hash holds exactly the entries'
 * positions.
 */
#include "store/InventoryMap.h"

InventoryEntry InventoryMap::value(const QString& sourceId) const {
    const auto it = m_index.constFind(sourceId);
    return it == m_index.constEnd() ? InventoryEntry() : m_entries[size_t(*it)].second;
}

void InventoryMap::insert(const QString& sourceId, const InventoryEntry& entry) {
    const auto it = m_index.constFind(sourceId);
    if (it != m_index.constEnd()) {
        m_entries[size_t(*it)].second = entry;
        return;
    }
    m_index.insert(sourceId, qsizetype(m_entries.size()));
    m_entries.emplace_back(sourceId, entry);
}

bool InventoryMap::remove(const QString& sourceId) {
    const auto it = m_index.constFind(sourceId);
    if (it == m_index.constEnd())
        return false;
    const qsizetype at = *it;
    m_index.erase(it);
    m_entries.erase(m_entries.begin() + at);
    // Erasing shifts every later entry down one place, so their positions are rewritten: removing
    // position 1 of four moves the entries at 2 and 3 to 1 and 2.
    for (size_t i = size_t(at); i < m_entries.size(); ++i)
        m_index[m_entries[i].first] = qsizetype(i);
    return true;
}

void InventoryMap::clear() {
    m_entries.clear();
    m_index.clear();
}

void InventoryMap::reserve(int n) {
    m_entries.reserve(size_t(qMax(n, 0)));
    m_index.reserve(qMax(n, 0));
}

QStringList InventoryMap::keys() const {
    QStringList out;
    out.reserve(size());
    for (const Entry& e : m_entries)
        out.append(e.first);
    return out;
}
