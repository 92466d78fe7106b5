// Menu entries that open a settings, records or help screen.
#include "app/Form1.h"

#include "app/HelpGuide.h"
#include "app/InventoryMenu.h"
#include "app/SaveResults.h"
#include "app/SettingsMenu.h"

// The rows are copied through resultRows, so the list is read on the UI side before saving.
void Form1::saveAs_Click() { results::saveEfile(resultRows(), m_cs, cpData()); }
// Each handler here hands crop data or the window to the screen that the entry opens.
void Form1::editSeedPara_Click() { editSeedPara(cpData(), this); }
void Form1::editStoredPara_Click() { editStoredPara(this); }
void Form1::valveDelayTime_Click() { editValveDelay(cpData(), mySerialCom(), this); }
void Form1::substitute_Click() { menuSubstitute_Click(cpData(), this); }
// Shows the same row copy that Save As writes, together with the count state.
void Form1::viewCountedSample_Click() { helpmenu::viewCountedSample(resultRows(), m_cs, this); }
void Form1::checkInventory_Click() { checkInventory(cpData(), this); }
void Form1::userGuide_Click() { helpmenu::userGuide(); }
void Form1::about_Click() { helpmenu::about(this); }
