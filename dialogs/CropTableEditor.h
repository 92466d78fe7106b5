#pragma once

#include "dialogs/TouchDialog.h"

#include <QString>
#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class SettingsStore;

// The crop table editor behind "Edit Seed Para": one crop shown at a time, crops added, edited and
// removed. It works on its own copy of the table; the caller copies the rows back after OK when
// iFlag says something changed. ShowDialog: OK ("Ok") or Cancel ("Cancel" or Escape, which also clear
// iFlag).
class CropTableEditor : public TouchDialog {
    Q_OBJECT
public:
    static constexpr int kRows = 50;
    static constexpr int kCells = 7;
    using Table = std::array<std::array<QString, kCells>, kRows>;

    explicit CropTableEditor(SettingsStore* iH, QWidget* parent = nullptr);

    // iS crops in use, iCu the current crop, strData the store's table (copied).
    void ReciverData(int iS, int iCu, const Table& strData);

    int iCurrent() const { return m_iCurrent; }
    int iSize() const { return m_iSize; }

    Table cropPara;
    int m_iSize = 0;
    int m_iCurrent = 0;
    bool iFlag = false;
    SettingsStore* crpData = nullptr;

    QComboBox* cbCrop;
    std::array<QLabel*, 6> lblValue{}; // name, sensitivity, speed, delay, hori gap, vert gap
    QPushButton* btOk;
    QPushButton* btCancel;
    QPushButton* btEdit;
    QPushButton* btAdd;
    QPushButton* btRemove;

protected:
    void finish(DialogResult result) override;

private:
    void showCrop(int row);
    void addNew();
    void editCurrent();
    void removeCurrent();
    void updateButtons();
};
