#pragma once

#include "dialogs/TouchDialog.h"

class QPushButton;
class SetupField;
class SettingsStore;

// The valve delay dialog ("Valve action frame") of the menu entry "Valve Delay time". The opener sets
// valveClose before showing it and reads it back after OK.
class ValveDelayDialog : public TouchDialog {
    Q_OBJECT
public:
    static constexpr int kMinDelay = 10;
    static constexpr int kMaxDelay = 1000;

    explicit ValveDelayDialog(SettingsStore* store, QWidget* parent = nullptr);

    // The delay label as a number, ms.
    int valveClose() const;
    void setvalveClose(int ms);

    SettingsStore* store = nullptr;
    bool delayStatus = false; // a new delay was entered

    SetupField* lblnDelay;
    QPushButton* btOK;
    QPushButton* btCancel;

    // Tap on the delay label: the operator code, then the keypad.
    void editDelay();
};
