#pragma once

#include "platform/DialogResult.h"

#include <QDialog>

class QPushButton;
class SetupField;
class cropData;

// The valve delay dialog ("Valve action frame") of the menu entry "Valve Delay time". The opener sets
// valveClose before showing it and reads it back after OK.
class CounterFormat : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinDelay = 10;
    static constexpr int kMaxDelay = 1000;

    explicit CounterFormat(cropData* store, QWidget* parent = nullptr);

    DialogResult ShowDialog();
    DialogResult dialogResult() const { return m_result; }

    // The delay label as a number, ms.
    int valveClose() const;
    void setvalveClose(int ms);

    cropData* store = nullptr;
    bool delayStatus = false; // a new delay was entered

    SetupField* lblnDelay;
    QPushButton* btOK;
    QPushButton* btCancel;

    // Tap on the delay label: the operator code, then the keypad.
    void editDelay();

public slots:
    void reject() override; // Escape acts as "Cancel"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void finish(DialogResult result);

    DialogResult m_result = DialogResult::None;
};
