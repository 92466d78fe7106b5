#pragma once

#include "store/InventoryEntry.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Source ID -> remainder, listed in the order in which the sources first entered the map.
// Replacing an entry keeps its place; removing one closes the gap. A station may carry many thousands
// of sources, and reading the file looks every line up twice, so look-ups go through a hash of the
// entries' positions; only a removal (an operator's deletion) walks the list to close the gap.
class InventoryMap {
public:
    using Entry = std::pair<QString, InventoryEntry>;

    bool contains(const QString& sourceId) const { return m_index.contains(sourceId); }
    // The entry of sourceId, or an empty entry when there is none.
    InventoryEntry value(const QString& sourceId) const;
    // Adds at the end, or replaces in place when the source is known.
    void insert(const QString& sourceId, const InventoryEntry& entry);
    // True when the source was there.
    bool remove(const QString& sourceId);
    void clear();
    void reserve(int n);

    int size() const { return int(m_entries.size()); }
    int count() const { return size(); }
    bool isEmpty() const { return m_entries.empty(); }
    QStringList keys() const;

    const Entry& at(int i) const { return m_entries.at(size_t(i)); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_index; // source ID -> position in m_entries
};
