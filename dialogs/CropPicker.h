#pragma once

#include "dialogs/TouchDialog.h"

#include <QString>
#include <array>

class QLabel;
class QPushButton;
class SettingsStore;

// The crop list opened at the start of a count: six crop buttons per page, ">" and "<" to page,
// "Previous Page" to go back and, in batch counts, "Run Stored Setting" to run a stored program.
// The choice is written into the store; iFlag tells how the list was left. ShowDialog: Retry when left
// by "Previous Page"; Cancel when a crop was chosen or a stored program was run.
class CropPicker : public TouchDialog {
    Q_OBJECT
public:
    static constexpr int kPerPage = 6;

    // mode 0: totalize count; 1: batch or prepared-file count.
    explicit CropPicker(int mode, QWidget* parent = nullptr);

    void setCropPara(SettingsStore* iHan);

    QString iFlag; // "Back", "Next" or "storePrm"

    int counterMode = 0;
    SettingsStore* cropHandle = nullptr;
    int iSize = 0;
    int iPageMax = 0;
    int restNo = 0;
    int iCurrent_Page = 0;

    QLabel* lblHeading;
    std::array<QPushButton*, kPerPage> sButton{};
    QPushButton* btNextPage; // ">"
    QPushButton* btPrevPage; // "<"
    QPushButton* btPrevious; // "Previous Page"
    QPushButton* btRunStored;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Accepted but for "Previous Page".
    int exitCode(DialogResult result) const override;

public slots:
    // No window close control and Escape is ignored; a close from elsewhere goes back like "Previous Page".
    void reject() override;

private:
    void redraw();
    void nextPage();
    void prevPage();
    void chooseCrop(int k);
    void previousPage();
    void runStoredSetting();
};
