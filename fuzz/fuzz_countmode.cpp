// readCountmode on any bytes: never crashes, and the values it read are written and read back.
#include "FuzzStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzstation::setUp(), true);
    (void)ready;
    fuzzstation::writeSettingsFile("count mode.txt", data, size);
    cropData s;
    s.defaultCountmode();
    s.readCountmode();
    // One UTF-16 unit cannot hold a character beyond the basic plane, nor can a text line hold NUL
    // and stay readable; such a mode is kept in memory only.
    if (s.cMode.isNull() || s.cMode.isSurrogate())
        return 0;

    fuzzstation::require(s.writeCountmode(cropData::filePath("count mode.txt")));
    cropData t;
    fuzzstation::require(t.readCountmode());
    fuzzstation::require(t.cMode == s.cMode && t.iDelaytime == s.iDelaytime && t.iBacNo == s.iBacNo &&
                         t.iPacNo == s.iPacNo && t.iNoPac == s.iNoPac);
    return 0;
}
