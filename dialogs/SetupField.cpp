/*
 * Gives the set-up field its entry-box look and implements the shared set-up steps. Each step
 * hands its work to the store, the keypad, the name rules or the message prompt.
 */
#include "dialogs/SetupField.h"

#include "dialogs/AccessCodePrompt.h"
#include "dialogs/NumericKeypad.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/TouchStyle.h"
#include "store/NameRules.h"
#include "store/SettingsStore.h"

#include <QLabel>

SetupField::SetupField(QWidget* parent) : QPushButton(parent) {
    setFont(touch::largeFont(touch::kTextPt, true));
    setMinimumSize(touch::px(160), touch::px(touch::kEntryHeight));
    setAutoDefault(false);
    // With no focus and no auto-default, Enter or Space never press the field; it reacts to taps.
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet("SetupField { background: white; color: black; border: 2px solid #5a5a5a; text-align: left;"
                  " padding-left: 10px; }"
                  "SetupField:disabled { background: #e4e4e4; color: #7a7a7a; border-color: #b0b0b0; }");
}

namespace setup {

Access authorize(SettingsStore& store, QWidget* parent, const QString& wrongCodeNotice) {
    // An accepted code already in the store skips the prompt.
    if (store.isAutho())
        return Access::Granted;
    return authoPrompt(store, parent, wrongCodeNotice) ? Access::GrantedAfterCode : Access::Refused;
}

DialogResult askNumber(NumericKeypad& pad, const QString& prompt, int low, int up, const QString& preset,
                       QString* value, bool firstReplaces) {
    pad.labelENTRY->setText(prompt);
    pad.ilowLimit = low;
    pad.iupLimit = up;
    pad.setTextBoxNum(preset);
    // When firstReplaces is false, the pad's isFirstPress is left as it was.
    if (firstReplaces)
        pad.isFirstPress = true;
    const DialogResult r = pad.ShowDialog();
    if (r == DialogResult::OK && value)
        *value = pad.textBoxNum();
    return r;
}

int toInt(const QString& text, int fallback) {
    bool ok = false;
    // Base 10 after trimming: " 007 " gives 7, "-3" gives -3, and "12a" or "" gives fallback.
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : fallback;
}

QString fileSafeName(QString name) {
    // Every comma is removed, e.g. "Corn,A" becomes "CornA".
    return name.remove(QChar(','));
}

bool refusedName(const QString& name) {
    const std::optional<QString> why = names::refusal(name);
    if (why)
        notice(*why);
    return why.has_value();
}

void notice(const QString& text) {
    MessagePrompt::showModal({text});
}

} // namespace setup
