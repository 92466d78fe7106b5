#pragma once

#include <QString>

// A new panel PC has no station folder yet: the station tells the operator how to prepare it once,
// instead of failing on every settings file in turn.
namespace firststart {

// The command that prepares the station folder: the installed program's name when it is installed
// beside the station (or on PATH), else the script in a source tree.
QString installCommand(const QString& programDir);

// Empty when the station folder and its settings folder are in place; else what the operator must do
// (the folder expected and the command that makes it).
QString setupNotice(const QString& programDir);

// Checks the station folder before anything reads it. When it is missing, prints the notice on
// stderr, shows it in a message box and returns false: the station cannot run without it.
bool checkStationFolder(const QString& programDir);

} // namespace firststart
