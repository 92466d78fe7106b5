#pragma once

class CounterCard;
class QWidget;
class SettingsStore;

// The main window's settings menu entries.

// "Edit Seed Para" (menu "Option"): the crop table editor; after a change the crop table is taken back
// and "SeedPara_TS.txt" rewritten. After OK the selected crop's valve delay is in force.
void editSeedPara(SettingsStore& data, QWidget* parent);

// "Edit stored Para" (menu "Option"): the stored programs in a store of their own, edited and deleted
// in the list; after a change "stored program.txt" is rewritten. The main store keeps its tables.
void editStoredPara(QWidget* parent);

// "Valve Delay time" (menu "Set Counter"): the valve delay dialog; after OK the delay is stored, sent to
// the card and written to "count mode.txt".
void editValveDelay(SettingsStore& data, CounterCard& card, QWidget* parent);
