// readCropFile on any bytes: never crashes, keeps the table within its 50 rows, and what it read
// is written back and read again unchanged.
#include "FuzzStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzstation::setUp(), true);
    (void)ready;
    fuzzstation::writeSettingsFile("SeedPara_TS.txt", data, size);
    cropData s;
    s.readCropFile("SeedPara_TS.txt");
    fuzzstation::require(s.m_iSize >= 0 && s.m_iSize <= cropData::kMaxRows);

    fuzzstation::require(s.writeCropFile(cropData::filePath("SeedPara_TS.txt"), 0));
    cropData t;
    fuzzstation::require(t.readCropFile("SeedPara_TS.txt"));
    fuzzstation::require(t.m_iSize == s.m_iSize);
    for (int r = 0; r < s.m_iSize; ++r)
        fuzzstation::require(t.cropParam[r] == s.cropParam[r]);
    return 0;
}
