// readCropFile on any bytes: never crashes, keeps the table within its 50 rows, holds no number outside
// what the crop dialogs accept, and what it read is written back and read again unchanged.
#include "FuzzStation.h"

namespace {
// Cell -> inclusive range of a crop row's numbers.
constexpr int kLow[6] = {0, 1, 3, 50, 1, 1};
constexpr int kHigh[6] = {0, 10, 250, 250, 20, 20};

bool withinRanges(const SettingsStore& s) {
    for (int r = 0; r < s.m_iSize; ++r)
        for (int c = 1; c < 6; ++c) {
            bool number = false;
            const int v = s.cropParam[r][c].trimmed().toInt(&number, 10);
            if (number && (v < kLow[c] || v > kHigh[c]))
                return false;
        }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzstation::setUp(), true);
    (void)ready;
    fuzzstation::writeSettingsFile("SeedPara_TS.txt", data, size);
    SettingsStore s;
    s.readCropFile("SeedPara_TS.txt");
    fuzzstation::require(s.m_iSize >= 0 && s.m_iSize <= SettingsStore::kMaxRows);
    fuzzstation::require(withinRanges(s));

    fuzzstation::require(s.writeCropFile(SettingsStore::filePath("SeedPara_TS.txt"), 0));
    SettingsStore t;
    const bool ok = t.readCropFile("SeedPara_TS.txt");
    if (s.m_iSize == 0) {
        // A file without crops is reported and the default crops serve.
        fuzzstation::require(!ok && t.m_iSize == 5);
        return 0;
    }
    fuzzstation::require(ok);
    fuzzstation::require(t.m_iSize == s.m_iSize);
    for (int r = 0; r < s.m_iSize; ++r)
        fuzzstation::require(t.cropParam[r] == s.cropParam[r]);
    return 0;
}
