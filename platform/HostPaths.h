#pragma once

#include <QString>

// Where the station's Windows-style names live on this host.
//   station folder: $XDG_DATA_HOME/zolt-seed-counter (default ~/.local/share/zolt-seed-counter)
//   "c:\A\B"      -> <station folder>/drive_c/A/B
//   "COMn"        -> <station folder>/ports/COMn when it exists, else /dev/ttyS(n-1)
namespace hostpaths {

QString stationFolder();
// Tests and the simulator point the station at a sandbox; an empty folder restores the default.
void setStationFolder(const QString& folder);

// Maps a Windows path ("c:\A\B", "C:/A/B") into the station folder; other paths only get '/' separators.
QString mapPath(const QString& windowsPath);

// Device path for a port name such as "COM1"; a name that is already a path is returned unchanged.
QString portDevice(const QString& portName);

} // namespace hostpaths
