/*
 * Checks at start-up that the station folder and its settings folder exist. When either is
 * missing, it builds a notice that names the folder and the command that prepares it, prints the
 * notice on stderr and shows it in a message box. The command is the installed program when it is
 * found beside the program or on the search path; otherwise it is a relative script path.
 */
#include "app/FirstStart.h"

#include "platform/HostPaths.h"
#include "platform/widgets/Services.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

namespace firststart {

QString installCommand(const QString& programDir) {
    const QString installed = "zolt-install-station";
    if (QFileInfo(QDir(programDir).filePath(installed)).isExecutable() ||
        !QStandardPaths::findExecutable(installed).isEmpty())
        return installed;
    return "scripts/install-station";
}

QString setupNotice(const QString& programDir) {
    const QString folder = hostpaths::stationFolder();
    // The settings folder is the first the start-up reads and writes; the install step makes both.
    if (QFileInfo(folder).isDir() && QFileInfo(SettingsStore::Path_File()).isDir())
        return QString();
    return QString("This station is not set up yet: the station folder %1 is missing or incomplete.\n"
                   "Prepare it once by running, as the operator of this station:\n"
                   "    %2\n"
                   "then start the station again.")
        .arg(QDir::toNativeSeparators(folder), installCommand(programDir));
}

bool checkStationFolder(const QString& programDir) {
    const QString notice = setupNotice(programDir);
    // An empty notice is the only sign that both folders are in place, so nothing is printed or
    // shown.
    if (notice.isEmpty())
        return true;
    std::fprintf(stderr, "zolt-seed-counter: %s\n", qPrintable(notice));
    std::fflush(stderr);
    services::messageBox().show(notice, "Station not set up");
    return false;
}

} // namespace firststart
