#pragma once

#include "dialogs/TouchDialog.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

// The on-screen alphanumeric keyboard. The caller sets the prompt (lblEntry), optionally a preset
// (setTextBoxNum) and masked mode (bAuth), shows it and reads textBoxNum() only after OK.
// Enter (key or physical) ends with OK, the title bar's close control with Cancel. The entry also
// takes typing from a physical keyboard or a scanner; in masked mode that typing is masked and
// recorded like key taps, so it reaches the returned code.
// exec() and finished() carry int(DialogResult) (OK is 1, as QDialog::Accepted).
class Keyboard : public TouchDialog {
    Q_OBJECT
public:
    explicit Keyboard(QWidget* parent = nullptr);

    DialogResult ShowDialog() override;

    QString textBoxNum() const;
    void setTextBoxNum(const QString& text);

    bool bAuth = false; // masked mode
    QString sTemp;      // clear text typed in this window
    bool bCap_flag = false;

    QLabel* lblEntry;
    QLineEdit* lblnEntry;
    QPushButton* btCaps;
    QPushButton* btDel;
    QPushButton* btSpace;
    QPushButton* btEnter;
    QList<QPushButton*> letterKeys; // the 26 letters

    // What the keys do; public so that every input path (taps, physical keys) shares them.
    void typeChar(QChar c);
    void deleteLast();
    void pressEnter();
    void toggleCaps();

protected:
    int exitCode(DialogResult result) const override { return int(result); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* addCharKey(const QString& caption, class QHBoxLayout* row);
};
