#pragma once

#include "dialogs/TouchDialog.h"

class QLabel;
class QPushButton;

// Asks for an authorized code through the on-screen keyboard in masked mode. It checks nothing: on OK
// the caller reads authoCode, which is then never empty. No window close control; left through
// "Ok" (enabled once a code was entered) or "Cancel".
// exec() and finished() carry int(DialogResult) (OK is 1, as QDialog::Accepted).
class AccessCodeDialog : public TouchDialog {
    Q_OBJECT
public:
    explicit AccessCodeDialog(QWidget* parent = nullptr);

    QString authoCode;
    const QString sLabel = QStringLiteral("Authorized Code :");

    QLabel* label1;
    QPushButton* lblnauthoBox; // tap field showing one star per character of the code
    QPushButton* btauthoOK;
    QPushButton* btauthoCancel;

    // Tapping the code box: asks for the code on a masked Keyboard.
    void lblnauthoBox_Click();

protected:
    int exitCode(DialogResult result) const override { return int(result); }
    void showEvent(QShowEvent* event) override;
};
