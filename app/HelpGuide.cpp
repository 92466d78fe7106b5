/*
 * Serves the Help menu. It finds the user guide in the help folder and opens it in the help
 * viewer, and it can write the guide built in as a Qt resource into a folder that has none. It
 * also fills the counted-sample viewer from checked rows and shows the About box. Failures reach
 * the operator only when prompts.notice is set; otherwise they pass silently.
 */
#include "app/HelpGuide.h"

#include "core/CountState.h"
#include "dialogs/AboutBox.h"
#include "dialogs/CountedSampleViewer.h"
#include "platform/HostPaths.h"
#include "platform/widgets/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <exception>

namespace helpmenu {

namespace {
// Carries the same file name as kGuideHtml. builtInUserGuide reads it, and an empty read means the
// resource could not be opened.
const QString kResource = QStringLiteral(":/help/Seed Counter Help File.html");

QString guideFile(const char* name) {
    // Joins the folder and the name with a backslash, matching how kHelpFolder is written. The
    // mapped result is the path QFileInfo checks.
    return hostpaths::mapPath(QString::fromLatin1(kHelpFolder) + '\\' + QString::fromLatin1(name));
}
} // namespace

QString userGuidePath() {
    // The order sets the preference: the compiled guide wins when both exist. A directory of that
    // name is skipped because isFile is false for it.
    for (const char* name : {kGuideChm, kGuideHtml}) {
        const QString path = guideFile(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

void userGuide(const results::Prompts& prompts) {
    const QString path = userGuidePath();
    // The viewer is never asked when no guide file exists, and both failures give the same notice.
    if (path.isEmpty() || !services::helpViewer().open(path)) {
        if (prompts.notice)
            prompts.notice(QStringLiteral("Help File is unavailable"));
    }
}

QByteArray builtInUserGuide() {
    QFile f(kResource);
    // A resource that cannot be opened yields an empty array, which installUserGuide treats as
    // failure.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool installUserGuide(const QString& helpFolder) {
    const QString target = QDir(helpFolder).filePath(QString::fromLatin1(kGuideHtml));
    // An existing guide is kept as it is and never overwritten by the built-in one.
    if (QFileInfo(target).isFile())
        return true;
    const QByteArray guide = builtInUserGuide();
    // The folder is not created here, so a missing folder gives false.
    if (guide.isEmpty() || !QDir(helpFolder).exists())
        return false;
    QSaveFile out(target);
    // QSaveFile replaces the target only on commit, so a short or failed write leaves no partial
    // guide behind. The write size is compared because write may return fewer bytes.
    return out.open(QIODevice::WriteOnly) && out.write(guide) == guide.size() && out.commit();
}

void viewCountedSample(const ResultRows& rows, const CountState& state, QWidget* parent,
                       const results::Prompts& prompts) {
    auto notice = [&](const QString& text) {
        if (prompts.notice)
            prompts.notice(text);
    };
    const int total = state.rowCount.load();
    if (total <= 0) {
        notice(QStringLiteral("No sample ready to view"));
        return;
    }
    if (state.resultsSaved.load()) {
        notice(
            QStringLiteral("Sample has been saved, Please use Option->Open Tested Sample or Excel to view!"));
        return;
    }
    try {
        CountedSampleViewer viewer(results::recordMode(state), parent);
        viewer.listControl();
        for (int i = 1; i <= total; ++i) {
            const ResultRow* row = findResultRow(rows, i);
            if (row && row->checked)
                viewer.itemList(i, *row);
        }
        viewer.ShowDialog();
    } catch (const std::exception& e) {
        notice(QString::fromLocal8Bit(e.what()));
    }
}

void about(QWidget* parent) {
    About box(parent);
    box.ShowDialog();
}

} // namespace helpmenu
