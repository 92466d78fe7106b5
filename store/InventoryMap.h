#pragma once

#include "store/remainderD.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Source ID -> remainder, listed in the order in which the sources first entered the map.
// Replacing an entry keeps its place; removing one closes the gap. Small (tens of entries),
// so a plain vector with linear look-up is the simplest thing that keeps the order.
class InventoryMap {
public:
    using Entry = std::pair<QString, remainderD>;

    bool contains(const QString& sourceId) const { return find(sourceId) != m_entries.end(); }
    // The entry of sourceId, or an empty entry when there is none.
    remainderD value(const QString& sourceId) const;
    // Adds at the end, or replaces in place when the source is known.
    void insert(const QString& sourceId, const remainderD& entry);
    // True when the source was there.
    bool remove(const QString& sourceId);
    void clear() { m_entries.clear(); }

    int size() const { return int(m_entries.size()); }
    int count() const { return size(); }
    bool isEmpty() const { return m_entries.empty(); }
    QStringList keys() const;

    const Entry& at(int i) const { return m_entries.at(size_t(i)); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry>::const_iterator find(const QString& sourceId) const;
    std::vector<Entry> m_entries;
};
