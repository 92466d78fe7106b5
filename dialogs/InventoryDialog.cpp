/*
 * Lists each entry of the store's myInventory as a numbered row, finds a row by scan or on-screen
 * keyboard, and deletes it from the map. Each nested prompt goes through the four std::function
 * members set in the constructor, so they can be replaced after construction. The selection is not
 * Qt's own: it is a red background painted on one row. m_selected holds that row and
 * m_formerBackground its former brushes, and the two must change together. The entry box is
 * cleared and focused again after each search and deletion so the next scan starts empty.
 */
#include "dialogs/InventoryDialog.h"

#include "dialogs/AccessCodePrompt.h"
#include "dialogs/EnterKey.h"
#include "dialogs/Keyboard.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/TouchStyle.h"
#include "store/InventoryChanges.h"
#include "store/UsDateTime.h"
#include "store/SettingsStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// ColCount is the number of columns and bounds every loop over them.
enum Column { ColNo, ColSourceID, ColRemainder, ColTime, ColCount };
}

InventoryDialog::InventoryDialog(SettingsStore& data, QWidget* parent) : TouchDialog(parent), m_data(data) {
    setWindowTitle("Inventory Form");
    setWindowFlags(touch::windowFlags(false));
    setModal(true);
    setFont(touch::largeFont());

    lblSourceID = new QLabel("SourceID", this);
    tbSourceID = new QLineEdit(this);
    tbSourceID->setMinimumHeight(touch::px(touch::kEntryHeight));
    tbSourceID->installEventFilter(this);
    // The text is read before the callback runs, so clearing the box first does not empty the
    // search.
    touch::onEnter(tbSourceID, [this](const QString& text) {
        focusInput();
        searchSourceID(text);
    });

    // The red row is the selection; the list never takes the focus away from the scanner's box.
    lstvInventory = touch::makeRowList({"No", "SourceID", "Remainder", "Store  Time"}, this,
                                       [this](int row) { selectRow(row); });
    lstvInventory->setMinimumSize(touch::fitWidth(860), touch::px(400));

    btClose = touch::makeButton("Close", this);
    btDelete = touch::makeButton("Delete", this);
    // Enter belongs to the scanner's box, never to a button.
    btClose->setAutoDefault(false);
    btDelete->setAutoDefault(false);
    btDelete->setEnabled(false);
    // Close and reject both end with Accepted, so the dialog has only one outcome.
    connect(btClose, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDelete_Click(); });

    auto* search = new QHBoxLayout;
    search->addWidget(lblSourceID);
    search->addWidget(tbSourceID, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btDelete);
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(lstvInventory, 1);
    layout->addLayout(buttons);

    warning = [](const QString& a, const QString& b, const QString& c) {
        MessagePrompt frame(a, b, c);
        frame.ShowDialog();
    };
    question = [](const QString& a, const QString& b) {
        MessagePrompt frame(a, b);
        return frame.ShowDialog() == DialogResult::Yes;
    };
    // The operator code check is made against the store passed in.
    authorize = [this] { return authoPrompt(m_data, this); };
    keyboard = [this](const QString& prompt, QString& text) {
        Keyboard kb(this);
        kb.lblEntry->setText(prompt);
        if (kb.ShowDialog() != DialogResult::OK)
            return false;
        text = kb.textBoxNum();
        return true;
    };

    listInventory();
}

// The result of exec is ignored; the caller learns of a deletion from iDel.
DialogResult InventoryDialog::ShowDialog() {
    exec();
    return DialogResult::OK;
}

void InventoryDialog::listInventory() {
    lstvInventory->clear();
    int no = 0;
    // Rows follow the iteration order of myInventory, numbered from 0.
    for (const auto& [sourceId, entry] : m_data.myInventory) {
        auto* item = new QTreeWidgetItem(lstvInventory);
        item->setText(ColNo, QString::number(no++));
        item->setText(ColSourceID, sourceId);
        item->setText(ColRemainder, entry.getRemainder());
        item->setText(ColTime, usdate::format(entry.getDt()));
    }
    for (int c = 0; c < ColCount; ++c)
        lstvInventory->resizeColumnToContents(c);
}

// Focus goes to the box after the base show, so the first scan lands there.
void InventoryDialog::showEvent(QShowEvent* event) {
    TouchDialog::showEvent(event);
    focusInput();
}

void InventoryDialog::reject() {
    done(QDialog::Accepted);
}

bool InventoryDialog::eventFilter(QObject* watched, QEvent* event) {
    // A tap on the box opens the on-screen keyboard instead of editing in place.
    if (watched == tbSourceID && event->type() == QEvent::MouseButtonRelease) {
        openKeyboard();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void InventoryDialog::openKeyboard() {
    QString text;
    // An empty keyboard member is skipped, and only text confirmed with OK is searched.
    if (keyboard && keyboard("SourceID", text)) {
        focusInput();
        searchSourceID(text);
    }
}

void InventoryDialog::focusInput() {
    tbSourceID->clear();
    tbSourceID->setFocus();
}

void InventoryDialog::searchSourceID(const QString& text) {
    // A stray Enter on an empty box is not a search.
    if (text.isEmpty())
        return;
    for (int row = 0; row < lstvInventory->topLevelItemCount(); ++row) {
        // The match is exact and case-sensitive against the listed text, and the first match wins.
        // A row that is already selected is left as it is.
        if (lstvInventory->topLevelItem(row)->text(ColSourceID) == text) {
            if (row != m_selected)
                selectRow(row);
            return;
        }
    }
    warning("Source ID: " + text, " not in the list of inventory !", "Try Again ");
}

void InventoryDialog::selectRow(int row) {
    // Out-of-range rows are ignored. For a new row, the old row's brushes are restored, then the
    // new row's brushes are saved per column before it is painted red.
    if (row < 0 || row >= lstvInventory->topLevelItemCount())
        return;
    if (row != m_selected) {
        clearSelection();
        QTreeWidgetItem* item = lstvInventory->topLevelItem(row);
        m_formerBackground.clear();
        for (int c = 0; c < ColCount; ++c) {
            m_formerBackground.push_back(item->background(c));
            item->setBackground(c, QColor(Qt::red));
        }
        m_selected = row;
        lstvInventory->scrollToItem(item);
    }
    // Delete is enabled even when the row was already selected.
    btDelete->setEnabled(true);
}

void InventoryDialog::clearSelection() {
    // Brushes are restored only if the row still exists, and only for as many columns as were
    // saved.
    if (m_selected >= 0 && m_selected < lstvInventory->topLevelItemCount()) {
        QTreeWidgetItem* item = lstvInventory->topLevelItem(m_selected);
        for (int c = 0; c < ColCount && c < int(m_formerBackground.size()); ++c)
            item->setBackground(c, m_formerBackground[size_t(c)]);
    }
    m_selected = -1;
    m_formerBackground.clear();
}

void InventoryDialog::btDelete_Click() {
    if (m_selected < 0)
        return;
    // Confirm first, then set iDel, then check the code. A refused code leaves the row, the
    // selection and iDel at 1.
    if (!question("Delete this item ?", "Are you sure"))
        return;
    iDel = 1;
    if (!authorize())
        return;

    const int row = m_selected;
    QTreeWidgetItem* item = lstvInventory->topLevelItem(row);
    // The map entry is removed by the source ID shown in the row, and the change is reported with
    // an empty remainder and the current time.
    m_data.myInventory.remove(item->text(ColSourceID));
    inventorychanges::changed(item->text(ColSourceID), InventoryEntry(QString(), QDateTime::currentDateTime()), true);
    // The selection is reset without restoring brushes, since its row is about to go.
    m_selected = -1;
    m_formerBackground.clear();
    // takeTopLevelItem only detaches the item; deleting it frees it.
    delete lstvInventory->takeTopLevelItem(row);
    // The rows after the deleted one are renumbered: deleting row 2 of 5 turns the old rows 3 and
    // 4 into rows 2 and 3.
    for (int r = row; r < lstvInventory->topLevelItemCount(); ++r)
        lstvInventory->topLevelItem(r)->setText(ColNo, QString::number(r));
    btDelete->setEnabled(false);
    focusInput();
}
