#pragma once

// A main window in a sandbox station: standard folders, "COM1" and "COM2" linked to a device that does
// not exist (so no test ever opens a real port), plain message boxes scripted, the window's own
// messages recorded instead of shown, and the computer's shutdown only counted.

#include "TestSupport.h"
#include "Controls.h"
#include "app/StationWindow.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

class FormSandbox {
public:
    FormSandbox() {
        m_station.makeStandardFolders();
        linkNoCard();
        linkNowhere("COM2");
    }

    // "COM1" leads nowhere: opening the card fails at once.
    void linkNoCard() const { linkNowhere("COM1"); }
    void linkNowhere(const QString& port) const {
        const QString link = m_station.folder() + "/ports/" + port;
        QFile::remove(link);
        QFile::link(m_station.folder() + "/no-such-device", link);
    }

    // A window whose messages are recorded; askCode answers with code (nothing: cancelled).
    std::unique_ptr<StationWindow> makeForm(std::optional<QString> code = std::nullopt) {
        StationWindow::Hooks hooks;
        hooks.showMessage = [this](const QStringList& lines) {
            std::lock_guard l(m_mutex);
            m_messages.append(lines);
        };
        hooks.askCode = [code] { return code; };
        hooks.askQuestion = [this](const QString& t1, const QString& t2) {
            std::lock_guard l(m_mutex);
            m_startQuestions << QStringList{t1, t2};
            if (startAnswers.empty())
                return false;
            const bool a = startAnswers.front();
            startAnswers.pop_front();
            return a;
        };
        hooks.shutdown = [this] {
            if (onShutdown)
                onShutdown();
            ++m_shutdowns;
            return true;
        };
        hooks.journalSync = journalSync;
        return std::make_unique<StationWindow>(hooks);
    }

    // Answers to the questions a window asks before a test takes over its dialogs (the start-up's); No
    // when none is left.
    std::deque<bool> startAnswers;
    QList<QStringList> startQuestions() const {
        std::lock_guard l(m_mutex);
        return m_startQuestions;
    }

    // How the windows made next sync their journal (default: the real disk sync on its thread).
    journal::SyncPolicy journalSync;

    // Times a window asked to shut the computer down; onShutdown runs first each time (on the
    // window's power watch thread).
    int shutdowns() const { return m_shutdowns.load(); }
    std::function<void()> onShutdown;

    QList<QStringList> messages() const {
        std::lock_guard l(m_mutex);
        return m_messages;
    }
    void clearMessages() {
        std::lock_guard l(m_mutex);
        m_messages.clear();
    }
    // The second lines of the three-line warnings, in order.
    QStringList warningTexts() const {
        QStringList out;
        for (const QStringList& m : messages())
            if (m.size() == 3 && m[0] == "Warning !" && m[2] == " Please Exit Program !")
                out << m[1];
        return out;
    }

    // The start-up's warnings when "COM2" leads nowhere: the port layer's reason, then the step's.
    QStringList noUpsWarnings() const {
        return {m_station.folder() + "/ports/COM2: No such file or directory", "Initial STups Failed !"};
    }

    const TempStation& station() const { return m_station; }
    ScriptedMessageBox& boxes() { return m_boxes.box(); }

private:
    TempStation m_station;
    MessageBoxScript m_boxes;
    mutable std::mutex m_mutex;
    QList<QStringList> m_messages;
    QList<QStringList> m_startQuestions;
    std::atomic<int> m_shutdowns{0};
};
