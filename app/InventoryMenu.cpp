/*
 * Runs the Check Inventory and Substitute entries against the settings store. Dialogs are shown
 * through hooks.run when it is set, and notices go through hooks.notice or else a modal
 * MessagePrompt. After the dialog, each entry writes its changed list back to its file and speaks
 * only when that write fails.
 */
#include "app/InventoryMenu.h"

#include "dialogs/MessagePrompt.h"
#include "dialogs/InventoryDialog.h"
#include "dialogs/SubstituteListEditor.h"
#include "store/SettingsStore.h"

#include <algorithm>

namespace {

// show is the dialog's own ShowDialog, used when no run hook is given; the captureless lambdas at
// the call sites convert to this function pointer.
DialogResult run(const InventoryMenuHooks& hooks, QDialog& dialog, DialogResult (*show)(QDialog&)) {
    return hooks.run ? hooks.run(dialog) : show(dialog);
}

void notice(const InventoryMenuHooks& hooks, const QString& text) {
    if (hooks.notice)
        hooks.notice(text);
    else
        MessagePrompt(text).ShowDialog();
}

} // namespace

void checkInventory(SettingsStore& data, QWidget* parent, const InventoryMenuHooks& hooks) {
    if (data.myInventory.isEmpty()) {
        notice(hooks, "No Inventory Data !");
        return;
    }
    InventoryDialog form(data, parent);
    // The dialog result is ignored here; the deletion count the dialog keeps in iDel decides
    // whether the file is written.
    run(hooks, form, [](QDialog& d) { return static_cast<InventoryDialog&>(d).ShowDialog(); });
    // Zero deletions leave the file untouched.
    if (form.iDel == 0)
        return;
    // The entries are already gone from the store; an operator must hear that the file still has them.
    if (!data.writeInventory(SettingsStore::filePath("Inventory_TS.txt")))
        notice(hooks, "Failed to save Inventory data !");
}

void menuSubstitute_Click(SettingsStore& data, QWidget* parent, const InventoryMenuHooks& hooks) {
    SubstituteListEditor list(parent);
    list.passPoint(&data);
    list.listSubID(data.delimiter());
    // The store changes only on OK; any other result leaves substiID, substiIDNo and the file as
    // they were.
    if (run(hooks, list, [](QDialog& d) { return static_cast<SubstituteListEditor&>(d).ShowDialog(); }) !=
        DialogResult::OK)
        return;

    // A list longer than kMaxSubsti keeps only its first kMaxSubsti entries.
    const int n = std::min<int>(list.subIDList.size(), SettingsStore::kMaxSubsti);
    // Slots from n upward are cleared, so a shorter list leaves no stale codes. For example, with
    // 3 entries, slots 3 and up become empty.
    for (int i = 0; i < SettingsStore::kMaxSubsti; ++i)
        data.substiID[size_t(i)] = i < n ? list.subIDList[i] : QString();
    data.substiIDNo = n;
    if (!data.writeSubstitute(SettingsStore::filePath("Substitute code.txt")))
        notice(hooks, "Failed to save Substitute code !");
}
