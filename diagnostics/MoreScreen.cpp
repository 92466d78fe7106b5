/*
 * The More dialog of the counting screen. The opener passes the card and the mode through setPara,
 * sets the shown valve state through valveState, and reads iFlag and iLogFlag after ShowDialog.
 * Home Page sets both flags and closes with OK. Exit, a successful Zero and a window close all end
 * in Cancel. The valve button's caption and the valve label change only when the card accepts a
 * command, so a refused command leaves the display as it was.
 */
#include "diagnostics/MoreScreen.h"

#include "devices/CounterCard.h"
#include "dialogs/SetupField.h"
#include "dialogs/TouchStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

MoreScreen::MoreScreen(SettingsStore* data, QWidget* parent)
    : TouchDialog(parent, touch::windowFlags(false)), spData(data) {
    setWindowTitle("moreButton");
    setModal(true);

    lblValve = new QLabel("Opened", this);
    lblValve->setFont(touch::largeFont(touch::kTextPt, true));
    btValve = touch::makeButton("Close Main Valve", this);
    btValve->setMinimumWidth(btValve->sizeHint().width()); // the longer of its two captions
    btZero = touch::makeButton("Zero", this);
    tbCount = new QLineEdit("0", this);
    tbCount->setReadOnly(true);
    tbCount->setFont(touch::largeFont(touch::kTextPt + 4, true));
    tbCount->setMinimumHeight(touch::px(touch::kEntryHeight));
    tbCount->setAlignment(Qt::AlignRight);
    btHome = touch::makeButton("Home Page", this);
    btExit = touch::makeButton("Exit", this);
    for (QPushButton* b : {btValve, btZero, btHome})
        b->setAutoDefault(false);
    // Enter leaves through Exit.
    btExit->setDefault(true);

    connect(btValve, &QPushButton::clicked, this, &MoreScreen::toggleValve);
    connect(btZero, &QPushButton::clicked, this, &MoreScreen::zeroCount);
    connect(btHome, &QPushButton::clicked, this, &MoreScreen::homePage);
    connect(btExit, &QPushButton::clicked, this, [this] { finish(DialogResult::Cancel); });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    grid->addWidget(btValve, 0, 0);
    grid->addWidget(lblValve, 0, 1);
    grid->addWidget(btZero, 1, 0);
    grid->addWidget(tbCount, 1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btHome);
    bottom->addStretch();
    bottom->addWidget(btExit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->addLayout(grid);
    layout->addLayout(bottom);
}

void MoreScreen::setPara(CounterCard* myP, QChar mode) {
    myCard = myP;
    // QChar comparison by code: '1' through '4' lock the controls, while '0' or '5' leave them
    // enabled.
    const bool locked = mode >= QChar('1') && mode <= QChar('4');
    btZero->setEnabled(!locked);
    btValve->setEnabled(!locked);
    tbCount->setEnabled(!locked);
}

void MoreScreen::showValve(bool open) {
    lblValve->setText(open ? "Opened" : "Closed");
    btValve->setText(open ? "Close Main Valve" : "Open Main Valve");
}

void MoreScreen::valveState(int iValve) {
    if (iValve == CounterCard::ValveOpen)
        showValve(true);
    else if (iValve == CounterCard::ValveClosed)
        showValve(false);
}

QString MoreScreen::valueZer() const {
    return tbCount->text();
}
void MoreScreen::setvalueZer(const QString& v) {
    tbCount->setText(v);
}

// Sends the opposite of the card's current state; the display follows only a command that returned
// true.
void MoreScreen::toggleValve() {
    if (!myCard)
        return;
    switch (myCard->ValveState()) {
    case CounterCard::ValveOpen:
        if (myCard->CloseValve())
            showValve(false);
        else
            setup::notice("Close valve failed !");
        break;
    case CounterCard::ValveClosed:
        if (myCard->OpenValve())
            showValve(true);
        else
            setup::notice("Open valve failed!");
        break;
    // Opening, closing or unknown: a close is attempted, and a refusal reports the state as
    // unknown.
    default:
        if (myCard->CloseValve())
            showValve(false);
        else
            setup::notice("Valve state is unknown!");
        break;
    }
}

void MoreScreen::zeroCount() {
    if (!myCard)
        return;
    // On failure the dialog stays open with the box unchanged; on success it closes at once with
    // Cancel.
    if (!myCard->SetCount(0)) {
        setup::notice("Clear number failed!");
        return;
    }
    setvalueZer("0");
    finish(DialogResult::Cancel);
}

// The flags are set before finish, so the opener sees them once ShowDialog returns.
void MoreScreen::homePage() {
    iFlag = true;
    iLogFlag = true;
    finish(DialogResult::OK);
}

DialogResult MoreScreen::ShowDialog() {
    TouchDialog::ShowDialog();
    // A close that set no result, such as through reject, is reported as Cancel.
    if (m_result == DialogResult::None)
        m_result = DialogResult::Cancel;
    return m_result;
}

void MoreScreen::reject() {
    QDialog::reject();
}
