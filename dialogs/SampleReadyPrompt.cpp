/*
 * Builds and drives the "Sample Ready !" prompt. The constructor lays out a red banner, an option
 * line and a packet-code row, all but the banner hidden. setDia then chooses which rows show and
 * whether identification is still due (bIDFlag, read through stateBar). checkPacketCode runs on
 * each Enter from the scanner and sets that flag from the barcode format and the store's source
 * IDs. Fclose and setInf let other threads reach closeD and setSampleInf, and ShowDialog blocks in
 * exec until closeD rejects the dialog.
 */
#include "dialogs/SampleReadyPrompt.h"

#include "dialogs/MessagePrompt.h"
#include "dialogs/TouchStyle.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// setDia compares the option text against this exact string, and only this text shows the
// packet-code box; any other text only goes on the option line.
const QString kVerify = QStringLiteral("Verify Packet Code !");
} // namespace

SampleReadyPrompt::SampleReadyPrompt(SettingsStore& cp, QWidget* parent)
    : QDialog(parent, touch::windowFlags(true)), cpData(cp) {
    setWindowTitle("Sample Ready");
    setModal(true);

    lblSAMPLEREADY = new QLabel("Sample Ready !", this);
    lblSAMPLEREADY->setObjectName("lblSAMPLEREADY");
    lblSAMPLEREADY->setAlignment(Qt::AlignCenter);
    lblSAMPLEREADY->setFont(touch::largeFont(48, true));
    lblSAMPLEREADY->setAutoFillBackground(true);
    lblSAMPLEREADY->setStyleSheet("QLabel { background-color: red; color: black; padding: 24px; }");

    lblOPTION = new QLabel(this);
    lblOPTION->setObjectName("lblOPTION");
    lblOPTION->setAlignment(Qt::AlignCenter);
    lblOPTION->setFont(touch::largeFont(28, true));
    lblOPTION->setStyleSheet("QLabel { background-color: greenyellow; color: black; padding: 12px; }");

    lblPacketCode = new QLabel("Packet Code :", this);
    lblPacketCode->setObjectName("lblPacketCode");
    lblPacketCode->setFont(touch::largeFont());
    tbPacket = new QLineEdit(this);
    tbPacket->setObjectName("tbPacket");
    tbPacket->setFont(touch::largeFont());
    tbPacket->setMinimumHeight(touch::px(touch::kEntryHeight));

    auto* packetRow = new QHBoxLayout;
    packetRow->addWidget(lblPacketCode);
    packetRow->addWidget(tbPacket, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblSAMPLEREADY);
    layout->addWidget(lblOPTION);
    layout->addLayout(packetRow);
    setMinimumWidth(touch::fitWidth(640));

    // A scanner ends each scan with Enter.
    connect(tbPacket, &QLineEdit::returnPressed, this, &SampleReadyPrompt::checkPacketCode);

    // The QPointer becomes null once the prompt is destroyed, so a call queued through Fclose or
    // setInf after that does nothing instead of touching a deleted dialog.
    QPointer<SampleReadyPrompt> self(this);
    Fclose = [self] {
        ui::invoke([self] {
            if (self)
                self->closeD();
        });
    };
    setInf = [self](const QString& inf) {
        ui::invoke([self, inf] {
            if (self)
                self->setSampleInf(inf);
        });
    };

    // Until setDia: "Sample Ready !" alone, identification still due.
    lblOPTION->hide();
    lblPacketCode->hide();
    tbPacket->hide();
}

void SampleReadyPrompt::setDia(const QString& name, QChar fM) {
    fMode = fM;
    if (name.isEmpty()) {
        lblOPTION->hide();
        lblPacketCode->hide();
        tbPacket->hide();
        // No identification is asked for, so stateBar reports the packet as identified at once.
        bIDFlag = true;
    } else if (name == kVerify) {
        lblOPTION->setText(name);
        lblOPTION->show();
        lblPacketCode->show();
        tbPacket->show();
        bIDFlag = false;
    } else {
        // This branch leaves bIDFlag as it was, keeping the outcome of any earlier verify or the
        // initial false.
        lblOPTION->setText(name);
        lblOPTION->show();
        lblPacketCode->hide();
        tbPacket->hide();
    }
    // The window is resized because rows were just shown or hidden.
    adjustSize();
}

void SampleReadyPrompt::ShowDialog() {
    exec();
}

void SampleReadyPrompt::closeD() {
    done(QDialog::Rejected);
}

void SampleReadyPrompt::setSampleInf(const QString& inf) {
    lblOPTION->setText(inf);
    lblOPTION->show();
}

void SampleReadyPrompt::checkPacketCode() {
    const QString code = tbPacket->text();
    // The format check uses the mode set by setDia; before setDia runs, fMode is a default QChar.
    if (!cpData.checkbarcodeFormat(fMode, 1, code)) {
        // Shown once this handler has returned: the engine may take the prompt down while the notice
        // is up, and nothing of the prompt may then be left on the stack.
        ui::post([] { MessagePrompt::showModal({"BarCode format does not match !"}); });
        return; // the scan stays in the field
    }
    // The test compares the store's SourceID and PacketSID fields, not the scanned text itself; on
    // a mismatch bIDFlag stays false and the box is cleared for a rescan.
    if (cpData.SourceID != cpData.PacketSID) {
        bIDFlag = false;
        lblOPTION->setText("ID: " + cpData.PacketID + " not match!");
        lblOPTION->show();
        tbPacket->clear();
        tbPacket->setFocus();
        return;
    }
    bIDFlag = true;
    // On a match the code row is hidden, so no later scan can change bIDFlag.
    lblPacketCode->hide();
    tbPacket->hide();
    lblOPTION->setText("ID Ok,Discharge Sample!");
    lblOPTION->show();
}

// Only Fclose and the close control end the prompt; Enter belongs to the packet-code box.
void SampleReadyPrompt::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepting the event keeps QDialog from handling it, which would otherwise reject the
        // dialog on Escape or press a default button on Enter.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void SampleReadyPrompt::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centring happens on every show, after setDia has settled the size.
    touch::centreOver(this, nullptr);
    // Focus is given only when setDia showed the box.
    if (tbPacket->isVisible())
        tbPacket->setFocus();
}
