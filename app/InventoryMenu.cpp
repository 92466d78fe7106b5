#include "app/InventoryMenu.h"

#include "dialogs/Messageframe.h"
#include "dialogs/inventoryFrm.h"
#include "dialogs/subsIDlist.h"
#include "store/cropData.h"

#include <algorithm>

namespace {

DialogResult run(const InventoryMenuHooks& hooks, QDialog& dialog, DialogResult (*show)(QDialog&)) {
    return hooks.run ? hooks.run(dialog) : show(dialog);
}

void notice(const InventoryMenuHooks& hooks, const QString& text) {
    if (hooks.notice)
        hooks.notice(text);
    else
        Messageframe(text).ShowDialog();
}

} // namespace

void checkInventory(cropData& data, QWidget* parent, const InventoryMenuHooks& hooks) {
    if (data.myInventory.isEmpty()) {
        notice(hooks, "No Inventory Data !");
        return;
    }
    inventoryFrm form(data, parent);
    run(hooks, form, [](QDialog& d) { return static_cast<inventoryFrm&>(d).ShowDialog(); });
    if (form.iDel == 0)
        return;
    // The entries are already gone from the store; an operator must hear that the file still has them.
    if (!data.writeInventory(cropData::filePath("Inventory_TS.txt")))
        notice(hooks, "Failed to save Inventory data !");
}

void menuSubstitute_Click(cropData& data, QWidget* parent, const InventoryMenuHooks& hooks) {
    subsIDlist list(parent);
    list.passPoint(&data);
    list.listSubID(data.delimiter());
    if (run(hooks, list, [](QDialog& d) { return static_cast<subsIDlist&>(d).ShowDialog(); }) !=
        DialogResult::OK)
        return;

    const int n = std::min<int>(list.subIDList.size(), cropData::kMaxSubsti);
    for (int i = 0; i < cropData::kMaxSubsti; ++i)
        data.substiID[size_t(i)] = i < n ? list.subIDList[i] : QString();
    data.substiIDNo = n;
    if (!data.writeSubstitute(cropData::filePath("Substitute code.txt")))
        notice(hooks, "Failed to save Substitute code !");
}
