#pragma once

#include "platform/widgets/DialogResult.h"
#include "store/ResultRow.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

// "View Counted Sample": a read-only list of the finished rows of the running count, under the
// layout of its count mode. Left only through "Ok" (or Enter).
class CountedSampleViewer : public QDialog {
    Q_OBJECT
public:
    enum class Layout { None, Totalize, Batch };

    // t: the count mode of the current count.
    explicit CountedSampleViewer(char t, QWidget* parent = nullptr);

    // Sets the columns for the count mode: '0' and remote '5' totalize; '1' to '4' and remote '6', '7'
    // batch; any other mode none.
    void listControl();
    // Adds a row: "No" = i, then the cells of sub under this layout's titles.
    void itemList(int i, const ResultRow& sub);
    DialogResult ShowDialog();

    Layout layout() const { return m_layout; }
    static Layout layoutFor(char countMode);
    // The texts a result-list row shows under the layout's columns after "No".
    static QStringList columnTexts(char countMode, const ResultRow& sub);

    QLabel* lblTitle;
    QTreeWidget* lstvSample;
    QPushButton* btOk;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    char m_mode;
    Layout m_layout = Layout::None;
};
