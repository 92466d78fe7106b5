// "authorized.txt": the operator code and the administrator code, and the access test.
#include "store/SettingsStore.h"

#include "platform/HostPaths.h"
#include "platform/OperatorNotice.h"
#include "store/FileHeaders.h"
#include "store/StoreDiag.h"
#include "store/TextFile.h"
#include "store/UsDateTime.h"

#include <QFileInfo>

namespace {
const QString kCaption = QStringLiteral("Read File Dialogue Frame");

QString afterEquals(const QString& line) {
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// A code must be one that can be entered at the station: control characters or bytes that are not
// text (a damaged or binary file) would lock everybody out for good.
bool canBeEntered(const QString& code) {
    for (const QChar c : code)
        if (!c.isPrint() || c == QChar::ReplacementCharacter)
            return false;
    return true;
}
} // namespace

bool SettingsStore::readAuthorized() {
    const QString path = filePath(QStringLiteral("authorized.txt"));
    if (!QFileInfo::exists(path)) {
        // The code itself stays off the console.
        storediag::line(QStringLiteral("No authorized.txt file, Software will create a default file"));
        authoCode = defaultOperatorCode();
        authoAdmin = defaultAdminCode();
        if (!writeAuthocode(path)) {
            operatornotice::tell(QStringLiteral("Create authorized file failed"), kCaption);
            return false;
        }
        return true;
    }
    const auto file = textfile::readLines(path);
    if (!file.ok) {
        operatornotice::tell(file.error, kCaption);
        return false;
    }
    QStringList codes;
    for (const QString& line : file.lines) {
        if (!line.isEmpty() && line.at(0) != u'/')
            codes.append(afterEquals(line));
    }
    // A code that cannot be used is reported and not taken; the other one still is.
    QStringList errors;
    if (codes.isEmpty()) {
        errors.append(QStringLiteral("authorized.txt holds no authorized code"));
    } else {
        if (canBeEntered(codes.first()))
            authoCode = codes.first();
        else
            errors.append(QStringLiteral("The authorized code in authorized.txt is not readable text"));
        if (codes.size() < 2)
            errors.append(QStringLiteral("authorized.txt holds no administrator code"));
        else if (canBeEntered(codes.last()))
            authoAdmin = codes.last();
        else
            errors.append(QStringLiteral("The administrator code in authorized.txt is not readable text"));
    }
    if (!errors.isEmpty()) {
        operatornotice::tell(errors.join(QLatin1Char('\n')), kCaption);
        return false;
    }
    return true;
}

bool SettingsStore::writeAuthocode(const QString& str) {
    const QStringList lines =
        fileheaders::authorized(usdate::format(usdate::now()), defaultOperatorCode(), defaultAdminCode()) +
        QStringList{QStringLiteral("authorizecode=") + authoCode.get(),
                    QStringLiteral("authorizecode=") + authoAdmin.get()};
    QString error;
    if (textfile::replace(hostpaths::mapPath(str), lines, &error))
        return true;
    storediag::line(QStringLiteral("Write authorized file failed ! %1").arg(error));
    return false;
}

bool SettingsStore::isAutho() const {
    const QString code = authoCode.get();
    return code == authoCode_input.get() || code == Operator_Name.get();
}
