/*
 * Shows the store's program rows as a No/Name list and changes them in place. setPara binds the
 * store, fills the list and selects row 0, and a tap makes a row current. editCurrent copies the
 * current row's first seven fields into a CropParameterEditor and back on OK. deleteCurrent shifts
 * later rows up and shortens the table. Every confirmed change sets iFlag, and the action buttons
 * are enabled only while rows exist.
 */
#include "dialogs/StoredProgramList.h"

#include "dialogs/TouchStyle.h"
#include "dialogs/CropParameterEditor.h"
#include "store/SettingsStore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

StoredProgramList::StoredProgramList(bool bFlag, QWidget* parent)
    : TouchDialog(parent, touch::windowFlags(false)), bEdit(bFlag) {
    setWindowTitle("storedProgram");
    setModal(true);

    lblHeading = new QLabel("Stored Program List", this);
    lblHeading->setFont(touch::largeFont(touch::kTextPt + 6, true));
    lblHeading->setAlignment(Qt::AlignCenter);

    lstvProgram = new QTreeWidget(this);
    lstvProgram->setColumnCount(2);
    lstvProgram->setHeaderLabels({"No", "Name"});
    lstvProgram->setRootIsDecorated(false);
    lstvProgram->setFont(touch::largeFont());
    lstvProgram->header()->setFont(touch::largeFont(touch::kTextPt, true));
    lstvProgram->setColumnWidth(0, 90);
    lstvProgram->setMinimumSize(touch::fitWidth(520), touch::px(360));
    lstvProgram->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(lstvProgram, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { setCurrent(lstvProgram->indexOfTopLevelItem(item)); });

    btSelect = touch::makeButton("Select", this);
    btEdit = touch::makeButton("Edit", this);
    btDelete = touch::makeButton("Delete", this);
    btExit = touch::makeButton("Exit", this);
    for (QPushButton* b : {btSelect, btEdit, btDelete, btExit})
        b->setAutoDefault(false);
    // Select mode shows only "Select"; edit mode shows "Edit" and "Delete". "Exit" is always
    // shown.
    btSelect->setVisible(!bEdit);
    btEdit->setVisible(bEdit);
    btDelete->setVisible(bEdit);

    connect(btSelect, &QPushButton::clicked, this, &StoredProgramList::select);
    connect(btEdit, &QPushButton::clicked, this, [this] { editCurrent(); });
    connect(btDelete, &QPushButton::clicked, this, &StoredProgramList::deleteCurrent);
    connect(btExit, &QPushButton::clicked, this, [this] { finish(DialogResult::Cancel); });

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(16);
    buttons->addWidget(btSelect);
    buttons->addWidget(btEdit);
    buttons->addWidget(btDelete);
    buttons->addStretch();
    buttons->addWidget(btExit);

    auto* body = new QHBoxLayout;
    body->addWidget(lstvProgram, 1);
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(lblHeading);
    layout->addLayout(body);
}

void StoredProgramList::setPara(SettingsStore* h) {
    crpData = h;
    // The store's count is clamped to 0 to kMaxRows, so fillList never indexes past cropParam; a
    // null store gives an empty list.
    iSize = h ? qBound(0, h->m_iSize, int(SettingsStore::kMaxRows)) : 0;
    fillList();
    // On an empty list setCurrent does nothing and iSelected keeps its value.
    setCurrent(0);
    updateButtons();
}

void StoredProgramList::fillList() {
    lstvProgram->clear();
    for (int row = 0; row < iSize; ++row)
        new QTreeWidgetItem(lstvProgram, {QString::number(row), crpData->cropParam[row][0]});
}

void StoredProgramList::setCurrent(int row) {
    // An out-of-range row is ignored and the previous selection stays.
    if (row < 0 || row >= iSize)
        return;
    iSelected = row;
    lstvProgram->setCurrentItem(lstvProgram->topLevelItem(row));
}

void StoredProgramList::updateButtons() {
    const bool any = iSize > 0;
    btSelect->setEnabled(any);
    btEdit->setEnabled(any);
    btDelete->setEnabled(any);
}

bool StoredProgramList::editCurrent() {
    if (!crpData || iSelected < 0 || iSelected >= iSize)
        return false;
    auto& program = crpData->cropParam[iSelected];
    CropParameterEditor editor(crpData, 2, this);
    editor.setWindowTitle("Edit Crop");
    // Only the first seven fields travel to the editor and back; any later fields of the row are
    // untouched.
    for (int i = 0; i < 7; ++i)
        editor.strCrop[i] = program[i];
    editor.setPara(2);
    if (editor.ShowDialog() != DialogResult::OK)
        return false;
    for (int i = 0; i < 7; ++i)
        program[i] = editor.strCrop[i];
    // Only the name cell is refreshed, because the row's position and number do not change.
    lstvProgram->topLevelItem(iSelected)->setText(1, program[0]);
    iFlag = true;
    return true;
}

void StoredProgramList::select() {
    // "Select" goes through the editor: cancelling the edit keeps the list open.
    if (editCurrent())
        finish(DialogResult::OK);
}

void StoredProgramList::deleteCurrent() {
    if (!crpData || iSelected < 0 || iSelected >= iSize)
        return;
    auto& table = crpData->cropParam;
    // Deleting row 1 of 4 moves rows 2 and 3 up to 1 and 2, clears row 3 and leaves iSize at 3.
    for (int row = iSelected; row + 1 < iSize; ++row)
        table[row] = table[row + 1];
    table[iSize - 1] = {};
    --iSize;
    // The store's count follows the dialog's count so that both describe the shortened table.
    crpData->m_iSize = iSize;
    delete lstvProgram->takeTopLevelItem(iSelected);
    // Numbers are positions, so every remaining row is renumbered.
    for (int row = 0; row < iSize; ++row)
        lstvProgram->topLevelItem(row)->setText(0, QString::number(row));
    // The selection returns to row 0. After the last row is deleted, setCurrent does nothing and
    // updateButtons disables the actions.
    iSelected = 0;
    setCurrent(0);
    iFlag = true;
    updateButtons();
}
