/*
 * The valve delay dialog: a tap field shows the delay in ms, and OK and Cancel finish with those
 * results. A tap first passes authoPrompt, with a notice on a wrong code, and then opens a keypad
 * bounded to kMinDelay..kMaxDelay. An accepted value replaces the label text, and delayStatus
 * records whether that last keypad entry ended in OK.
 */
#include "diagnostics/ValveDelayDialog.h"

#include "dialogs/AccessCodePrompt.h"
#include "dialogs/NumericKeypad.h"
#include "dialogs/SetupField.h"
#include "dialogs/TouchStyle.h"
#include "store/SettingsStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ValveDelayDialog::ValveDelayDialog(SettingsStore* data, QWidget* parent)
    : TouchDialog(parent, touch::windowFlags(false)), store(data) {
    setWindowTitle("Valve action frame");
    setModal(true);

    auto* caption = new QLabel("Valve delay time:", this);
    caption->setFont(touch::largeFont());
    lblnDelay = new SetupField(this);
    lblnDelay->setObjectName("valveClose");
    lblnDelay->setText("0");
    auto* unit = new QLabel("ms", this);
    unit->setFont(touch::largeFont());
    connect(lblnDelay, &QPushButton::clicked, this, &ValveDelayDialog::editDelay);

    btOK = touch::makeButton("OK", this);
    btCancel = touch::makeButton("Cancel", this);
    btOK->setDefault(true);
    btCancel->setAutoDefault(false);
    connect(btOK, &QPushButton::clicked, this, [this] { finish(DialogResult::OK); });
    connect(btCancel, &QPushButton::clicked, this, [this] { finish(DialogResult::Cancel); });

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(caption);
    row->addWidget(lblnDelay);
    row->addWidget(unit);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

int ValveDelayDialog::valveClose() const {
    // Text that does not convert reads as 0.
    return setup::toInt(lblnDelay->text(), 0);
}
void ValveDelayDialog::setvalveClose(int ms) {
    lblnDelay->setText(QString::number(ms));
}

void ValveDelayDialog::editDelay() {
    // Without a store, or without authorization, the tap does nothing.
    if (!store || !authoPrompt(*store, this, "Wrong Authorized Code"))
        return;
    NumericKeypad pad(this);
    QString value;
    // Overwritten on every tap, so a cancelled later edit clears delayStatus even after an earlier
    // accepted one; the label keeps the earlier value.
    delayStatus = setup::askNumber(pad, "Valve delay time:", kMinDelay, kMaxDelay,
                                   QString::number(valveClose()), &value) == DialogResult::OK;
    if (delayStatus)
        lblnDelay->setText(value);
}
