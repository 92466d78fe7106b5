// "authorized.txt": the operator code and the administrator code, and the access test.
#include "store/cropData.h"

#include "platform/HostPaths.h"
#include "platform/widgets/Services.h"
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
} // namespace

bool cropData::readAuthorized() {
    const QString path = filePath(QStringLiteral("authorized.txt"));
    if (!QFileInfo::exists(path)) {
        // The code itself stays off the console.
        storediag::line(QStringLiteral("No authorized.txt file, Software will create a default file"));
        authoCode = defaultOperatorCode();
        authoAdmin = defaultAdminCode();
        if (!writeAuthocode(path)) {
            services::messageBox().show(QStringLiteral("Create authorized file failed"), kCaption);
            return false;
        }
        return true;
    }
    const auto file = textfile::readLines(path);
    if (!file.ok) {
        services::messageBox().show(file.error, kCaption);
        return false;
    }
    bool first = true;
    for (const QString& line : file.lines) {
        if (line.isEmpty() || line.at(0) == u'/')
            continue;
        if (first)
            authoCode = afterEquals(line);
        else
            authoAdmin = afterEquals(line);
        first = false;
    }
    return true;
}

bool cropData::writeAuthocode(const QString& str) {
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

bool cropData::isAutho() const {
    const QString code = authoCode.get();
    return code == authoCode_input.get() || code == Operator_Name.get();
}
