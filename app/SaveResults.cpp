#include "app/SaveResults.h"

#include "core/CountState.h"
#include "dialogs/MessagePrompt.h"
#include "platform/HostPaths.h"
#include "platform/ServiceTrace.h"
#include "platform/widgets/Services.h"
#include "store/CountRecords.h"
#include "store/Journal.h"
#include "store/UsDateTime.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace results {

void dataFileFailedAtClose(const std::function<void(const QString& text)>& notice) {
    const journal::Journal* j = journal::Journal::station();
    const QString text = j && !j->lostAny() ? kDataFileFailedAtClose : kDataFileLostAtClose;
    qCWarning(lcOperator).noquote() << text;
    if (notice)
        notice(text);
}

Prompts Prompts::messageframes() {
    Prompts p;
    p.notice = [](const QString& text) { MessagePrompt::showModal({text}); };
    p.question = [](const QString& t1, const QString& t2) {
        return MessagePrompt::showModal({t1, t2}) == DialogResult::Yes;
    };
    return p;
}

char recordMode(const CountState& state) {
    const CountMode mode = state.fCountMode.load();
    return toChar(mode == CountMode::Dumping ? state.oldfCountMode.load() : mode);
}

bool writeCount(const ResultRows& rows, CountState& state) {
    const int total = state.rowCount.load();
    if (total <= 0)
        return true;
    if (!records::writeCount(rows, recordMode(state), total))
        return false;
    state.resultsSaved = true;
    return true;
}

namespace {

// Rows in a file the operator saved are as safe as in the counting data file: the journal need not
// offer them again.
void markSaved(const ResultRows& rows, int rowCount) {
    if (journal::Journal* j = journal::Journal::station())
        j->markWritten(rows, rowCount);
}

} // namespace

void saveTextF(const QString& fileP, const ResultRows& rows, CountState& state, const Prompts& prompts) {
    QString error;
    if (records::saveTextF(fileP, rows, state.rowCount.load(), &error)) {
        state.resultsSaved = true;
        markSaved(rows, state.rowCount.load());
        return;
    }
    // Saving is offered again because resultsSaved stays as it was; the operator still has to know.
    if (prompts.notice)
        prompts.notice(error);
}

void saveExcelF(const QString& fileP, const ResultRows& rows, CountState& state, const QString& counterNo,
                const Prompts& prompts) {
    QString error;
    const records::WorkbookFooter footer{counterNo, SettingsStore::Operator_Name.get()};
    if (records::saveExcelF(fileP, rows, recordMode(state), state.rowCount.load(), footer, &error)) {
        state.resultsSaved = true;
        // A workbook holds the rows of the local layouts only.
        const char mode = recordMode(state);
        if (mode >= '0' && mode <= '3')
            markSaved(rows, state.rowCount.load());
        return;
    }
    state.resultsSaved = false;
    if (prompts.notice)
        prompts.notice(error + QStringLiteral(" Please Exit Program !"));
}

QString defaultSaveName(const QDateTime& now) {
    return QStringLiteral("S%1%2%3%4")
        .arg(now.date().month())
        .arg(now.date().day())
        .arg(now.time().hour())
        .arg(now.time().minute());
}

QString saveFilter() {
    return QStringLiteral("Excel file |*.xlsx| Excel file (*.xls)|*.xls|Text files (*.txt)|*.txt");
}

QString withFilterExtension(const QString& fileName, int filterIndex) {
    if (QFileInfo(fileName).fileName().contains('.'))
        return fileName;
    static const char* const exts[] = {"xlsx", "xls", "txt"};
    const int i = filterIndex >= 1 && filterIndex <= 3 ? filterIndex - 1 : 0;
    return fileName + '.' + QLatin1String(exts[i]);
}

bool isTextSavePath(const QString& hostPath) {
    // The station folder itself may sit under a hidden folder such as ~/.local; only the part the
    // operator chose counts.
    QString seen = QDir::fromNativeSeparators(hostPath);
    const QString station =
        QDir::fromNativeSeparators(hostpaths::stationFolder()) + QStringLiteral("/drive_");
    if (seen.startsWith(station)) {
        static const QRegularExpression drive(QStringLiteral("^([A-Za-z])(/|$)"));
        const auto m = drive.match(seen.mid(station.size()));
        if (m.hasMatch())
            seen = m.captured(1) + QStringLiteral(":/") + seen.mid(station.size() + m.capturedLength());
    }
    const int dot = int(seen.indexOf('.'));
    return dot >= 0 && seen.mid(dot + 1) == QLatin1String("txt");
}

void saveEfile(const ResultRows& rows, CountState& state, const SettingsStore& store, const Prompts& prompts) {
    if (state.resultsSaved.load() || state.rowCount.load() <= 0) {
        if (prompts.notice)
            prompts.notice(QStringLiteral("No data for saving or data has been saved !"));
        return;
    }

    FileDialogRequest request;
    request.title = QStringLiteral("Save As");
    request.startFolder = SettingsStore::Path_Data();
    request.defaultName = defaultSaveName(usdate::now());
    // The extension follows the chosen file type (below): a fixed default suffix would turn a text
    // save named "S1231" into "S1231.xlsx".
    request.defaultExt = QString();
    request.filter = saveFilter();
    request.filterIndex = 1;
    request.overwritePrompt = true;
    const FileDialogResult chosen = services::fileDialogs().saveFile(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;

    const QString path = withFilterExtension(chosen.fileName, chosen.filterIndex);
    // The dialog asked about the name it returned; an extension added here names another file.
    if (path != chosen.fileName && QFileInfo::exists(path) && prompts.question &&
        !prompts.question(QFileInfo(path).fileName() + QStringLiteral(" already exists."),
                          QStringLiteral("Do you want to replace it?")))
        return;

    if (isTextSavePath(path))
        saveTextF(path, rows, state, prompts);
    else
        saveExcelF(path, rows, state, store.Counter_No, prompts);
}

} // namespace results
