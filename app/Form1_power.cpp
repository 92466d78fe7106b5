// The UPS link and its power watch.
#include "app/Form1.h"

bool Form1::initial_stups() {
    // No UPS link in this build: the station runs without power watching, and says so at start-up.
    return false;
}
