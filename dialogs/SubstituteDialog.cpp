/*
 * Lists the substitute file's entries and settles which substitute ID the operator uses. listSubID
 * reloads the rows from the store. A tap or a matching scan selects a row by painting it red and
 * copying its substitute ID into the input box. scanCode asks question for consent before
 * btOK_Click copies the box into subID and accepts. selectRow and clearSelection share m_selected
 * and m_formerBackground, the highlighted row and its saved backgrounds, so the colours can be
 * restored.
 */
#include "dialogs/SubstituteDialog.h"

#include "dialogs/EnterKey.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/TouchStyle.h"
#include "dialogs/SubstituteListEditor.h"
#include "platform/widgets/Services.h"
#include "store/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// ColCount is the number of columns and bounds every per-column loop.
enum Column { ColNo, ColSource, ColSubstitute, ColCount };
}

SubstituteDialog::SubstituteDialog(QWidget* parent) : TouchDialog(parent) {
    setWindowTitle("Substitute");
    setWindowFlags(touch::windowFlags(false));
    setModal(true);
    setFont(touch::largeFont());

    lblSubCode = new QLabel("Substitute code:", this);
    tbSubCode = new QLineEdit(this);
    tbSubCode->setMinimumHeight(touch::px(touch::kEntryHeight));
    touch::onEnter(tbSubCode, [this](const QString& text) { scanCode(text); });

    lblSubIDList = new QLabel("Substitute ID List", this);
    lstvSubID =
        touch::makeRowList({"No", "Source ID", "Substitute ID"}, this, [this](int row) { selectRow(row); });
    lstvSubID->setMinimumSize(touch::fitWidth(640), touch::px(320));

    btOK = touch::makeButton("OK", this);
    btCancel = touch::makeButton("Cancel", this);
    btCancel->setAutoDefault(false);
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, [this] { btOK_Click(); });
    // Cancel rejects, which ShowDialog reports as Cancel.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* code = new QHBoxLayout;
    code->addWidget(lblSubCode);
    code->addWidget(tbSubCode, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(code);
    layout->addWidget(lblSubIDList);
    layout->addWidget(lstvSubID, 1);
    layout->addLayout(buttons);

    // The default prompt opens a MessagePrompt and counts only Yes as consent.
    question = [](const QString& a, const QString& b) {
        return MessagePrompt(a, b).ShowDialog() == DialogResult::Yes;
    };
}

DialogResult SubstituteDialog::ShowDialog() {
    return exec() == QDialog::Accepted ? DialogResult::OK : DialogResult::Cancel;
}

void SubstituteDialog::listSubID() {
    // Without a store the delimiter is an empty QChar, and the other overload then reports the
    // read failure.
    listSubID(m_data ? m_data->delimiter() : QChar());
}

void SubstituteDialog::listSubID(QChar c) {
    lstvSubID->clear();
    // Clearing the list deletes its items, so the selection state is reset rather than restored.
    m_selected = -1;
    m_formerBackground.clear();
    // A missing store or an unreadable file leaves the list empty, and scanCode then closes the
    // dialog on the next Enter.
    if (!m_data || !m_data->readSubstitute()) {
        services::messageBox().show("Open Substitute code file failed !", "Read File Frame");
    } else {
        // The stored count is clamped to 0 to kMaxSubsti, and rows are numbered from 1.
        const int n = std::clamp(m_data->substiIDNo, 0, SettingsStore::kMaxSubsti);
        for (int i = 0; i < n; ++i) {
            const auto [source, substitute] = SubstituteListEditor::splitEntry(m_data->substiID[size_t(i)], c);
            auto* item = new QTreeWidgetItem(lstvSubID);
            item->setText(ColNo, QString::number(i + 1));
            item->setText(ColSource, source);
            item->setText(ColSubstitute, substitute);
        }
        for (int col = 0; col < ColCount; ++col)
            lstvSubID->resizeColumnToContents(col);
    }
    tbSubCode->setFocus();
}

void SubstituteDialog::showEvent(QShowEvent* event) {
    TouchDialog::showEvent(event);
    tbSubCode->setFocus();
}

void SubstituteDialog::focusInput() {
    tbSubCode->clear();
    tbSubCode->setFocus();
}

void SubstituteDialog::scanCode(const QString& text) {
    // An empty list offers nothing to choose, so any Enter, even on an empty box, rejects the
    // dialog.
    if (lstvSubID->topLevelItemCount() == 0) {
        reject();
        return;
    }
    // A stray Enter on an empty box is not a scan.
    if (text.isEmpty())
        return;
    int found = -1;
    // The first row whose substitute ID equals the text exactly, case and blanks included, wins.
    for (int row = 0; row < lstvSubID->topLevelItemCount() && found < 0; ++row) {
        if (lstvSubID->topLevelItem(row)->text(ColSubstitute) == text)
            found = row;
    }
    bool yes = false;
    if (found >= 0) {
        selectRow(found);
        // selectRow copied the row's substitute ID, which is the scanned text.
        const bool sameSource = m_data && lstvSubID->topLevelItem(found)->text(ColSource) == m_data->SourceID;
        // sameSource only picks the wording of the notice; both cases ask the same question.
        yes = question(sameSource ? "Substitute ID is in the list"
                                  : "Substitute ID is in the list but not match",
                       "Are you sure to use this ID ?");
    } else {
        // An ID that is not listed can still be used after Yes; bFlag is then false.
        yes = question("Substitute ID is not in the list or not match", "Are you sure to use this ID ?");
    }
    if (!yes) {
        // On No the box is cleared for another scan, and any highlighted row stays.
        focusInput();
        return;
    }
    // bFlag is true for a listed ID the operator confirmed, even when its source differs.
    bFlag = found >= 0;
    btOK_Click();
}

void SubstituteDialog::selectRow(int row) {
    if (row < 0 || row >= lstvSubID->topLevelItemCount())
        return;
    QTreeWidgetItem* item = lstvSubID->topLevelItem(row);
    // Reselecting the highlighted row skips repainting, so the saved backgrounds stay the row's
    // originals rather than red.
    if (row != m_selected) {
        clearSelection();
        for (int c = 0; c < ColCount; ++c) {
            m_formerBackground.push_back(item->background(c));
            item->setBackground(c, QColor(Qt::red));
        }
        m_selected = row;
        lstvSubID->scrollToItem(item);
    }
    tbSubCode->setText(item->text(ColSubstitute));
    tbSubCode->setFocus();
}

void SubstituteDialog::clearSelection() {
    // The bounds check covers a list cleared or shortened since the row was highlighted.
    if (m_selected >= 0 && m_selected < lstvSubID->topLevelItemCount()) {
        QTreeWidgetItem* item = lstvSubID->topLevelItem(m_selected);
        for (int c = 0; c < ColCount && c < int(m_formerBackground.size()); ++c)
            item->setBackground(c, m_formerBackground[size_t(c)]);
    }
    m_selected = -1;
    m_formerBackground.clear();
}

void SubstituteDialog::btOK_Click() {
    // subID takes the box's text as it stands, whether typed, scanned or copied from a row.
    subID = tbSubCode->text();
    accept();
}
