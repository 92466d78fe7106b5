// Menu entries that open a settings, records or help screen.
#include "app/StationWindow.h"

#include "app/HelpGuide.h"
#include "app/InventoryMenu.h"
#include "app/SaveResults.h"
#include "app/SettingsMenu.h"

// Each handler passes its data straight to the screen it opens; saveAs and viewCountedSample take
// the rows as resultRows returns them at the click.
void StationWindow::saveAs_Click() { results::saveEfile(resultRows(), m_cs, cpData()); }
void StationWindow::editSeedPara_Click() { editSeedPara(cpData(), this); }
void StationWindow::editStoredPara_Click() { editStoredPara(this); }
void StationWindow::valveDelayTime_Click() { editValveDelay(cpData(), counterCard(), this); }
void StationWindow::substitute_Click() { menuSubstitute_Click(cpData(), this); }
void StationWindow::viewCountedSample_Click() { helpmenu::viewCountedSample(resultRows(), m_cs, this); }
void StationWindow::checkInventory_Click() { checkInventory(cpData(), this); }
// The user guide alone opens without the window as parent.
void StationWindow::userGuide_Click() { helpmenu::userGuide(); }
void StationWindow::about_Click() { helpmenu::about(this); }
