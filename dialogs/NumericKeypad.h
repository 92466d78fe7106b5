#pragma once

#include "dialogs/TouchDialog.h"

#include <QtGlobal>

class QLabel;
class QLineEdit;
class QPushButton;

// The on-screen numeric keypad for non-negative whole numbers. Before showing it the caller sets the
// prompt (labelENTRY), the inclusive limits and the value (setTextBoxNum, which also becomes origData).
// Enter checks the value and always closes: OK when it lies within the limits, Retry when it was
// refused (empty, not a number, out of range; the entry is back at origData). The title bar's close
// control gives Cancel. A caller may keep one keypad and show it again for each field: limits, prompt,
// origData and isFirstPress are kept between showings.
// exec() and finished() carry int(DialogResult) (OK is 1, as QDialog::Accepted).
class NumericKeypad : public TouchDialog {
    Q_OBJECT
public:
    explicit NumericKeypad(QWidget* parent = nullptr);

    // Reading with an empty entry puts origData back into it first.
    QString textBoxNum();
    // Sets origData and the entry; isFirstPress is left as it is.
    void setTextBoxNum(const QString& text);

    QString origData;
    qint32 ilowLimit = 0;
    qint32 iupLimit = 6500;
    bool isFirstPress = true; // the next digit replaces the entry

    QLabel* labelENTRY;
    QLineEdit* lblnEntry; // right-aligned; changed only through the keys
    QPushButton* btDel;
    QPushButton* btEnter;

    void pressDigit(QChar digit);
    void deleteLast();
    void pressEnter();

    // The limit check of Enter: true when the value may be used. Shows the plain "Warning" box for a
    // value out of range and then puts origData back into the entry.
    bool checkValue();

protected:
    int exitCode(DialogResult result) const override { return int(result); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
