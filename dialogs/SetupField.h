#pragma once

#include "platform/widgets/DialogResult.h"

#include <QPushButton>
#include <QString>

class SettingsStore;
class NumericKeypad;
class QWidget;

// A value field of the set-up dialogs: looks like an entry box, and the operator taps it to change
// the value on a keypad or keyboard. Tapping emits clicked().
class SetupField : public QPushButton {
    Q_OBJECT
public:
    explicit SetupField(QWidget* parent = nullptr);
};

// Shared steps of the set-up dialogs and diagnostics screens.
namespace setup {

enum class Access { Granted, GrantedAfterCode, Refused };

// The authorized-code prompt: goes ahead when the store already holds an accepted code, otherwise
// asks for the code. wrongCodeNotice is shown for a wrong code; an empty text drops it silently.
Access authorize(SettingsStore& store, QWidget* parent, const QString& wrongCodeNotice);

// Shows pad with the prompt, inclusive limits and preset. The first digit replaces the preset when
// firstReplaces. On OK *value takes the entered number.
DialogResult askNumber(NumericKeypad& pad, const QString& prompt, int low, int up, const QString& preset,
                       QString* value, bool firstReplaces = true);

// A whole decimal number held as text (blanks around it allowed), or fallback when it is not one.
int toInt(const QString& text, int fallback = 0);

// Names go into comma-separated rows of the settings files: a comma would shift every later cell.
QString fileSafeName(QString name);
// A name the settings files would read back as a comment (it begins with "/"): says so with a notice
// and returns true; the caller keeps what it had.
bool refusedName(const QString& name);

// Shows the station's one-line notice and waits for the operator.
void notice(const QString& text);

} // namespace setup
