#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// One row of the result list as the record writers and viewers see it: a copy taken on the interface
// thread, so a writer running on another thread never reads the live list.
struct ResultRow {
    QStringList cells; // cell 0 is the row number as decimal text; missing cells read as empty
    bool checked = false;
    QColor colour;
    // The journal's identity of this state of the row (store/Journal.h): its count and the sequence
    // number of its last journalled event; 0 when it never was journalled.
    quint64 countId = 0;
    quint64 seq = 0;

    QString cell(int i) const { return i >= 0 && i < cells.size() ? cells.at(i) : QString(); }
};

using ResultRows = QList<ResultRow>;

// The row whose cell 0 is exactly the number (never a prefix, never another cell); null when none.
inline const ResultRow* findResultRow(const ResultRows& rows, int number) {
    const QString key = QString::number(number);
    for (const ResultRow& r : rows)
        if (r.cell(0) == key)
            return &r;
    return nullptr;
}
