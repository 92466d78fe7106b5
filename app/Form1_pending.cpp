// Handlers of the count set-ups, the operator's actions on the counting screen and the menu entries
// whose screens are not part of the station yet. Each does nothing until its flow is added.
#include "app/Form1.h"

void Form1::btnLoadfile_Click() {}
void Form1::remote_Click() {}
void Form1::viewSampledData_Click() {}
void Form1::saveAs_Click() {}
void Form1::editSeedPara_Click() {}
void Form1::editStoredPara_Click() {}
void Form1::valveDelayTime_Click() {}
void Form1::substitute_Click() {}
void Form1::viewCountedSample_Click() {}
void Form1::checkInventory_Click() {}
void Form1::userGuide_Click() {}
void Form1::about_Click() {}
