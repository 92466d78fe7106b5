/*
 * Sets up a sandbox station folder for the simulator. It decides where the folder lives, guards
 * against the operator's real data folder, and builds the folder tree and serial-port link the
 * station expects. It also finds the station program to run.
 */
#include "sim/SimStation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace simstation {

QString sandboxHome() {
    // An environment setting overrides the place; otherwise it is a per-user folder under the temp
    // directory, with a fixed name when USER is unset.
    const QString home = qEnvironmentVariable("ZOLT_SIM_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = "user";
    return QDir::tempPath() + "/zolt-station-sim-" + user;
}

QString stationFolderIn(const QString& home) {
    return home + "/zolt-seed-counter";
}

bool isRealStationFolder(const QString& folder) {
    QStringList real{QDir::homePath() + "/.local/share/zolt-seed-counter"};
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        real << xdg + "/zolt-seed-counter";
    const QString mine = QFileInfo(folder).absoluteFilePath();
    for (const QString& r : real) {
        const QString abs = QFileInfo(r).absoluteFilePath();
        // Overlap in either direction counts: a folder that contains the real one, or lies inside
        // it, is treated as real.
        if (mine == abs || abs.startsWith(mine + "/") || mine.startsWith(abs + "/"))
            return true;
    }
    return false;
}

bool prepare(const QString& stationFolder, const QString& port, const QString& device, QString* error) {
    const QString root = stationFolder + "/drive_c/Ridev Uravav Eved Adivodi/";
    // Stops at the first folder that cannot be made and sets error, so error must be non-null.
    for (const char* sub : {"Counter File", "Counter Data", "Prepared file", "Help File"}) {
        if (!QDir().mkpath(root + sub)) {
            *error = "cannot create " + root + sub;
            return false;
        }
    }
#ifdef ZOLT_USER_GUIDE_SOURCE
    // The operator's guide, as an installed station has it: from the package's data folder when this
    // program was installed, else from the source tree.
    const QString name = QFileInfo(ZOLT_USER_GUIDE_SOURCE).fileName();
    const QString guide = root + "Help File/" + name;
    QString source = QCoreApplication::applicationDirPath() + "/../share/zolt-seed-counter/help/" + name;
    if (!QFileInfo::exists(source))
        source = ZOLT_USER_GUIDE_SOURCE;
    // An existing guide is left as it is.
    if (!QFileInfo::exists(guide))
        QFile::copy(source, guide);
#endif
    return linkPort(stationFolder, port, device, error);
}

bool linkPort(const QString& stationFolder, const QString& port, const QString& device, QString* error) {
    const QString ports = stationFolder + "/ports";
    QDir().mkpath(ports);
    const QString link = ports + "/" + port;
    QFile::remove(link); // a link left by an earlier run points at a terminal that is gone
    if (!QFile::link(device, link)) {
        *error = "cannot link " + link + " to " + device;
        return false;
    }
    return true;
}

QString findStationProgram(const QString& simProgramDir) {
    // Searched in order: the app folder beside the simulator's, then the simulator's own folder,
    // then PATH; an empty string when none is found.
    const QString beside = QDir(simProgramDir).absoluteFilePath("../app/zolt-seed-counter");
    if (QFileInfo(beside).isExecutable())
        return QFileInfo(beside).canonicalFilePath();
    const QString sameDir = QDir(simProgramDir).absoluteFilePath("zolt-seed-counter");
    if (QFileInfo(sameDir).isExecutable())
        return sameDir;
    return QStandardPaths::findExecutable("zolt-seed-counter");
}

} // namespace simstation
