// readCountmode on any bytes: never crashes; every number lies within what the station's screens
// accept; a save writes the values it read and keeps the lines it refused as they were, so reading the
// saved file gives the same values and the same verdict.
#include "FuzzStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzstation::setUp(), true);
    (void)ready;
    fuzzstation::writeSettingsFile("count mode.txt", data, size);
    SettingsStore s;
    s.defaultCountmode();
    const bool ok = s.readCountmode();
    fuzzstation::require(s.iDelaytime >= 10 && s.iDelaytime <= 1000 && s.iBacNo >= 0 && s.iBacNo <= 1020 &&
                         s.iPacNo >= 0 && s.iPacNo <= 200 && s.iNoPac >= 5 && s.iNoPac <= 6500);
    if (!s.idMode)
        return 0;

    fuzzstation::require(s.writeCountmode(SettingsStore::filePath("count mode.txt")));
    SettingsStore t;
    t.defaultCountmode();
    fuzzstation::require(t.readCountmode() == ok);
    fuzzstation::require(t.idMode == s.idMode && t.iDelaytime == s.iDelaytime && t.iBacNo == s.iBacNo &&
                         t.iPacNo == s.iPacNo && t.iNoPac == s.iNoPac);
    return 0;
}
