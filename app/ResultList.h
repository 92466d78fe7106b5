#pragma once

#include "store/ResultRow.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The result list of the counting screen (lstvList): rows of text cells numbered in cell 0, each
// with a check mark and a background colour. Interface thread only.
//
// The widget always has kColumns columns; a count mode shows the first few under its own titles.
// A row may carry more cells than the widget shows (a totalize remainder is appended as a further
// cell); those are kept with the row and handed to the record writers.
class ResultList {
public:
    static constexpr int kColumns = 9;

    explicit ResultList(QWidget* parent);

    QTreeWidget* widget() const { return m_tree; }

    // Shows the given titles on the first columns and hides the others; no titles hides them all.
    void setColumns(const QStringList& titles);
    QStringList columnTitles() const;

    // Appends a row whose cell 0 is number and whose next cells are cells.
    QTreeWidgetItem* addRow(int number, const QStringList& cells = {});
    // The row whose cell 0 is exactly the number's text, or null.
    QTreeWidgetItem* findRow(int number) const;
    int rowCount() const;
    QTreeWidgetItem* rowAt(int index) const;
    void removeRow(QTreeWidgetItem* row);
    // Empties the cells of the given rows (either may be null), then removes every row.
    void clear(QTreeWidgetItem* entryRow = nullptr, QTreeWidgetItem* currentRow = nullptr);

    static int cellCount(const QTreeWidgetItem* row);
    static QString cell(const QTreeWidgetItem* row, int index);
    // Sets a cell, making the row long enough for it.
    static void setCell(QTreeWidgetItem* row, int index, const QString& text);
    static void appendCell(QTreeWidgetItem* row, const QString& text);

    static bool isChecked(const QTreeWidgetItem* row);
    static void setChecked(QTreeWidgetItem* row, bool checked);
    static QColor color(const QTreeWidgetItem* row);
    static void setColor(QTreeWidgetItem* row, const QColor& colour);

    void scrollTo(QTreeWidgetItem* row);

    // A copy of every row in list order (at least kColumns cells each), for the record writers.
    ResultRows rows() const;

    // The colours that mark a row's state.
    static QColor red() { return QColor(255, 0, 0); }
    static QColor blueViolet() { return QColor(138, 43, 226); }
    static QColor green() { return QColor(0, 128, 0); }
    static QColor lightPink() { return QColor(255, 182, 193); }
    static QColor purple() { return QColor(128, 0, 128); }

private:
    QTreeWidget* m_tree;
};
