/*
 * Provides the default Qt implementations of the message box, file dialogs, help viewer and
 * shutdown, held in a process-wide Registry. The setters replace an implementation, and a null
 * argument restores the default. Each dialog runs through ui::invoke(), so any thread may call it
 * and gets its result once the dialog has closed on the interface thread. The accessors hold the
 * registry mutex only while fetching the reference.
 */
#include "platform/widgets/Services.h"

#include "platform/UiCall.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QMutex>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

// Plain message box of the toolkit, always on the interface thread.
class QtMessageBox : public IMessageBox {
public:
    DialogResult show(const QString& text, const QString& caption, Buttons buttons) override {
        // None is what comes back when invoke() dropped the call because the window is closing.
        DialogResult result = DialogResult::None;
        ui::invoke([&] {
            QMessageBox box(QMessageBox::NoIcon, caption, text,
                            buttons == Buttons::YesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok);
            QFont f = box.font();
            f.setPointSize(16);
            box.setFont(f);
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            const int r = box.exec();
            // Any result other than Yes or No, including closing the box, maps to OK.
            result = r == QMessageBox::Yes ? DialogResult::Yes
                     : r == QMessageBox::No ? DialogResult::No
                                            : DialogResult::OK;
        });
        return result;
    }
};

// Converts "Name (*.a)|*.a|Other|*.b" into Qt's ";;" filter list.
QStringList qtFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split('|');
    // Parts are taken in label and pattern pairs, and a trailing label without a pattern is
    // skipped. "Text|*.txt;*.log" becomes "Text (*.txt *.log)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i];
        // A label that already contains a parenthesis is kept as written.
        if (!label.contains('('))
            label += " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
        out << label;
    }
    return out;
}

class QtFileDialogs : public IFileDialogs {
public:
    FileDialogResult openFile(const FileDialogRequest& r) override { return run(r, QFileDialog::AcceptOpen); }
    FileDialogResult saveFile(const FileDialogRequest& r) override { return run(r, QFileDialog::AcceptSave); }

private:
    FileDialogResult run(const FileDialogRequest& r, QFileDialog::AcceptMode mode) {
        FileDialogResult result;
        ui::invoke([&] {
            QFileDialog dlg(nullptr, r.title, r.startFolder);
            dlg.setAcceptMode(mode);
            dlg.setOption(QFileDialog::DontUseNativeDialog);
            dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
            dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
            const QStringList filters = qtFilters(r.filter);
            dlg.setNameFilters(filters);
            // The filter index is 1-based; a value outside the list leaves the dialog's default
            // selection.
            if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
                dlg.selectNameFilter(filters[r.filterIndex - 1]);
            if (!r.defaultExt.isEmpty())
                dlg.setDefaultSuffix(r.defaultExt);
            if (!r.defaultName.isEmpty())
                dlg.selectFile(r.defaultName);
            // Nobody may be at the station (a power cut): the dialog must not hold up what follows.
            if (r.timeoutMs > 0)
                QTimer::singleShot(r.timeoutMs, &dlg, &QDialog::reject);
            if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
                result.accepted = true;
                result.fileName = dlg.selectedFiles().first();
                // A filter missing from the list gives -1, which becomes 0 and is then clamped to
                // 1.
                result.filterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
                if (result.filterIndex < 1)
                    result.filterIndex = 1;
            }
        });
        return result;
    }
};

class DesktopHelpViewer : public IHelpViewer {
public:
    bool open(const QString& path) override {
        bool ok = false;
        // ok stays false when the call was dropped during closing.
        ui::invoke([&] { ok = QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
        return ok;
    }
};

// Until the station installs the real one, powering off only says that it was asked for.
class RefusingShutdown : public IShutdown {
public:
    bool powerOff() override {
        std::puts("shutdown requested; not installed in this process");
        std::fflush(stdout);
        return false;
    }
};

class SystemShutdown : public IShutdown {
public:
    bool powerOff() override {
        const services::ShutdownCommand c = services::shutdownCommand();
        std::printf("shutdown: %s\n", qPrintable(c.program));
        std::fflush(stdout);
        // Reports only whether the program started; its end is not waited for.
        return QProcess::startDetached(c.program, c.arguments);
    }
};

struct Registry {
    QMutex mutex;
    // The defaults are built on the first registry() call.
    std::unique_ptr<IMessageBox> box = std::make_unique<QtMessageBox>();
    std::unique_ptr<IFileDialogs> files = std::make_unique<QtFileDialogs>();
    std::unique_ptr<IHelpViewer> help = std::make_unique<DesktopHelpViewer>();
    std::unique_ptr<IShutdown> shutdown = std::make_unique<RefusingShutdown>();
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

namespace services {

IMessageBox& messageBox() {
    QMutexLocker l(&registry().mutex);
    // The lock covers only reading the pointer; the object is then used without it.
    return *registry().box;
}
IFileDialogs& fileDialogs() {
    QMutexLocker l(&registry().mutex);
    return *registry().files;
}
IHelpViewer& helpViewer() {
    QMutexLocker l(&registry().mutex);
    return *registry().help;
}
IShutdown& shutdown() {
    QMutexLocker l(&registry().mutex);
    return *registry().shutdown;
}

void setMessageBox(std::unique_ptr<IMessageBox> box) {
    QMutexLocker l(&registry().mutex);
    // A null argument puts the default back.
    registry().box = box ? std::move(box) : std::make_unique<QtMessageBox>();
}
void setFileDialogs(std::unique_ptr<IFileDialogs> dialogs) {
    QMutexLocker l(&registry().mutex);
    registry().files = dialogs ? std::move(dialogs) : std::make_unique<QtFileDialogs>();
}
void setHelpViewer(std::unique_ptr<IHelpViewer> viewer) {
    QMutexLocker l(&registry().mutex);
    registry().help = viewer ? std::move(viewer) : std::make_unique<DesktopHelpViewer>();
}
void setShutdown(std::unique_ptr<IShutdown> s) {
    QMutexLocker l(&registry().mutex);
    registry().shutdown = s ? std::move(s) : std::make_unique<RefusingShutdown>();
}

std::unique_ptr<IShutdown> systemShutdown() { return std::make_unique<SystemShutdown>(); }

operatornotice::Service messageBoxNotices() {
    return [](const QString& text, const QString& caption) { messageBox().show(text, caption); };
}

ShutdownCommand shutdownCommand() {
    // A non-empty environment variable replaces the command and runs it without arguments;
    // otherwise systemctl poweroff is used.
    const QString program = qEnvironmentVariable("ZOLT_SHUTDOWN_COMMAND");
    if (!program.isEmpty())
        return {program, {}};
    return {QStringLiteral("systemctl"), {QStringLiteral("poweroff")}};
}

} // namespace services
