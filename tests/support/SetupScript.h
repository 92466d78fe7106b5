#pragma once

// Scripted answers for the touch dialogs that the set-up dialogs open (keypad, keyboard, code prompt,
// message frame, input form). Each call schedules one step for the next such dialog to come up; nested
// dialogs are scheduled in the order they will appear.

#include "DialogDriver.h"
#include "dialogs/NumericKeypad.h"
#include "dialogs/InputForm.h"
#include "dialogs/Keyboard.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/AccessCodeDialog.h"
#include "store/SettingsStore.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <memory>

namespace script {

// A test's init: no steps left over, the operator code "mopwhirly" in force and already entered, nobody
// signed in.
inline void initWithCodeEntered() {
    driver::resetTimeouts();
    SettingsStore::authoCode = "mopwhirly";
    SettingsStore::authoCode_input = "mopwhirly";
    SettingsStore::Operator_Name = "";
}

// Types digits (the first replaces the preset on a fresh keypad) and presses Enter. An empty text
// presses Enter at once. Records the keypad's prompt and limits when asked.
struct KeypadSeen {
    QString prompt;
    int low = -1;
    int up = -1;
    QString preset;
};

inline void keypad(const QString& digits, std::shared_ptr<KeypadSeen> seen = nullptr) {
    driver::onModal<NumericKeypad>([digits, seen](NumericKeypad* pad) {
        if (seen)
            *seen = {pad->labelENTRY->text(), pad->ilowLimit, pad->iupLimit, pad->origData};
        for (QChar c : digits)
            pad->pressDigit(c);
        pad->pressEnter();
    });
}

// Closes the keypad with its title bar's close control (Cancel).
inline void keypadClosed() {
    driver::onModal<NumericKeypad>([](NumericKeypad* pad) { pad->reject(); });
}

inline void keyboard(const QString& text) {
    driver::onModal<Keyboard>([text](Keyboard* kb) {
        for (QChar c : text)
            kb->typeChar(c);
        kb->pressEnter();
    });
}

// The code prompt: the code as its keyboard would hand it over, then "Ok"; an empty code cancels it.
// (The keyboard itself is left out so that a keyboard step scheduled for later cannot take its place.)
inline void code(const QString& code) {
    driver::onModal<AccessCodeDialog>([code](AccessCodeDialog* d) {
        if (code.isEmpty()) {
            d->btauthoCancel->click();
            return;
        }
        d->authoCode = code;
        d->btauthoOK->setEnabled(true);
        d->btauthoOK->click();
    });
}

// Answers the next message frame with its first button, recording its lines.
inline void frame(std::shared_ptr<QStringList> seen = nullptr) {
    driver::onModal<MessagePrompt>([seen](MessagePrompt* f) {
        if (seen)
            seen->append(f->label1->text() + f->label2->text() + f->label3->text());
        f->btYes->click();
    });
}

// The input form: value 1 written, then "OK" (or "Cancel" when ok is false). Records label 1.
inline void inputForm(const QString& value, bool ok = true, std::shared_ptr<QString> label = nullptr) {
    driver::onModal<InputForm>([value, ok, label](InputForm* f) {
        if (label)
            *label = f->lbLabel1->text();
        f->setTxtInput1(value);
        (ok ? f->btOk : f->btCancel)->click();
    });
}

} // namespace script
