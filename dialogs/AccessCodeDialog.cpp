/*
 * The access code dialog. Tapping the code field opens a Keyboard in authorization mode; an
 * accepted entry is kept in authoCode and shown as stars, and Ok is enabled only while the code is
 * not empty. A cancelled keyboard clears both the code and the field. Ok and Cancel finish with
 * those results, and every show recentres the dialog on the screen rather than on its opener.
 */
#include "dialogs/AccessCodeDialog.h"

#include "dialogs/Keyboard.h"
#include "dialogs/TouchStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AccessCodeDialog::AccessCodeDialog(QWidget* parent) : TouchDialog(parent, touch::windowFlags(false)) {
    setWindowTitle("Authorize Code");

    label1 = new QLabel("Authorized Code:", this);
    label1->setFont(touch::largeFont(touch::kTextPt, true));

    lblnauthoBox = new QPushButton(this);
    lblnauthoBox->setObjectName("lblnauthoBox");
    lblnauthoBox->setFont(touch::largeFont(touch::kKeyPt, true));
    lblnauthoBox->setMinimumSize(touch::px(280), touch::px(touch::kEntryHeight));
    lblnauthoBox->setAutoDefault(false); // Enter belongs to "Ok"
    lblnauthoBox->setStyleSheet(
        "QPushButton { background: palette(highlight); color: palette(highlighted-text);"
        " border: 2px solid palette(dark); text-align: left; padding-left: 12px; }");
    connect(lblnauthoBox, &QPushButton::clicked, this, &AccessCodeDialog::lblnauthoBox_Click);

    btauthoOK = touch::makeButton("Ok", this);
    btauthoOK->setDefault(true);
    // Disabled until the keyboard returns a non-empty code.
    btauthoOK->setEnabled(false);
    connect(btauthoOK, &QPushButton::clicked, this, [this] { finish(DialogResult::OK); });
    btauthoCancel = touch::makeButton("Cancel", this);
    btauthoCancel->setAutoDefault(false);
    connect(btauthoCancel, &QPushButton::clicked, this, [this] { finish(DialogResult::Cancel); });

    auto* entry = new QHBoxLayout;
    entry->addWidget(label1);
    entry->addWidget(lblnauthoBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btauthoOK);
    buttons->addWidget(btauthoCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    layout->addLayout(entry);
    layout->addLayout(buttons);
    lblnauthoBox->setFocus();
}

void AccessCodeDialog::lblnauthoBox_Click() {
    Keyboard keyboard(this);
    keyboard.bAuth = true;
    keyboard.lblEntry->setText(sLabel);
    if (keyboard.ShowDialog() == DialogResult::OK) {
        authoCode = keyboard.textBoxNum();
        // One star per character: a four-character code shows as "****".
        lblnauthoBox->setText(QString(authoCode.size(), '*'));
        btauthoOK->setEnabled(!authoCode.isEmpty());
    } else {
        authoCode.clear();
        lblnauthoBox->setText(QString());
        lblnauthoBox->setFocus();
        btauthoOK->setEnabled(false);
    }
}

void AccessCodeDialog::showEvent(QShowEvent* event) {
    // Centred over the screen, not over the opener.
    QDialog::showEvent(event);
    // Runs after the base handler on every show.
    touch::centreOver(this, nullptr);
}
