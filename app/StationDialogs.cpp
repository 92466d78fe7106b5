/*
 * Each method hands the call to its hook when that Hooks member is set, and otherwise opens the
 * real dialog modally and turns its closing result and fields into a plain answer struct. The
 * keypad and keyboard live as long as this object, so each call resets their fields before showing
 * them. The packet form is kept in the owner's shared pointer and made on first need. The crop
 * list, set-up sheet, substitute and More dialogs are built anew on every call.
 */
#include "app/StationDialogs.h"

#include "devices/CounterCard.h"
#include "diagnostics/MoreScreen.h"
#include "dialogs/CropPicker.h"
#include "dialogs/NumericKeypad.h"
#include "dialogs/Keyboard.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/PacketEntryForm.h"
#include "dialogs/SubstituteDialog.h"
#include "dialogs/CounterSetupSheet.h"
#include "store/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>

using namespace stationdialogs;

StationDialogs::StationDialogs(QWidget* parent, const Hooks& hooks, std::shared_ptr<PacketEntryForm>& lastPacketForm,
                               SettingsStore& cp, std::function<std::optional<QString>()> askCode)
    : m_parent(parent), m_hooks(hooks), m_lastPacketForm(lastPacketForm), m_cp(&cp), m_askCode(std::move(askCode)),
      m_keypad(std::make_unique<NumericKeypad>()), m_keyboard(std::make_unique<Keyboard>()) {}

StationDialogs::~StationDialogs() = default;

std::optional<QString> StationDialogs::askOperator(const QString& prompt) {
    if (m_hooks.keyboard)
        return m_hooks.keyboard(prompt);
    // Prompt and entry are reset on every call because the kept keyboard would otherwise still
    // hold the last answer.
    m_keyboard->lblEntry->setText(prompt);
    m_keyboard->setTextBoxNum("");
    if (m_keyboard->ShowDialog() != DialogResult::OK)
        return std::nullopt;
    return m_keyboard->textBoxNum();
}

QString StationDialogs::cropList(int mode) {
    if (m_hooks.cropList)
        return m_hooks.cropList(mode);
    CropPicker list(mode, m_parent);
    list.setCropPara(m_cp);
    // Retry from the crop list becomes "Back"; any other result returns the picker's iFlag.
    if (list.ShowDialog() == DialogResult::Retry)
        return "Back";
    return list.iFlag;
}

std::optional<SetupValues> StationDialogs::setupSheet(int mode) {
    if (m_hooks.setupSheet)
        return m_hooks.setupSheet(mode);
    CounterSetupSheet sheet(m_parent);
    sheet.setCropPara(m_cp, mode);
    // Only Cancel gives nothing; any other result reads the sheet's high, low and sensitivity
    // values.
    if (sheet.ShowDialog() == DialogResult::Cancel)
        return std::nullopt;
    return SetupValues{sheet.FeedValue_h(), sheet.FeedValue_l(), sheet.SenValue()};
}

PacketAnswer StationDialogs::packetForm(const PacketEntry& preset) {
    if (m_hooks.packetForm)
        return m_hooks.packetForm(preset);
    // Made on the first call and kept in the owner's pointer, so later entries in a set-up reuse
    // the same form.
    if (!m_lastPacketForm)
        m_lastPacketForm = std::make_shared<PacketEntryForm>(m_parent);
    PacketEntryForm& form = *m_lastPacketForm;
    // Bound to the store only while shown: the form may outlive the store when the window goes, and
    // its disposal would then reach into it. The window forgets the packet IDs itself.
    form.passPt(m_cp);
    form.setSourceID(preset.sourceId);
    // The reused form still holds the last packet's fields, so these four boxes are emptied and
    // made editable; the packet ID box is set below.
    for (QLineEdit* box : {form.tbPacketNo, form.tbNoPacket, form.tbLocation, form.tbRemark}) {
        box->clear();
        box->setReadOnly(false);
    }
    // A locked ID is set on the form and its box disabled, with focus on the packet number;
    // otherwise the preset ID stays editable and takes the focus.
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
    // OK gives Ok; any other result gives Next when the form's iNext is set, else Cancel.
    a.button =
        r == DialogResult::OK ? PacketButton::Ok : (form.iNext ? PacketButton::Next : PacketButton::Cancel);
    // The fields are read whatever the button, and the lock is taken from the preset, not from the
    // form.
    a.entry = {form.SourceID(), form.PacketID(), form.PacketNo(),      form.NoPacket(),
               form.Location(), form.Remark(),   preset.packetIdLocked};
    return a;
}

KeypadAnswer StationDialogs::keypad(const QString& title, int low, int up, const QString& preset) {
    if (m_hooks.keypad)
        return m_hooks.keypad(title, low, up, preset);
    NumericKeypad& pad = *m_keypad;
    pad.labelENTRY->setText(title);
    // The limits and preset are set on every call because the one pad serves every title.
    pad.ilowLimit = low;
    pad.iupLimit = up;
    pad.setTextBoxNum(preset);
    pad.isFirstPress = true;
    KeypadAnswer a;
    a.result = pad.ShowDialog();
    // The value is filled only on OK; Retry and Cancel leave it empty.
    if (a.result == DialogResult::OK)
        a.value = pad.textBoxNum();
    return a;
}

bool StationDialogs::askQuestion(const QString& text1, const QString& text2) {
    if (m_hooks.question)
        return m_hooks.question(text1, text2);
    // Only Yes counts as true; any other result is false.
    return MessagePrompt::showModal({text1, text2}) == DialogResult::Yes;
}

SubstituteAnswer StationDialogs::substitute() {
    if (m_hooks.substitute)
        return m_hooks.substitute();
    SubstituteDialog dlg(m_parent);
    dlg.passPoint(m_cp);
    dlg.listSubID();
    SubstituteAnswer a;
    a.ok = dlg.ShowDialog() == DialogResult::OK;
    // Code and match flag are read only on OK; otherwise both stay at their defaults.
    if (a.ok) {
        a.code = dlg.subID;
        a.matched = dlg.bFlag;
    }
    return a;
}

MoreAnswer StationDialogs::more(CounterCard* card, QChar mode, const QString& count, int valve) {
    // The hook gets no card, only the mode, count and valve state.
    if (m_hooks.more)
        return m_hooks.more(mode, count, valve);
    MoreScreen more(m_cp, m_parent);
    more.setPara(card, mode);
    more.setvalueZer(count);
    more.valveState(valve);
    // The dialog's result is not used; the answer comes from its iFlag and count box.
    more.ShowDialog();
    return MoreAnswer{more.iFlag, more.valueZer()};
}
