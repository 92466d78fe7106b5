#pragma once

#include "dialogs/TouchDialog.h"

#include <QStringList>
#include <array>

class QLabel;
class QPushButton;
class SetupField;
class SettingsStore;

// The parameter editor for one crop or one stored program. Mode 0 adds a crop (the fields open one
// after the other), mode 1 edits a crop, mode 2 edits a stored program. Every field change asks for
// the operator code first. strCrop holds the record in the row layout of the mode.
class CropParameterEditor : public TouchDialog {
    Q_OBJECT
public:
    static constexpr int kFields = 7;

    // iH: the store (for the operator code); iNo: the mode.
    CropParameterEditor(SettingsStore* iH, int iNo, QWidget* parent = nullptr);

    // Loads the fields from strCrop and locks the name; "OK" is enabled unless iNo is 0.
    void setPara(int iNo);

    int mode = 0;
    QStringList strCrop; // 6 cells (crop row) in modes 0 and 1, 7 (stored-program row) in mode 2
    SettingsStore* crpData = nullptr;

    // Screen fields 1 to 7 at index 0 to 6, with their captions.
    std::array<SetupField*, kFields> field{};
    std::array<QLabel*, kFields> lblCaption{};
    std::array<QLabel*, kFields> lblHint{};
    QPushButton* btCaption3; // the caption of field 3 is tappable too
    QPushButton* btOK;
    QPushButton* btCancel;

    // Row cell shown in screen field f (1-based) in the given mode.
    static int cellOf(int mode, int f);

    // Taps screen field f (1-based): the code prompt, then its keyboard or keypad.
    void tapField(int f);

private:
    void enterName();
    void enterNumber(int f, bool askedForCode);
    void updateOk();
    void accept_();

    bool m_okArmed = false; // add mode: field 6 confirmed since the last refused entry
};
