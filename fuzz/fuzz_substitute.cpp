// readSubstitute on any bytes: never crashes, keeps at most 50 entries, and reads back what it wrote.
#include "FuzzStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzstation::setUp(), true);
    (void)ready;
    fuzzstation::writeSettingsFile("Substitute code.txt", data, size);
    SettingsStore s;
    s.readSubstitute();
    fuzzstation::require(s.substiIDNo >= 0 && s.substiIDNo <= SettingsStore::kMaxSubsti);

    fuzzstation::require(s.writeSubstitute(SettingsStore::filePath("Substitute code.txt")));
    SettingsStore t;
    fuzzstation::require(t.readSubstitute());
    fuzzstation::require(t.substiIDNo == s.substiIDNo);
    for (int i = 0; i < s.substiIDNo; ++i)
        fuzzstation::require(t.substiID[i] == s.substiID[i]);
    return 0;
}
