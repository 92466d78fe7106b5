// readInventory on any bytes: never crashes, and every entry it read - source, remainder, time and
// order - survives a write and a second read.
#include "FuzzStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzstation::setUp(), true);
    (void)ready;
    fuzzstation::writeSettingsFile("Inventory_TS.txt", data, size);
    cropData s;
    s.readInventory();

    fuzzstation::require(s.writeInventory(cropData::filePath("Inventory_TS.txt")));
    cropData t;
    fuzzstation::require(t.readInventory());
    fuzzstation::require(t.myInventory.size() == s.myInventory.size());
    for (int i = 0; i < s.myInventory.size(); ++i) {
        const auto& a = s.myInventory.at(i);
        const auto& b = t.myInventory.at(i);
        fuzzstation::require(a.first == b.first && a.second.strRemainder == b.second.strRemainder &&
                             a.second.dtTime == b.second.dtTime);
    }
    return 0;
}
