#pragma once

#include "platform/widgets/Services.h"

#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>

// A temporary station folder, made current for the life of the object.
class TempStation {
public:
    TempStation();
    ~TempStation();
    QString folder() const { return m_dir.path(); }
    // Host path of a Windows path inside the station ("c:\A\B").
    QString path(const QString& windowsPath) const;
    // Creates the station's usual folders under drive_c.
    void makeStandardFolders() const;

private:
    QTemporaryDir m_dir;
};

// Plain message boxes answered from a script; every shown box is recorded.
class ScriptedMessageBox : public IMessageBox {
public:
    struct Shown {
        QString text;
        QString caption;
        Buttons buttons;
    };
    DialogResult show(const QString& text, const QString& caption, Buttons buttons) override;

    std::deque<DialogResult> answers; // taken in order; OK (or Yes for Yes/No) when empty
    std::vector<Shown> shown;
};

// Installs a ScriptedMessageBox for the life of the object and gives access to it.
class MessageBoxScript {
public:
    MessageBoxScript();
    ~MessageBoxScript();
    ScriptedMessageBox& box() { return *m_box; }

private:
    ScriptedMessageBox* m_box;
};
