/*
 * Edits one crop row or one stored-program row through seven tappable fields, each opening a
 * keyboard or a bounded keypad. The owner builds it with the store and the mode, fills strCrop and
 * calls setPara. Each tap first passes setup::authorize. accept_ copies the fields back into
 * strCrop through cellOf, which maps screen fields to row cells for the mode. In add mode (0), the
 * fields unlock one after another, and OK waits until field 6 is confirmed and the first six
 * fields are filled.
 */
#include "dialogs/CropParameterEditor.h"

#include "dialogs/NumericKeypad.h"
#include "dialogs/Keyboard.h"
#include "dialogs/SetupField.h"
#include "dialogs/TouchStyle.h"
#include "store/SettingsStore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keypad bounds per field. Field 1 is entered by keyboard, so its bounds are unused. Field 7's
// upper bound of 0 is replaced by the value of field 6 at entry.
struct FieldSpec {
    const char* caption;
    const char* hint;
    int low;
    int up;
};

// Screen fields 1 to 7. Field 6 accepts up to 250 although its hint says 200; field 7's upper limit is
// the value in field 6.
const FieldSpec kSpec[CropParameterEditor::kFields] = {
    {"1. Seed Name", "", 0, 0},
    {"2. Sensitivity", "(1-10)", 1, 10},
    {"3. Valve close delay time", "(ms)", 50, 250},
    {"4. Feed HoriGate", "(1-20)", 1, 20},
    {"5. Feed VerGate", "(1-20)", 1, 20},
    {"6. Feed Speed high", "(1-200)", 1, 250},
    {"7. Feed Speed low", "", 1, 0},
};

// Crop row: name, sensitivity, speed, delay, hori gap, vert gap.
constexpr int kCropCell[CropParameterEditor::kFields] = {0, 1, 3, 4, 5, 2, -1};
// Stored-program row: name, sensitivity, high speed, low speed, delay, hori gap, vert gap.
constexpr int kProgramCell[CropParameterEditor::kFields] = {0, 1, 4, 5, 6, 2, 3};

} // namespace

int CropParameterEditor::cellOf(int mode, int f) {
    // Examples: in mode 1, field 3 (delay) maps to cell 3 and field 6 (speed) to cell 2. In mode
    // 2, field 3 maps to cell 4 and field 7 to cell 5. In crop modes field 7 maps to -1, but
    // callers stop at field 6 there.
    return (mode == 2 ? kProgramCell : kCropCell)[f - 1];
}

CropParameterEditor::CropParameterEditor(SettingsStore* iH, int iNo, QWidget* parent)
    : TouchDialog(parent, touch::windowFlags(false)), mode(iNo), crpData(iH) {
    setWindowTitle("Add Crop ");
    setModal(true);
    // Sized to the row length so accept_ can assign by cell index even when the owner never fills
    // strCrop.
    for (int i = 0; i < (mode == 2 ? 7 : 6); ++i)
        strCrop << QString();

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    for (int i = 0; i < kFields; ++i) {
        lblCaption[i] = new QLabel(kSpec[i].caption, this);
        lblCaption[i]->setFont(touch::largeFont());
        lblHint[i] = new QLabel(kSpec[i].hint, this);
        lblHint[i]->setFont(touch::largeFont());
        field[i] = new SetupField(this);
        field[i]->setObjectName(QString("field%1").arg(i + 1));
        const int f = i + 1;
        // f is 1-based, matching tapField.
        connect(field[i], &QPushButton::clicked, this, [this, f] { tapField(f); });
        grid->addWidget(lblCaption[i], i, 0);
        grid->addWidget(field[i], i, 1);
        grid->addWidget(lblHint[i], i, 2);
    }
    // The caption of field 3 is a long text; a tap on it opens the field too.
    btCaption3 = new QPushButton(this);
    btCaption3->setFlat(true);
    btCaption3->setFocusPolicy(Qt::NoFocus);
    btCaption3->setAutoDefault(false);
    auto* overlay = new QHBoxLayout(btCaption3);
    overlay->setContentsMargins(0, 0, 0, 0);
    // The caption label is moved into the button and made transparent to the mouse, so a tap on
    // the text reaches the button.
    grid->removeWidget(lblCaption[2]);
    overlay->addWidget(lblCaption[2]);
    lblCaption[2]->setAttribute(Qt::WA_TransparentForMouseEvents);
    btCaption3->setMinimumHeight(touch::px(touch::kEntryHeight));
    // The button knows nothing of the caption laid over it.
    btCaption3->setMinimumWidth(lblCaption[2]->sizeHint().width());
    grid->addWidget(btCaption3, 2, 0);
    connect(btCaption3, &QPushButton::clicked, this, [this] {
        // Checked because in add mode field 3 stays locked until field 2 is confirmed.
        if (field[2]->isEnabled())
            tapField(3);
    });

    const bool program = mode == 2;
    lblCaption[6]->setVisible(program);
    field[6]->setVisible(program);
    lblHint[6]->setVisible(program);

    if (mode == 0) {
        // In add mode only the name field starts enabled. Each confirmed entry unlocks the next
        // field.
        for (int i = 1; i < kFields; ++i)
            field[i]->setEnabled(false);
    } else {
        lblCaption[5]->setText("6.Feed Speed");
    }

    btOK = touch::makeButton("OK", this);
    btCancel = touch::makeButton("Cancel", this);
    btOK->setDefault(true);
    // In add mode OK is enabled later by updateOk.
    btOK->setEnabled(mode != 0);
    btCancel->setAutoDefault(false);
    connect(btOK, &QPushButton::clicked, this, &CropParameterEditor::accept_);
    connect(btCancel, &QPushButton::clicked, this, [this] { finish(DialogResult::Cancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    field[0]->setFocus();
}

void CropParameterEditor::setPara(int iNo) {
    const int shown = iNo == 2 ? 7 : 6;
    for (int f = 1; f <= shown; ++f) {
        const int cell = cellOf(iNo, f);
        // Cells missing from a short strCrop show as blank.
        field[f - 1]->setText(cell < strCrop.size() ? strCrop[cell] : QString());
    }
    // The name is locked whatever the mode, including mode 0.
    field[0]->setEnabled(false);
    btOK->setEnabled(iNo != 0);
}

void CropParameterEditor::tapField(int f) {
    if (f < 1 || f > kFields || !field[f - 1]->isEnabled() || !crpData)
        return;
    // A wrong or cancelled code drops the tap without a message.
    const setup::Access access = setup::authorize(*crpData, this, QString());
    if (access == setup::Access::Refused)
        return;
    if (f == 1)
        enterName();
    else
        enterNumber(f, access == setup::Access::GrantedAfterCode);
}

void CropParameterEditor::enterName() {
    Keyboard keyboard(this);
    keyboard.lblEntry->setText(kSpec[0].caption);
    if (keyboard.ShowDialog() != DialogResult::OK)
        return;
    const QString name = setup::fileSafeName(keyboard.textBoxNum());
    if (setup::refusedName(name))
        return;
    // An empty name becomes "e1000". In add mode a name unlocks field 2.
    field[0]->setText(name.isEmpty() ? "e1000" : name);
    if (mode == 0)
        field[1]->setEnabled(true);
    updateOk();
}

void CropParameterEditor::enterNumber(int f, bool askedForCode) {
    SetupField* box = field[f - 1];
    QString preset = box->text();
    // In add mode, after the code had to be entered, sensitivity and speed start from "0" instead
    // of the field's text.
    if (mode == 0 && askedForCode && (f == 2 || f == 6))
        preset = "0";
    // Field 7's upper bound is field 6's value; for example, "120" allows 1 to 120. A non-numeric
    // field 6 gives 0.
    const int up = f == 7 ? setup::toInt(field[5]->text(), 0) : kSpec[f - 1].up;

    NumericKeypad pad(this);
    QString value;
    if (setup::askNumber(pad, lblCaption[f - 1]->text(), kSpec[f - 1].low, up, preset, &value) ==
        DialogResult::OK) {
        box->setText(value);
        if (mode == 0) {
            // field[f] is the next field in 0-based terms. Confirming field 6 arms OK instead.
            if (f < 6)
                field[f]->setEnabled(true);
            else
                m_okArmed = true;
        }
    } else if (mode == 0) {
        // Later fields keep their values; "OK" waits until field 6 is confirmed again.
        box->setText(QString());
        m_okArmed = false;
    }
    updateOk();
}

void CropParameterEditor::updateOk() {
    if (mode != 0)
        return;
    // A new crop needs every value: an empty cell would reach the crop file and every later count.
    bool complete = true;
    // Only fields 1 to 6; field 7 is hidden in add mode.
    for (int i = 0; i < 6; ++i)
        complete = complete && !field[i]->text().isEmpty();
    btOK->setEnabled(m_okArmed && complete);
}

// Copies each shown field into its row cell, then closes with OK.
void CropParameterEditor::accept_() {
    const int shown = mode == 2 ? 7 : 6;
    for (int f = 1; f <= shown; ++f)
        strCrop[cellOf(mode, f)] = field[f - 1]->text();
    finish(DialogResult::OK);
}
