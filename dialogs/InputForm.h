#pragma once

#include "dialogs/TouchDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for one or two values. Tapping a field opens a new on-screen keyboard with the field's text as
// preset: the alphanumeric Keyboard when the window title is "InputForm" (the default), the numeric
// keypad otherwise. Field 2 stays locked until value 1 has been entered, unless value 1 is the feeding
// speed. A scanner's or keyboard's Enter moves on from field 1 to field 2 and from field 2 to "OK".
// Nothing is validated; the caller reads txtInput1/txtInput2 after OK. No window close control.
// exec() and finished() carry int(DialogResult) (OK is 1, as QDialog::Accepted).
class InputForm : public TouchDialog {
    Q_OBJECT
public:
    // Alphanumeric kind, titled "InputForm", no hint line.
    explicit InputForm(QWidget* parent = nullptr);
    // Numeric kind titled title, with the hint line.
    explicit InputForm(const QString& title, QWidget* parent = nullptr);

    void setInput(const QString& input1, const QString& input2);
    QString txtInput1() const;
    void setTxtInput1(const QString& text);
    QString txtInput2() const;
    void setTxtInput2(const QString& text);
    // Fits the dialog to the longer label and the longer preset; call after writing the presets.
    void setSize();

    bool isNumeric() const;
    bool hasSecondValue() const { return m_twoValues; }

    QLabel* lbLabel1;
    QLineEdit* tbText1;
    QLabel* lbLabel2;
    QLineEdit* tbText2;
    QLabel* label1; // hint line
    QPushButton* btOk;
    QPushButton* btCancel;

    // Tap on field 1 or 2: opens its keyboard; on OK the field takes the text and the entry moves on.
    void editField(int field);

protected:
    int exitCode(DialogResult result) const override { return int(result); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveOn(int fromField);

    bool m_twoValues = true;
};
