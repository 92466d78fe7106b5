#pragma once

#include "platform/DialogResult.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class cropData;

// The list of stored programs. Select mode: pick one to run ("Select" opens it in the editor first).
// Edit mode: edit and delete programs. Works on the rows of the store it is given; iFlag tells the
// caller that the stored-program file must be rewritten.
class storedProgram : public QDialog {
    Q_OBJECT
public:
    // bFlag false: select mode; true: edit mode.
    explicit storedProgram(bool bFlag, QWidget* parent = nullptr);

    void setPara(cropData* h);
    // OK after a confirmed "Select"; Cancel from "Exit".
    DialogResult ShowDialog();
    DialogResult dialogResult() const { return m_result; }

    bool bEdit = false;
    cropData* crpData = nullptr;
    int iSelected = 0;
    int iSize = 0;
    bool iFlag = false; // a program was changed or deleted

    QLabel* lblHeading;
    QTreeWidget* lstvProgram; // columns "No" and "Name"
    QPushButton* btSelect;
    QPushButton* btEdit;
    QPushButton* btDelete;
    QPushButton* btExit;

public slots:
    void reject() override; // Escape acts as "Exit"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillList();
    void setCurrent(int row);
    // Opens the current program in the editor; true when it was confirmed.
    bool editCurrent();
    void select();
    void deleteCurrent();
    void updateButtons();
    void finish(DialogResult result);

    DialogResult m_result = DialogResult::None;
};
