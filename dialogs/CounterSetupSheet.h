#pragma once

#include "dialogs/TouchDialog.h"

#include <QString>

class NumericKeypad;
class QBoxLayout;
class QLabel;
class QPushButton;
class SetupField;
class SettingsStore;

// The counter set-up sheet shown after the crop choice: how to set the gates and the sensitivity by
// hand, the feed speed (high, and low in batch counts) and, in batch counts, "Save Setting" to store
// the set-up as a program. ShowDialog: OK ("OK") or Cancel ("Back" or Escape).
class CounterSetupSheet : public TouchDialog {
    Q_OBJECT
public:
    explicit CounterSetupSheet(QWidget* parent = nullptr);

    // Shows the current crop of iHan; iMode 0 totalize (high speed only), 1 batch.
    void setCropPara(SettingsStore* iHan, int iMode);

    QString SenValue() const;
    QString FeedValue_h() const;
    void setFeedValue_h(const QString& v);
    QString FeedValue_l() const;
    void setFeedValue_l(const QString& v);

    // Low feed speed for a high speed: "4" up to 10, otherwise a third of it, rounded down.
    static QString lowSpeedFor(const QString& high);

    SettingsStore* cropHandle = nullptr;
    int iMode = 0;
    QString iFlag; // "OK" or "Back"

    QLabel* lblHoriGap;
    QLabel* lblVertGap;
    QLabel* lblSensi;
    SetupField* tbFeedHigh;
    SetupField* tbFeedLow;
    QLabel* lblHigh;
    QLabel* lblLow;
    NumericKeypad* digitKeyBoard; // kept for the life of the sheet
    QPushButton* btOK;
    QPushButton* btBack;
    QPushButton* btSaveSetting;

    void editHighSpeed();
    void editLowSpeed();
    void saveSetting();

protected:
    void finish(DialogResult result) override;

private:
    const QString& cropCell(int cell) const;
    void arrangeForScreen();

    QLabel* sketch;
    QBoxLayout* body;
    QBoxLayout* side;
};
