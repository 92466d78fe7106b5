#pragma once

#include <QString>

// The sandbox a simulated station runs in: a station folder of its own, never the user's real one.
namespace simstation {

// ZOLT_SIM_HOME when set, else a folder under the temporary directory. The station's XDG_DATA_HOME.
QString sandboxHome();
// The station folder inside a sandbox home.
QString stationFolderIn(const QString& home);
// True when folder is (or holds) the station folder this user's station really uses.
bool isRealStationFolder(const QString& folder);
// Makes the drive_c folder layout and links ports/<port> to device. False with *error on failure.
bool prepare(const QString& stationFolder, const QString& port, const QString& device, QString* error);
// Links <station folder>/ports/<port> to device, replacing an earlier link.
bool linkPort(const QString& stationFolder, const QString& port, const QString& device, QString* error);
// The station program: next to this program (../app/zolt-seed-counter) or on PATH; empty when absent.
QString findStationProgram(const QString& simProgramDir);

} // namespace simstation
