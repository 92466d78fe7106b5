// Start-screen and menu entries whose screens are not part of the station yet (prepared files,
// remote mode, the sampled-data viewer). Each does nothing until its flow is added.
#include "app/Form1.h"

void Form1::btnLoadfile_Click() {}
void Form1::remote_Click() {}
void Form1::viewSampledData_Click() {}
