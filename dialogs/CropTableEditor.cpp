/*
 * Shows one row at a time of a copied crop table, through a combo box of crop names and six value
 * labels, and adds, edits and removes rows through a nested CropParameterEditor. ReciverData loads
 * the rows and their count; until it is called m_iSize is 0, so Edit and Remove stay disabled.
 * Each change writes to cropPara, keeps the combo items matching cell 0 of the rows in use, and
 * sets iFlag; finish clears iFlag on Cancel. m_iCurrent follows the row last shown, and
 * updateButtons runs again after any change to the count.
 */
#include "dialogs/CropTableEditor.h"

#include "dialogs/SetupField.h"
#include "dialogs/TouchStyle.h"
#include "dialogs/CropParameterEditor.h"
#include "platform/widgets/Services.h"
#include "store/SettingsStore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CropTableEditor::CropTableEditor(SettingsStore* iH, QWidget* parent)
    : TouchDialog(parent, touch::windowFlags(false)), crpData(iH) {
    setWindowTitle("CropParafile");
    setModal(true);

    cbCrop = new QComboBox(this);
    cbCrop->setFont(touch::largeFont(touch::kTextPt + 2));
    cbCrop->setMinimumHeight(touch::px(touch::kEntryHeight));
    cbCrop->setMinimumWidth(touch::px(320));
    // activated fires only on a user's choice, not on setCurrentIndex, so showCrop setting the
    // index does not call itself again.
    connect(cbCrop, &QComboBox::activated, this, [this](int index) { showCrop(index); });

    // The captions cover cells 0 to 5 only; the seventh cell of a row (kCells is 7) is neither
    // shown nor edited here.
    const char* captions[6] = {"1.Seed Name",      "2. Sensitivity",
                               "3. Feed Speed",    "4. Valve close delay time (ms)",
                               "5. Feed HoriGate", "6. Feed VerGate"};
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(12);
    for (int i = 0; i < 6; ++i) {
        auto* caption = new QLabel(captions[i], this);
        caption->setFont(touch::largeFont());
        lblValue[i] = new QLabel(this);
        lblValue[i]->setFont(touch::largeFont(touch::kTextPt, true));
        lblValue[i]->setMinimumWidth(touch::px(180));
        grid->addWidget(caption, i, 0);
        grid->addWidget(lblValue[i], i, 1);
    }

    btOk = touch::makeButton("Ok", this);
    btCancel = touch::makeButton("Cancel", this);
    btEdit = touch::makeButton("Edit", this);
    btAdd = touch::makeButton("Add ", this);
    btRemove = touch::makeButton("Remove", this);
    // Only Ok may be default; with autoDefault off, a focused side button does not take over
    // Enter.
    btOk->setDefault(true);
    for (QPushButton* b : {btCancel, btEdit, btAdd, btRemove})
        b->setAutoDefault(false);
    connect(btOk, &QPushButton::clicked, this, [this] { finish(DialogResult::OK); });
    connect(btCancel, &QPushButton::clicked, this, [this] { finish(DialogResult::Cancel); });
    connect(btEdit, &QPushButton::clicked, this, &CropTableEditor::editCurrent);
    connect(btAdd, &QPushButton::clicked, this, &CropTableEditor::addNew);
    connect(btRemove, &QPushButton::clicked, this, &CropTableEditor::removeCurrent);

    auto* side = new QVBoxLayout;
    side->setSpacing(16);
    side->addWidget(btAdd);
    side->addWidget(btEdit);
    side->addWidget(btRemove);
    side->addStretch();

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(cbCrop);
    left->addLayout(grid);
    body->addLayout(left, 1);
    body->addLayout(side);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btOk);
    bottom->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->addLayout(body);
    layout->addLayout(bottom);
    updateButtons();
}

// Copies the whole table and clamps the count into 0..kRows (60 becomes 50, -3 becomes 0). The
// combo is rebuilt from cell 0 of the rows in use. An out-of-range iCu falls back to row 0, and
// with no rows that clears the labels.
void CropTableEditor::ReciverData(int iS, int iCu, const Table& strData) {
    cropPara = strData;
    m_iSize = qBound(0, iS, kRows);
    cbCrop->clear();
    for (int row = 0; row < m_iSize; ++row)
        cbCrop->addItem(cropPara[row][0]);
    showCrop(iCu >= 0 && iCu < m_iSize ? iCu : 0);
    updateButtons();
}

void CropTableEditor::showCrop(int row) {
    // An out-of-range row resets m_iCurrent to 0 and blanks the labels, but leaves the combo's
    // selection as it was.
    if (row < 0 || row >= m_iSize) {
        m_iCurrent = 0;
        for (QLabel* l : lblValue)
            l->clear();
        return;
    }
    m_iCurrent = row;
    cbCrop->setCurrentIndex(row);
    for (int i = 0; i < 6; ++i)
        lblValue[i]->setText(cropPara[row][i]);
}

void CropTableEditor::updateButtons() {
    // The table holds 50 crops: a 51st has nowhere to go.
    btAdd->setEnabled(m_iSize < kRows);
    btEdit->setEnabled(m_iSize > 0);
    btRemove->setEnabled(m_iSize > 0);
}

void CropTableEditor::addNew() {
    if (m_iSize >= kRows)
        return;
    // Mode 0 with focus on field 0, so the new crop's name is entered first.
    CropParameterEditor editor(crpData, 0, this);
    editor.field[0]->setFocus();
    if (editor.ShowDialog() != DialogResult::OK)
        return;
    // The new row goes in at index m_iSize. Clearing it first also blanks the seventh cell left
    // over from a removed row. With 3 crops, the row is written at index 3, becomes combo item 3,
    // m_iSize becomes 4 and row 3 is shown.
    auto& row = cropPara[m_iSize];
    row = {};
    for (int i = 0; i < 6; ++i)
        row[i] = editor.strCrop[i];
    cbCrop->addItem(row[0]);
    ++m_iSize;
    showCrop(m_iSize - 1);
    iFlag = true;
    updateButtons();
}

void CropTableEditor::editCurrent() {
    if (m_iCurrent < 0 || m_iCurrent >= m_iSize)
        return;
    auto& row = cropPara[m_iCurrent];
    // Mode 1 editor preset with all six cells of the current row; nothing changes unless it ends
    // with OK.
    CropParameterEditor editor(crpData, 1, this);
    editor.setWindowTitle("Edit Crop");
    for (int i = 0; i < 6; ++i)
        editor.strCrop[i] = row[i];
    editor.setPara(1);
    if (editor.ShowDialog() != DialogResult::OK)
        return;
    // Because cell 0 is not copied back, the combo item text needs no update.
    for (int i = 1; i < 6; ++i) // the name stays
        row[i] = editor.strCrop[i];
    showCrop(m_iCurrent);
    iFlag = true;
}

void CropTableEditor::removeCurrent() {
    IMessageBox& box = services::messageBox();
    // At least one crop always remains.
    if (m_iSize <= 1) {
        box.show("Last item can not be removed !", "Alert");
        return;
    }
    if (box.show("Are you sure you want to Remove ?", "Caution", IMessageBox::Buttons::YesNo) !=
        DialogResult::Yes)
        return;
    // The rows after the removed one move up one place and the freed last row is blanked. With 4
    // crops, removing row 1 moves rows 2 and 3 to 1 and 2, clears row 3, leaves m_iSize at 3 and
    // drops combo item 1.
    const int gone = m_iCurrent;
    for (int row = gone; row + 1 < m_iSize; ++row)
        cropPara[row] = cropPara[row + 1];
    cropPara[m_iSize - 1] = {};
    --m_iSize;
    cbCrop->removeItem(gone);
    // After a removal at least one row is left, so row 0 is always valid here.
    showCrop(0);
    iFlag = true;
    updateButtons();
}

void CropTableEditor::finish(DialogResult result) {
    // Clearing iFlag on Cancel tells the caller not to copy the table back, even if rows were
    // changed before.
    if (result == DialogResult::Cancel)
        iFlag = false;
    TouchDialog::finish(result);
}
