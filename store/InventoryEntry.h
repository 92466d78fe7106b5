#pragma once

#include <QDateTime>
#include <QString>

// One inventory entry: what remained of a source and when it was recorded.
class InventoryEntry {
public:
    InventoryEntry() = default;
    InventoryEntry(const QString& remainder, const QDateTime& time) : strRemainder(remainder), dtTime(time) {}

    QString getRemainder() const { return strRemainder; }
    QDateTime getDt() const { return dtTime; }

    QString strRemainder; // a count as decimal text, or "Empty"
    QDateTime dtTime;
};
