/*
 * Reads the station's lab database settings file and the separate password file it may name.
 * readSettings parses key=value lines strictly, stopping at the first bad line with an error
 * naming file and line, and yields settings only when host, database, user and station are all
 * given; a missing file yields neither settings nor error. readPassword checks the password file's
 * type and permission bits with stat before reading its first line, and connect in LabDatabase.cpp
 * calls it with the settings' passwordFile.
 */
#include "lab/LabSettings.h"

#include "platform/HostPaths.h"
#include "store/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <sys/stat.h>

namespace lab {

namespace {
// The sslmode values libpq accepts; contains compares them case-sensitively, so "Require" is
// refused.
const QStringList kSslModes{"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
} // namespace

QString settingsPath() {
    // The folder path goes through hostpaths::mapPath before use.
    return hostpaths::mapPath(QStringLiteral("c:\\Ridev Uravav Eved Adivodi\\Counter File\\") +
                              QLatin1String(kSettingsFileName));
}

SettingsResult readSettings(const QString& path) {
    SettingsResult out;
    // No settings and an empty error: callers take this as the database being off.
    if (!QFileInfo::exists(path))
        return out;
    const textfile::ReadResult file = textfile::readLines(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.ok) {
        out.error = QStringLiteral("%1 cannot be read: %2").arg(name, file.error);
        return out;
    }
    auto fail = [&](int line, const QString& why) {
        out.error = QStringLiteral("%1, line %2: %3").arg(name).arg(line).arg(why);
        return out;
    };
    Settings s;
    QSet<QString> seen;
    int lineNo = 0;
    for (const QString& raw : file.lines) {
        ++lineNo;
        const QString line = raw.trimmed();
        // Checked after trimming, so indented lines and "//" lines are both comments.
        if (line.isEmpty() || line.startsWith(u'/'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Catches both no '=' (-1) and an empty key: "=x" gives 0 and fails.
        if (eq <= 0)
            return fail(lineNo, QStringLiteral("expected key=value"));
        // Keys are lowercased before the duplicate check, so "Host" and "host" on two lines count
        // as given twice; values keep their case.
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (seen.contains(key))
            return fail(lineNo, QStringLiteral("\"%1\" given twice").arg(key));
        seen.insert(key);
        // An empty value is refused even for the optional keys.
        if (value.isEmpty())
            return fail(lineNo, QStringLiteral("\"%1\" has no value").arg(key));
        if (key == QLatin1String("host")) {
            s.host = value;
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            // toInt fails on text such as "5432x"; 0 and 70000 fail the range test.
            s.port = value.toInt(&ok);
            if (!ok || s.port < 1 || s.port > 65535)
                return fail(lineNo, QStringLiteral("the port is not a number from 1 to 65535"));
        } else if (key == QLatin1String("database")) {
            s.database = value;
        } else if (key == QLatin1String("user")) {
            s.user = value;
        } else if (key == QLatin1String("sslmode")) {
            if (!kSslModes.contains(value))
                return fail(lineNo, QStringLiteral("sslmode is one of %1").arg(kSslModes.join(", ")));
            s.sslMode = value;
        } else if (key == QLatin1String("station")) {
            s.station = value;
        } else if (key == QLatin1String("password file")) {
            s.passwordFile = value;
        } else if (key == QLatin1String("password")) {
            // Kept out of a file every operator can read: the password has a file of its own.
            return fail(lineNo, QStringLiteral("the password goes in a password file, not here"));
        } else {
            return fail(lineNo, QStringLiteral("unknown key \"%1\"").arg(key));
        }
    }
    for (const char* key : {"host", "database", "user", "station"})
        if (!seen.contains(QLatin1String(key))) {
            out.error = QStringLiteral("%1, line %2: \"%3\" is missing").arg(name).arg(lineNo + 1).arg(key);
            return out;
        }
    // settings is filled only here, once every line and every required key passed.
    out.settings = s;
    return out;
}

Password readPassword(const QString& path) {
    Password out;
    // An empty path means no password and no error: libpq finds one itself.
    if (path.isEmpty())
        return out;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // stat follows a symbolic link, so a link to a regular file passes; a directory or device is
    // refused as missing.
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        out.error = QStringLiteral("the password file %1 is missing").arg(path);
        return out;
    }
    // Any group or other bit refuses the file: mode 0640 is refused, 0600 and 0400 pass.
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        out.error = QStringLiteral("the password file %1 may be read by others: it must be readable only by "
                                   "its owner (chmod 600)")
                        .arg(path);
        return out;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = QStringLiteral("the password file %1 cannot be read").arg(path);
        return out;
    }
    QByteArray first = f.readLine();
    // Only line-end characters are cut: "secret\r\n" gives "secret", while spaces are kept. An
    // empty file gives an empty password, not none.
    while (first.endsWith('\n') || first.endsWith('\r'))
        first.chop(1);
    out.password = QString::fromUtf8(first);
    return out;
}

} // namespace lab
