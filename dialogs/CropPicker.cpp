/*
 * Lets the operator pick a crop from the store's table, shown as named buttons in pages of
 * kPerPage slots, or load a stored program instead. setCropPara takes the store and resets to the
 * first page. redraw fills the slots for iCurrent_Page, and the arrow buttons move between pages.
 * Picking a crop or running a stored program writes the choice into the store, sets iFlag and
 * finishes. "Previous Page" and reject finish with Retry, which exitCode turns into Rejected; the
 * other outcomes give Accepted.
 */
#include "dialogs/CropPicker.h"

#include "dialogs/SetupField.h"
#include "dialogs/TouchStyle.h"
#include "dialogs/StoredProgramList.h"
#include "store/SettingsStore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {
// A page with fewer crops leaves their slots empty, so nothing on the next page moves under a finger.
void keepSlot(QWidget* w) {
    // Keeps a hidden widget's space in the layout.
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}
} // namespace

CropPicker::CropPicker(int mode, QWidget* parent)
    : TouchDialog(parent, touch::windowFlags(false)), counterMode(mode) {
    setWindowTitle("Croplist");
    setModal(true);

    lblHeading = new QLabel("Select Crop", this);
    lblHeading->setFont(touch::largeFont(touch::kTextPt + 6, true));
    lblHeading->setAlignment(Qt::AlignCenter);

    auto* grid = new QGridLayout;
    grid->setSpacing(16);
    for (int k = 0; k < kPerPage; ++k) {
        QPushButton* b = touch::makeButton(QString(), this);
        b->setObjectName(QString("cropButton%1").arg(k));
        b->setMinimumSize(touch::px(220), touch::px(96));
        b->setAutoDefault(false);
        keepSlot(b);
        b->hide();
        // The slot index is captured; the row is worked out at click time from the current page.
        connect(b, &QPushButton::clicked, this, [this, k] { chooseCrop(k); });
        grid->addWidget(b, k / 3, k % 3);
        sButton[k] = b;
    }

    btPrevPage = touch::makeButton("<", this);
    btNextPage = touch::makeButton(">", this);
    btPrevious = touch::makeButton("Previous Page", this);
    btRunStored = touch::makeButton("Run Stored Setting", this);
    for (QPushButton* b : {btPrevPage, btNextPage, btRunStored})
        b->setAutoDefault(false);
    btPrevious->setDefault(true);
    keepSlot(btPrevPage);
    keepSlot(btNextPage);
    btPrevPage->hide();
    btNextPage->hide();

    connect(btNextPage, &QPushButton::clicked, this, &CropPicker::nextPage);
    connect(btPrevPage, &QPushButton::clicked, this, &CropPicker::prevPage);
    connect(btPrevious, &QPushButton::clicked, this, &CropPicker::previousPage);
    connect(btRunStored, &QPushButton::clicked, this, &CropPicker::runStoredSetting);

    auto* paging = new QHBoxLayout;
    paging->addWidget(btPrevPage);
    paging->addStretch();
    paging->addWidget(btNextPage);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btPrevious);
    bottom->addStretch();
    bottom->addWidget(btRunStored);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->addWidget(lblHeading);
    layout->addLayout(grid);
    layout->addLayout(paging);
    layout->addLayout(bottom);
}

void CropPicker::setCropPara(SettingsStore* iHan) {
    cropHandle = iHan;
    // Clamped to the table size, so a corrupt count cannot index past cropParam. A null store
    // gives an empty picker.
    iSize = iHan ? qBound(0, iHan->m_iSize, int(SettingsStore::kMaxRows)) : 0;
    // Rounds up. For example, with nine slots a page, 20 crops give 3 pages and restNo 2. An empty
    // table gives 0 pages, and every slot stays hidden.
    iPageMax = (iSize + kPerPage - 1) / kPerPage;
    restNo = iSize % kPerPage;
    iCurrent_Page = 0;
    redraw();
    btPrevPage->hide();
    btNextPage->setVisible(iPageMax > 1);
    btRunStored->setVisible(counterMode != 0);
}

void CropPicker::redraw() {
    const bool lastPage = iCurrent_Page + 1 >= iPageMax;
    for (int k = 0; k < kPerPage; ++k) {
        const int row = kPerPage * iCurrent_Page + k;
        // A slot is shown only for a real row; cropHandle is read only then, so it is never null
        // here.
        const bool shown = row < iSize && !(lastPage && restNo > 0 && k >= restNo);
        sButton[k]->setText(shown ? cropHandle->cropParam[row][0] : QString());
        sButton[k]->setVisible(shown);
        sButton[k]->setEnabled(shown);
    }
}

void CropPicker::nextPage() {
    // Guards against a stale click past the last page. The buttons are also hidden at the ends.
    if (iCurrent_Page + 1 >= iPageMax)
        return;
    ++iCurrent_Page;
    redraw();
    btPrevPage->show();
    if (iCurrent_Page + 1 == iPageMax)
        btNextPage->hide();
}

void CropPicker::prevPage() {
    if (iCurrent_Page == 0)
        return;
    --iCurrent_Page;
    redraw();
    btNextPage->show();
    if (iCurrent_Page == 0)
        btPrevPage->hide();
}

void CropPicker::chooseCrop(int k) {
    const int row = kPerPage * iCurrent_Page + k;
    if (!cropHandle || row >= iSize)
        return;
    const auto& crop = cropHandle->cropParam[row];
    // Selection, name and delay are stored before finishing, so the owner reads them from the
    // store.
    cropHandle->setiSelected(row);
    cropHandle->Cropname = crop[0];
    // A delay cell that is not a number would send a zero delay to the card: keep the one in force.
    cropHandle->iDelaytime = setup::toInt(crop[3], cropHandle->iDelaytime);
    iFlag = "Next";
    // Cancel still maps to Accepted in exitCode. The owner tells the outcomes apart by iFlag.
    finish(DialogResult::Cancel);
}

void CropPicker::previousPage() {
    iFlag = "Back";
    finish(DialogResult::Retry);
}

void CropPicker::runStoredSetting() {
    if (!cropHandle)
        return;
    // Set before the read, so iFlag stays "storePrm" even when there are no programs or the list
    // is cancelled.
    iFlag = "storePrm";
    // The stored programs are read into a store of their own; the crop table stays as it is.
    auto programs = std::make_unique<SettingsStore>();
    if (!programs->readStoredPrm("stored program.txt")) {
        setup::notice("No Stored program !");
        return;
    }
    StoredProgramList list(false, this);
    list.setPara(programs.get());
    if (list.ShowDialog() != DialogResult::OK)
        return;

    // Program row: 0 name, 1 sensitivity, 2 high speed, 3 low speed, 4 delay. The gap cells are
    // not copied into the store.
    const auto& program = programs->cropParam[list.iSelected];
    cropHandle->Cropname = program[0];
    cropHandle->setSensi(program[1]);
    cropHandle->setfeedSpeed_h(program[2]);
    cropHandle->setfeedSpeed_l(program[3]);
    cropHandle->iDelaytime = setup::toInt(program[4], cropHandle->iDelaytime);
    // The program was confirmed in the editor, so the file gets its (possibly edited) rows back.
    if (!programs->writeStoredPrm(SettingsStore::filePath("stored program.txt"), 1))
        setup::notice("Failed to save stored program file !");
    // Finishes as Accepted whether or not the write succeeded.
    finish(DialogResult::Cancel);
}

int CropPicker::exitCode(DialogResult result) const {
    // Only Retry, used by "Previous Page", maps to Rejected.
    return result == DialogResult::Retry ? QDialog::Rejected : QDialog::Accepted;
}

void CropPicker::reject() {
    // Closing by any reject path behaves like "Previous Page".
    previousPage();
}

void CropPicker::keyPressEvent(QKeyEvent* event) {
    // Escape is swallowed before QDialog can turn it into reject. Other keys go on to the default
    // handling.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
