#pragma once

#include "platform/OperatorNotice.h"
#include "platform/widgets/DialogResult.h"

#include <QString>
#include <QStringList>
#include <memory>

// The platform's standard message box (caption and OK or Yes/No buttons).
class IMessageBox {
public:
    enum class Buttons { Ok, YesNo };
    virtual ~IMessageBox() = default;
    virtual DialogResult show(const QString& text, const QString& caption, Buttons buttons = Buttons::Ok) = 0;
};

struct FileDialogRequest {
    QString title;
    QString startFolder;     // host path
    QString defaultName;     // file name proposed to the operator
    QString defaultExt;      // without the dot
    QString filter;          // "Excel files (*.xlsx)|*.xlsx|Text files (*.txt)|*.txt" style, '|' separated pairs
    int filterIndex = 1;     // 1-based, as the operator leaves it
    bool overwritePrompt = true;
    int timeoutMs = 0;       // > 0: the dialog closes itself, unanswered, after this long
};

struct FileDialogResult {
    bool accepted = false;
    QString fileName;        // host path
    int filterIndex = 1;     // 1-based filter the operator chose
};

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    virtual FileDialogResult openFile(const FileDialogRequest& request) = 0;
    virtual FileDialogResult saveFile(const FileDialogRequest& request) = 0;
};

// Opens a document (the user guide) in the system's viewer for it.
class IHelpViewer {
public:
    virtual ~IHelpViewer() = default;
    virtual bool open(const QString& path) = 0;
};

// Turns the computer off.
class IShutdown {
public:
    virtual ~IShutdown() = default;
    virtual bool powerOff() = 0;
};

// The replaceable platform services. Only the station's own entry installs the real shutdown;
// until then powering off is refused, so nothing but the station itself can turn the computer off.
namespace services {

IMessageBox& messageBox();
IFileDialogs& fileDialogs();
IHelpViewer& helpViewer();
IShutdown& shutdown();

void setMessageBox(std::unique_ptr<IMessageBox> box);
void setFileDialogs(std::unique_ptr<IFileDialogs> dialogs);
void setHelpViewer(std::unique_ptr<IHelpViewer> viewer);
void setShutdown(std::unique_ptr<IShutdown> shutdown);

// A null argument puts the default back.

// The real implementations, for the station's entry.
std::unique_ptr<IShutdown> systemShutdown(); // runs shutdownCommand()
// The operator notices of the layers without windows, each shown with OK in the message box installed
// when it is told (so a test's scripted box answers them too).
operatornotice::Service messageBoxNotices();

// What the real shutdown runs, without a shell: "systemctl poweroff", or the program named by
// ZOLT_SHUTDOWN_COMMAND (with no arguments) for a test harness, a kiosk image or a training station.
struct ShutdownCommand {
    QString program;
    QStringList arguments;
};
ShutdownCommand shutdownCommand();

} // namespace services
