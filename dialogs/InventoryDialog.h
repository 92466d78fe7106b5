#pragma once

#include "dialogs/TouchDialog.h"

#include <QBrush>
#include <QString>
#include <functional>
#include <vector>

class SettingsStore;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Inventory Form": lists the remainders of the store's inventory, finds a source by the on-screen
// keyboard or a scan, and deletes entries from the store's map (the caller writes the file).
// Always ends with OK; iDel tells the caller whether a deletion was confirmed.
class InventoryDialog : public TouchDialog {
    Q_OBJECT
public:
    explicit InventoryDialog(SettingsStore& data, QWidget* parent = nullptr);

    DialogResult ShowDialog() override;

    // 1 once a deletion was confirmed with Yes, whether or not the code prompt let it through.
    int iDel = 0;

    // Row of the selection, -1 when none.
    int selectedRow() const { return m_selected; }
    // Looks the text up among the listed source IDs, as a scan or the keyboard would.
    void searchSourceID(const QString& text);
    // Selects a row as a touch on it does.
    void selectRow(int row);

    // The prompts the dialog opens; tests replace them so that no nested window has to be driven.
    std::function<void(const QString&, const QString&, const QString&)> warning; // three-line warning
    std::function<bool(const QString&, const QString&)> question;                // true on Yes
    std::function<bool()> authorize;                                             // operator code prompt
    std::function<bool(const QString& prompt, QString& text)> keyboard;          // true on OK

    QLabel* lblSourceID = nullptr;
    QLineEdit* tbSourceID = nullptr;
    QTreeWidget* lstvInventory = nullptr;
    QPushButton* btClose = nullptr;
    QPushButton* btDelete = nullptr;

public slots:
    void reject() override; // Escape closes with OK like "Close"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void listInventory();
    void btDelete_Click();
    void openKeyboard();
    void clearSelection();
    void focusInput();

    SettingsStore& m_data;
    int m_selected = -1;
    std::vector<QBrush> m_formerBackground; // of the selected row, per column
};
