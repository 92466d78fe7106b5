#pragma once

#include "dialogs/TouchDialog.h"

#include <QBrush>
#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class SettingsStore;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "subsIDlist": the substitute list editor. Lists the entries of "Substitute code.txt", finds an entry
// by a scanned source code, adds and deletes entries. OK hands back the entry list (subIDList); the
// caller stores and writes it. The store's entries are never changed here.
class SubstituteListEditor : public TouchDialog {
    Q_OBJECT
public:
    explicit SubstituteListEditor(QWidget* parent = nullptr);

    // OK, or Cancel when closed any other way than by OK.
    DialogResult ShowDialog() override;

    void passPoint(SettingsStore* data) { m_data = data; }
    // Reads the substitute file into the store and lists its entries split at the delimiter c.
    void listSubID(QChar c);

    // The entries in list order, built by OK.
    QStringList subIDList;
    // Entries in the list.
    int substiIDNo() const;
    // Row of the selection, -1 when none.
    int selectedRow() const { return m_selected; }

    // What Enter in the input box does with a scanned source code.
    void scanCode(const QString& text);
    // Selects a row as a touch on it does.
    void selectRow(int row);

    // An entry split at the first c: (source ID, substitute ID). Without c the whole text is the
    // source ID; an entry that begins with c has an empty source ID.
    static std::pair<QString, QString> splitEntry(const QString& entry, QChar c);

    // The prompts the dialog opens; tests replace them so that no nested window has to be driven.
    std::function<void(const QString&)> notice;
    std::function<bool(const QString&, const QString&)> question; // true on Yes
    // Operator code prompt; wrongCode is the notice for a wrong code. True when allowed.
    std::function<bool(const QString& wrongCode)> authorize;
    // The two-value input form; true on OK with both values.
    std::function<bool(QString& sourceId, QString& substituteId)> inputForm;

    QTreeWidget* lstvSubID = nullptr;
    QLabel* lblSubID = nullptr;
    QLineEdit* tbSubID = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addRow(const QString& sourceId, const QString& substituteId, const QString& entry);
    void btAdd_Click();
    void btDelete_Click();
    void btOK_Click();
    void clearSelection();
    void focusInput();
    QString sourceIdOfScan(const QString& text, bool* ok) const;

    SettingsStore* m_data = nullptr;
    QChar m_delimiter;
    int m_selected = -1;
    std::vector<QBrush> m_formerBackground;
};
