#pragma once

#include <QString>
#include <functional>

class QLineEdit;

namespace touch {

// A scanner ends each code with Enter: in entry, Enter (either key) hands the text to action and goes
// no further, so it never presses the dialog's default button.
void onEnter(QLineEdit* entry, std::function<void(const QString& text)> action);

} // namespace touch
