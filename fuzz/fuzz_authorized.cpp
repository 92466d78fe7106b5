// readAuthorized on any bytes: never crashes, and the codes it read are written and read back.
#include "FuzzStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static's initialiser runs the set-up once per process, not once per input.
    static const bool ready = (fuzzstation::setUp(), true);
    (void)ready;
    fuzzstation::writeSettingsFile("authorized.txt", data, size);
    // Both codes are static, so they are cleared first; otherwise the last input's codes would
    // remain when this file yields none.
    SettingsStore::authoCode = QString();
    SettingsStore::authoAdmin = QString();
    SettingsStore s;
    s.readAuthorized();
    const QString code = SettingsStore::authoCode;
    const QString admin = SettingsStore::authoAdmin;
    (void)s.isAutho();

    fuzzstation::require(s.writeAuthocode(SettingsStore::filePath("authorized.txt")));
    // Set to other values, so the check below proves that the second read replaced them with the
    // same codes.
    SettingsStore::authoCode = QString("x");
    SettingsStore::authoAdmin = QString("y");
    fuzzstation::require(s.readAuthorized());
    fuzzstation::require(SettingsStore::authoCode == code && SettingsStore::authoAdmin == admin);
    return 0;
}
