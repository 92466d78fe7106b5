#pragma once

// Shared set-up of the store fuzzers: a private station folder with the settings folder, silent
// operator notices and diagnostics, and a way to put the fuzzer's bytes into a settings file.

#include "platform/HostPaths.h"
#include "platform/OperatorNotice.h"
#include "store/StoreDiag.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace fuzzstation {

inline void setUp() {
    // Memory-backed when possible: every write is synced to disk on commit.
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/zolt-fuzz-XXXXXX")
                                                       : QDir::tempPath() + "/zolt-fuzz-XXXXXX");
    if (!dir.isValid())
        std::abort();
    hostpaths::setStationFolder(dir.path());
    QDir().mkpath(SettingsStore::Path_File());
    operatornotice::setService([](const QString&, const QString&) {});
    storediag::setSink([](const QString&) {});
}

inline void writeSettingsFile(const QString& name, const uint8_t* data, size_t size) {
    QFile f(SettingsStore::filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(reinterpret_cast<const char*>(data), qint64(size));
}

// Aborts (a finding) when a property that must hold does not.
inline void require(bool holds) {
    if (!holds)
        std::abort();
}

} // namespace fuzzstation
