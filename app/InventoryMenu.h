#pragma once

#include "platform/widgets/DialogResult.h"

#include <QString>
#include <functional>

class QDialog;
class QWidget;
class SettingsStore;

// The main window's "Check Inventory" (menu "Help") and "Substitute" (menu "Set Counter") entries.
struct InventoryMenuHooks {
    // Shows a dialog modally and returns its result; tests drive the dialog here instead.
    std::function<DialogResult(QDialog& dialog)> run;
    // The message frame's notice.
    std::function<void(const QString& text)> notice;
};

// Shows the inventory; after a confirmed deletion the inventory file is written again.
void checkInventory(SettingsStore& data, QWidget* parent, const InventoryMenuHooks& hooks = {});

// Edits the substitute list; on OK the store takes the list and the substitute file is written.
void menuSubstitute_Click(SettingsStore& data, QWidget* parent, const InventoryMenuHooks& hooks = {});
