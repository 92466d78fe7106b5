// readAuthorized on any bytes: never crashes, and the codes it read are written and read back.
#include "FuzzStation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (fuzzstation::setUp(), true);
    (void)ready;
    fuzzstation::writeSettingsFile("authorized.txt", data, size);
    cropData::authoCode = QString();
    cropData::authoAdmin = QString();
    cropData s;
    s.readAuthorized();
    const QString code = cropData::authoCode;
    const QString admin = cropData::authoAdmin;
    (void)s.isAutho();

    fuzzstation::require(s.writeAuthocode(cropData::filePath("authorized.txt")));
    cropData::authoCode = QString("x");
    cropData::authoAdmin = QString("y");
    fuzzstation::require(s.readAuthorized());
    fuzzstation::require(cropData::authoCode == code && cropData::authoAdmin == admin);
    return 0;
}
