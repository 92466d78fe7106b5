// readStoredPrm on any bytes: never crashes, stays within 50 rows, and reads back what it wrote.
#include "FuzzStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzstation::setUp(), true);
    (void)ready;
    fuzzstation::writeSettingsFile("stored program.txt", data, size);
    SettingsStore s;
    s.readStoredPrm("stored program.txt");
    // kMaxRows bounds the table however many lines the file has.
    fuzzstation::require(s.m_iSize >= 0 && s.m_iSize <= SettingsStore::kMaxRows);
    // An empty table is not written back, so a file without programs only has to survive the read.
    if (s.m_iSize == 0)
        return 0;

    fuzzstation::require(s.writeStoredPrm(SettingsStore::filePath("stored program.txt"), 1));
    SettingsStore t;
    fuzzstation::require(t.readStoredPrm("stored program.txt"));
    fuzzstation::require(t.m_iSize == s.m_iSize);
    // The second store reads only the written file, so equal cells in every row show that the
    // write kept all that was read.
    for (int r = 0; r < s.m_iSize; ++r)
        fuzzstation::require(t.cropParam[r] == s.cropParam[r]);
    return 0;
}
