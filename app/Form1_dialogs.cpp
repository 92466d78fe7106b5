// The dialogs of the count set-ups and the counting-screen actions. Each goes through its member of
// actionDialogs when one is installed, otherwise through the station's real dialog.
#include "app/Form1.h"

#include "devices/CounterCard.h"
#include "diagnostics/CounterState.h"
#include "diagnostics/moreButton.h"
#include "dialogs/Croplist.h"
#include "dialogs/DigitkeyBoard1.h"
#include "dialogs/Keyboard.h"
#include "dialogs/Messageframe.h"
#include "dialogs/SingleBatch.h"
#include "dialogs/SubstituteD.h"
#include "dialogs/TOTATLIZEDIAL1.h"
#include "store/cropData.h"

#include <QLabel>
#include <QLineEdit>

std::optional<QString> Form1::askOperator(const QString& prompt) {
    if (actionDialogs.keyboard)
        return actionDialogs.keyboard(prompt);
    keyboardDial->lblEntry->setText(prompt);
    keyboardDial->setTextBoxNum("");
    if (keyboardDial->ShowDialog() != DialogResult::OK)
        return std::nullopt;
    return keyboardDial->textBoxNum();
}

QString Form1::cropListDialog(int mode) {
    if (actionDialogs.cropList)
        return actionDialogs.cropList(mode);
    Croplist list(mode, this);
    list.setCropPara(m_cpData.get());
    if (list.ShowDialog() == DialogResult::Retry)
        return "Back";
    return list.iFlag;
}

std::optional<Form1::SetupValues> Form1::setupSheetDialog(int mode) {
    if (actionDialogs.setupSheet)
        return actionDialogs.setupSheet(mode);
    TOTATLIZEDIAL1 sheet(this);
    sheet.setCropPara(m_cpData.get(), mode);
    if (sheet.ShowDialog() == DialogResult::Cancel)
        return std::nullopt;
    return SetupValues{sheet.FeedValue_h(), sheet.FeedValue_l(), sheet.SenValue()};
}

Form1::PacketAnswer Form1::packetFormDialog(const PacketEntry& preset) {
    if (actionDialogs.packetForm)
        return actionDialogs.packetForm(preset);
    if (!singleBatch1)
        singleBatch1 = std::make_shared<SingleBatch>(this);
    SingleBatch& form = *singleBatch1;
    // Bound to the store only while shown: the form may outlive the store when the window goes, and
    // its disposal would then reach into it. The window forgets the packet IDs itself.
    form.passPt(m_cpData.get());
    form.setSourceID(preset.sourceId);
    for (QLineEdit* box : {form.tbPacketNo, form.tbNoPacket, form.tbLocation, form.tbRemark}) {
        box->clear();
        box->setReadOnly(false);
    }
    if (preset.packetIdLocked) {
        form.setPacketID(preset.packetId);
        form.tbPacketID->setEnabled(false);
        form.tbPacketNo->setFocus();
    } else {
        form.tbPacketID->setText(preset.packetId);
        form.tbPacketID->setReadOnly(false);
        form.tbPacketID->setEnabled(true);
        form.tbPacketID->setFocus();
    }
    const DialogResult r = form.ShowDialog();
    form.passPt(nullptr);
    PacketAnswer a;
    a.button =
        r == DialogResult::OK ? PacketButton::Ok : (form.iNext ? PacketButton::Next : PacketButton::Cancel);
    a.entry = {form.SourceID(), form.PacketID(), form.PacketNo(),      form.NoPacket(),
               form.Location(), form.Remark(),   preset.packetIdLocked};
    return a;
}

Form1::KeypadAnswer Form1::keypadDialog(const QString& title, int low, int up, const QString& preset) {
    if (actionDialogs.keypad)
        return actionDialogs.keypad(title, low, up, preset);
    DigitkeyBoard1& pad = *digitkeyBoard;
    pad.labelENTRY->setText(title);
    pad.ilowLimit = low;
    pad.iupLimit = up;
    pad.setTextBoxNum(preset);
    pad.isFirstPress = true;
    KeypadAnswer a;
    a.result = pad.ShowDialog();
    if (a.result == DialogResult::OK)
        a.value = pad.textBoxNum();
    return a;
}

bool Form1::askQuestion(const QString& text1, const QString& text2) {
    if (actionDialogs.question)
        return actionDialogs.question(text1, text2);
    return Messageframe::showModal({text1, text2}) == DialogResult::Yes;
}

Form1::SubstituteAnswer Form1::substituteDialog() {
    if (actionDialogs.substitute)
        return actionDialogs.substitute();
    SubstituteD dlg(this);
    dlg.passPoint(m_cpData.get());
    dlg.listSubID();
    SubstituteAnswer a;
    a.ok = dlg.ShowDialog() == DialogResult::OK;
    if (a.ok) {
        a.code = dlg.subID;
        a.matched = dlg.bFlag;
    }
    return a;
}

Form1::MoreAnswer Form1::moreDialog(QChar mode, const QString& count, int valve) {
    if (actionDialogs.more)
        return actionDialogs.more(mode, count, valve);
    moreButton more(m_cpData.get(), this);
    more.setPara(m_card.get(), mode);
    more.setvalueZer(count);
    more.valveState(valve);
    more.ShowDialog();
    return MoreAnswer{more.iFlag, more.valueZer()};
}
