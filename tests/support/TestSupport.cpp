#include "TestSupport.h"

#include "platform/HostPaths.h"

#include <QDir>

TempStation::TempStation() { hostpaths::setStationFolder(m_dir.path()); }

TempStation::~TempStation() { hostpaths::setStationFolder(QString()); }

QString TempStation::path(const QString& windowsPath) const { return hostpaths::mapPath(windowsPath); }

void TempStation::makeStandardFolders() const {
    const QString root = "c:\\Ridev Uravav Eved Adivodi\\";
    for (const char* sub : {"Counter File", "Counter Data", "Prepared file", "Help File"})
        QDir().mkpath(path(root + sub));
    QDir().mkpath(m_dir.path() + "/ports");
}

DialogResult ScriptedMessageBox::show(const QString& text, const QString& caption, Buttons buttons) {
    shown.push_back({text, caption, buttons});
    if (!answers.empty()) {
        const DialogResult r = answers.front();
        answers.pop_front();
        return r;
    }
    return buttons == Buttons::YesNo ? DialogResult::Yes : DialogResult::OK;
}

MessageBoxScript::MessageBoxScript() {
    auto box = std::make_unique<ScriptedMessageBox>();
    m_box = box.get();
    services::setMessageBox(std::move(box));
    // As at the station's entry: the settings files' notices show in whatever box is installed, so they
    // reach this script and, after it, the box installed next.
    operatornotice::setService(services::messageBoxNotices());
}

MessageBoxScript::~MessageBoxScript() { services::setMessageBox(nullptr); }
