#pragma once

#include "dialogs/TouchDialog.h"

#include <QBrush>
#include <QChar>
#include <QString>
#include <functional>
#include <vector>

class SettingsStore;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "Substitute": asks, when a batch is to be finished with another seed, for the substitute ID, typed,
// scanned or taken from the substitute list. On OK the caller reads subID, and bFlag, true when the
// operator accepted a scanned ID found in the list.
class SubstituteDialog : public TouchDialog {
    Q_OBJECT
public:
    explicit SubstituteDialog(QWidget* parent = nullptr);

    // OK, or Cancel when closed any other way than by OK.
    DialogResult ShowDialog() override;

    void passPoint(SettingsStore* data) { m_data = data; }
    // Reads the substitute file into the store and lists its entries split at the delimiter in use.
    void listSubID();
    void listSubID(QChar c);

    QString subID;
    bool bFlag = false;

    int selectedRow() const { return m_selected; }
    // What Enter in the input box does with a scanned substitute ID.
    void scanCode(const QString& text);
    // Selects a row as a touch on it does.
    void selectRow(int row);

    // The prompts the dialog opens; tests replace them so that no nested window has to be driven.
    std::function<bool(const QString&, const QString&)> question; // true on Yes

    QLabel* lblSubCode = nullptr;
    QLineEdit* tbSubCode = nullptr;
    QLabel* lblSubIDList = nullptr;
    QTreeWidget* lstvSubID = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btOK_Click();
    void clearSelection();
    void focusInput();

    SettingsStore* m_data = nullptr;
    int m_selected = -1;
    std::vector<QBrush> m_formerBackground;
};
