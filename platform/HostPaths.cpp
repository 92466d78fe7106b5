/*
 * Maps the station's Windows-style drive paths and COM port names onto this host under a per-user
 * station folder. stationFolder returns the folder set through setStationFolder when one is set,
 * otherwise one under XDG_DATA_HOME or ~/.local/share; mapPath and portDevice build on it, so an
 * override also moves every mapped path and port link.
 */
#include "platform/HostPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

namespace hostpaths {
namespace {
QMutex g_mutex;
QString g_override;
} // namespace

QString stationFolder() {
    {
        QMutexLocker lock(&g_mutex);
        if (!g_override.isEmpty())
            return g_override;
    }
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + "/.local/share";
    return base + "/zolt-seed-counter";
}

void setStationFolder(const QString& folder) {
    QMutexLocker lock(&g_mutex);
    g_override = folder;
}

QString mapPath(const QString& windowsPath) {
    static const QRegularExpression drive(R"(^([A-Za-z]):[\\/]?)");
    QString rest = windowsPath;
    QString prefix;
    const auto m = drive.match(windowsPath);
    if (m.hasMatch()) {
        // Both c:\A\B and C:/A/B become <folder>/drive_c/A/B: the letter is lowercased and the
        // separator after the colon dropped.
        prefix = stationFolder() + "/drive_" + m.captured(1).toLower() + "/";
        rest = windowsPath.mid(m.capturedLength());
    }
    rest.replace('\\', '/');
    return prefix + rest;
}

QString portDevice(const QString& portName) {
    static const QRegularExpression com(R"(^COM([0-9]+)$)", QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(portName);
    if (!m.hasMatch())
        return portName;
    const QString link = stationFolder() + "/ports/" + portName.toUpper();
    if (QFileInfo::exists(link) || QFileInfo(link).isSymLink())
        return link;
    const int n = m.captured(1).toInt();
    // COM1 gives /dev/ttyS0; COM0, where n-1 would be negative, also gives ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(n > 0 ? n - 1 : 0);
}

} // namespace hostpaths
