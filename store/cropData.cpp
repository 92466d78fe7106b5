/*
 * Supplies the built-in access codes, which the build must define, and the settings folders under
 * one fixed root passed through hostpaths::mapPath.
 */
#include "store/cropData.h"

#include "platform/HostPaths.h"

#ifndef ZOLT_OPERATOR_CODE
#error "ZOLT_OPERATOR_CODE must be defined by the build (store/CMakeLists.txt)"
#endif
#ifndef ZOLT_ADMIN_CODE
#error "ZOLT_ADMIN_CODE must be defined by the build (store/CMakeLists.txt)"
#endif

namespace {
const QString kRoot = QStringLiteral("c:\\Ridev Uravav Eved Adivodi");
} // namespace

cropData::cropData() {
    authoCode_input = defaultOperatorCode();
}

QString cropData::defaultOperatorCode() {
    return QStringLiteral(ZOLT_OPERATOR_CODE);
}

QString cropData::defaultAdminCode() {
    return QStringLiteral(ZOLT_ADMIN_CODE);
}

QString cropData::Path_File() {
    return hostpaths::mapPath(kRoot + QStringLiteral("\\Counter File"));
}

QString cropData::Path_Data() {
    return hostpaths::mapPath(kRoot + QStringLiteral("\\Counter Data"));
}

QString cropData::filePath(const QString& name) {
    return Path_File() + QLatin1Char('/') + name;
}

// Returns a null QChar when cDelimited is negative or past the end of Delimited, so the index
// never reads outside it.
QChar cropData::delimiter() const {
    if (cDelimited < 0 || cDelimited >= int(Delimited.size()))
        return QChar();
    return Delimited[size_t(cDelimited)];
}
