#pragma once

// Reading and driving the list dialogs (inventory, substitute list, substitute prompt): a tree of rows
// whose selection is painted red, fed by a scanner's line edit.

#include "store/TextFile.h"
#include "store/SettingsStore.h"

#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <QTreeWidget>
#include <QtTest>

namespace listdlg {

// The texts of column c, top row first.
inline QStringList column(const QTreeWidget* list, int c) {
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        out << list->topLevelItem(r)->text(c);
    return out;
}

// The rows painted as selected.
inline QList<int> redRows(const QTreeWidget* list) {
    QList<int> out;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->background(1).color() == QColor(Qt::red))
            out << r;
    return out;
}

// What a scanner does: types the text into entry and ends it with Enter.
inline void scan(QLineEdit* entry, const QString& text) {
    QTest::keyClicks(entry, text);
    QTest::keyClick(entry, Qt::Key_Return);
}

// The station's substitute file: a two-line header, then one "Source ID=" line per entry.
inline void writeSubstituteFile(const QStringList& entries) {
    QStringList lines{"//----//", "// header //"};
    for (const QString& e : entries)
        lines << "Source ID=" + e;
    QVERIFY(textfile::replace(SettingsStore::filePath("Substitute code.txt"), lines));
}

} // namespace listdlg
