// readBarcodeFile on any bytes: never crashes, every layout number is one digit, and the values it
// read are written and read back unchanged.
#include "FuzzStation.h"

namespace {
bool digits(const auto& layout) {
    for (int v : layout)
        if (v < 0 || v > 9)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzstation::setUp(), true);
    (void)ready;
    fuzzstation::writeSettingsFile("barcode format.txt", data, size);
    SettingsStore s;
    s.readBarcodeFile();
    fuzzstation::require(digits(s.SourceBarcode) && digits(s.PacketBarcode));
    fuzzstation::require(s.cDelimited >= 0 && s.cDelimited <= 9 && s.initBarcode >= 0 && s.initBarcode <= 9);

    fuzzstation::require(s.writeBarcodeFile(SettingsStore::filePath("barcode format.txt")));
    SettingsStore t;
    fuzzstation::require(t.readBarcodeFile());
    fuzzstation::require(t.SourceBarcode == s.SourceBarcode && t.PacketBarcode == s.PacketBarcode);
    fuzzstation::require(t.cDelimited == s.cDelimited && t.initBarcode == s.initBarcode);
    fuzzstation::require(t.Counter_No == s.Counter_No);
    return 0;
}
