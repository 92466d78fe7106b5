/*
 * Three menu handlers, each opening a modal dialog and, only after OK, copying its values back
 * into the SettingsStore and rewriting the matching text file, warning the operator when a write
 * fails. editSeedPara also derives the valve delay from the selected crop row. editValveDelay
 * pushes the delay to the counter card. editStoredPara edits a separate store read from "stored
 * program.txt", so the main store's tables stay untouched.
 */
#include "app/SettingsMenu.h"

#include "devices/CounterCard.h"
#include "diagnostics/ValveDelayDialog.h"
#include "dialogs/CropTableEditor.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/SetupField.h"
#include "dialogs/StoredProgramList.h"
#include "store/SettingsStore.h"

#include <memory>

void editSeedPara(SettingsStore& data, QWidget* parent) {
    CropTableEditor editor(&data, parent);
    editor.ReciverData(data.m_iSize, data.iSelected(), data.cropParam);
    if (editor.ShowDialog() != DialogResult::OK)
        return;
    // When iFlag is set, the table, its size and the selection are all taken and the file is
    // rewritten; otherwise only the selection is taken.
    if (editor.iFlag) {
        // The whole table comes back: rows freed by a removal come back empty.
        data.cropParam = editor.cropPara;
        data.m_iSize = editor.iSize();
        data.setiSelected(editor.iCurrent());
        if (!data.writeCropFile(SettingsStore::filePath("SeedPara_TS.txt"), 0))
            MessagePrompt::showModal({"Warning !", "Failed to save Crop Parameter file !", "Write File"});
    } else {
        data.setiSelected(editor.iCurrent());
    }
    const int row = data.iSelected();
    // Column 3 of the selected row is parsed as the valve delay, with the current delay as the
    // fallback; a selection outside 0..m_iSize-1 leaves the delay unchanged.
    if (row >= 0 && row < data.m_iSize)
        data.iDelaytime = setup::toInt(data.cropParam[row][3], data.iDelaytime);
}

void editStoredPara(QWidget* parent) {
    auto programs = std::make_unique<SettingsStore>();
    if (!programs->readStoredPrm("stored program.txt")) {
        setup::notice("No Stored program !");
        return;
    }
    StoredProgramList list(true, parent);
    list.setPara(programs.get());
    list.ShowDialog();
    if (list.iFlag && !programs->writeStoredPrm(SettingsStore::filePath("stored program.txt"), 1))
        setup::notice("Failed to save stored program file !");
}

void editValveDelay(SettingsStore& data, CounterCard& card, QWidget* parent) {
    ValveDelayDialog dialog(&data, parent);
    dialog.setvalveClose(data.iDelaytime);
    if (dialog.ShowDialog() != DialogResult::OK)
        return;
    data.iDelaytime = dialog.valveClose();
    if (card.SetCloseDelay(data.iDelaytime) == 0)
        setup::notice("Set valve delay time failed !");
    // The file is written whatever the card answered, so a failed SetCloseDelay still leaves the
    // new delay stored.
    if (!data.writeCountmode(SettingsStore::filePath("count mode.txt")))
        MessagePrompt::showModal({"Warning !", "Failed to save Countmode file !", "Write File"});
}
