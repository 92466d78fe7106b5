#pragma once

#include "platform/widgets/DialogResult.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;
class SettingsStore;

// "View Sampled Data": the rows of a saved result workbook, under the layout its number of used
// columns names (5 a totalize workbook, 8 a batch one, any other none). It only displays.
class SampledDataViewer : public QDialog {
    Q_OBJECT
public:
    // i: the worksheet's number of used columns; sp: the settings store (only kept).
    SampledDataViewer(int i, SettingsStore* sp, QWidget* parent = nullptr);

    // True: read-only, left only through "Cancel" or the close control.
    void setEditFlag(bool iF);
    // Starts a new row whose "No" is i.
    void itemListRow(int i);
    // Adds str as the next cell of the current row.
    void itemListCol(const QString& str);
    DialogResult ShowDialog();

    // The column titles of a layout; empty for a column count without one.
    static QStringList columnTitles(int columns);
    int iCol() const { return m_iCol; }
    int iSum() const { return m_iSum; }

    QLabel* lblTitle;
    QTreeWidget* lstvSample;
    QPushButton* btCancel;

private:
    int m_iCol;
    int m_iSum = 0;
    SettingsStore* m_cpData;
    bool m_readOnly = true;
};
