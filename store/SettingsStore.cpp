/*
 * Gives the store's process-wide folders under one fixed root mapped to the host, the build-time
 * access codes, and the delimiter lookup.
 */
#include "store/SettingsStore.h"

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

// Each construction resets the shared last-entered code to the default operator code.
SettingsStore::SettingsStore() {
    authoCode_input = defaultOperatorCode();
}

QString SettingsStore::defaultOperatorCode() {
    return QStringLiteral(ZOLT_OPERATOR_CODE);
}

QString SettingsStore::defaultAdminCode() {
    return QStringLiteral(ZOLT_ADMIN_CODE);
}

QString SettingsStore::Path_File() {
    return hostpaths::mapPath(kRoot + QStringLiteral("\\Counter File"));
}

QString SettingsStore::Path_Data() {
    return hostpaths::mapPath(kRoot + QStringLiteral("\\Counter Data"));
}

QString SettingsStore::filePath(const QString& name) {
    return Path_File() + QLatin1Char('/') + name;
}

QChar SettingsStore::delimiter() const {
    // A negative or out-of-table index, such as digit 7, yields a null QChar.
    if (cDelimited < 0 || cDelimited >= int(Delimited.size()))
        return QChar();
    return Delimited[size_t(cDelimited)];
}
