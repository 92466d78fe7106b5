#pragma once

#include "core/CountPrompts.h"
#include "platform/Worker.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct CountState;
class WorkerPrompt;
class SettingsStore;
class SampleReadyPrompt;

// The counting engine's two prompts: "Sample Ready !" (showSampleReady) and the message frame (showMessageFrame). Each
// runs on a warning thread of its own, which waits while the window is up (the window itself lives on
// the interface thread), so the counting thread keeps polling. Another thread takes a prompt down with
// Fclose and then waits for its warning thread. The owner ends the threads (endThreads) before it
// destroys this.
class EnginePrompts : public CountPrompts {
public:
    EnginePrompts(CountState& cs, SettingsStore& cp);

    // Any thread.
    void showSampleReady(const QString& name) override;
    void showMessageFrame(const QStringList& lines) override;
    bool sprdOpen() const override;
    bool messFrameOpen() const override;
    void closeSprd() override;
    void closeMessFrame() override;
    // Puts a text on the open sample-ready prompt's option line (the ID box verified the packet).
    void setSampleInfo(const QString& text);

    // Closes both prompts and joins every warning thread.
    void endThreads();

private:
    struct Slot {
        std::shared_ptr<WorkerPrompt> prompt;
        std::shared_ptr<Worker> thread;
    };

    void start(Slot& slot, const std::function<void(WorkerPrompt&)>& body);
    void close(Slot& slot);

    CountState& m_cs;
    SettingsStore& m_cp;

    mutable std::mutex m_mutex; // guards the two slots and the thread list
    Slot m_sprd;
    QPointer<SampleReadyPrompt> m_sprdWindow; // interface thread only
    Slot m_messFrame;
    std::vector<std::shared_ptr<Worker>> m_threads;
};
