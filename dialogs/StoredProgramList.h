#pragma once

#include "dialogs/TouchDialog.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class SettingsStore;

// The list of stored programs. Select mode: pick one to run ("Select" opens it in the editor first).
// Edit mode: edit and delete programs. Works on the rows of the store it is given; iFlag tells the
// caller that the stored-program file must be rewritten. ShowDialog: OK after a confirmed "Select";
// Cancel from "Exit" (or Escape).
class StoredProgramList : public TouchDialog {
    Q_OBJECT
public:
    // bFlag false: select mode; true: edit mode.
    explicit StoredProgramList(bool bFlag, QWidget* parent = nullptr);

    void setPara(SettingsStore* h);

    bool bEdit = false;
    SettingsStore* crpData = nullptr;
    int iSelected = 0;
    int iSize = 0;
    bool iFlag = false; // a program was changed or deleted

    QLabel* lblHeading;
    QTreeWidget* lstvProgram; // columns "No" and "Name"
    QPushButton* btSelect;
    QPushButton* btEdit;
    QPushButton* btDelete;
    QPushButton* btExit;

private:
    void fillList();
    void setCurrent(int row);
    // Opens the current program in the editor; true when it was confirmed.
    bool editCurrent();
    void select();
    void deleteCurrent();
    void updateButtons();
};
