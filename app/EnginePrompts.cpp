#include "app/EnginePrompts.h"

#include "core/CountState.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/SampleReadyPrompt.h"
#include "platform/UiCall.h"
#include "platform/widgets/WorkerPrompt.h"

namespace {
constexpr const char* kVerifyPacket = "Verify Packet Code !";
}

EnginePrompts::EnginePrompts(CountState& cs, SettingsStore& cp) : m_cs(cs), m_cp(cp) {}

void EnginePrompts::start(Slot& slot, const std::function<void(WorkerPrompt&)>& body) {
    auto prompt = std::make_shared<WorkerPrompt>();
    auto thread = std::make_shared<Worker>();
    std::lock_guard l(m_mutex);
    // Threads whose prompt has closed are done with; let them go.
    std::erase_if(m_threads, [](const std::shared_ptr<Worker>& w) { return !w->running() && w->join(0); });
    slot.prompt = prompt;
    slot.thread = thread;
    m_threads.push_back(thread);
    Slot* where = &slot;
    thread->start("warning", [this, prompt, body, where] {
        body(*prompt);
        std::lock_guard l(m_mutex);
        if (where->prompt == prompt)
            where->prompt.reset();
    });
}

void EnginePrompts::close(Slot& slot) {
    std::shared_ptr<WorkerPrompt> prompt;
    std::shared_ptr<Worker> thread;
    {
        std::lock_guard l(m_mutex);
        prompt = slot.prompt;
        thread = slot.thread;
    }
    if (!prompt)
        return;
    prompt->close();
    // Wait for the end of the warning thread without joining it here: two threads may close the
    // same prompt, and only one may join. The thread list is joined when done with.
    if (thread)
        ui::waitUntil([&] { return !thread->running(); });
}

void EnginePrompts::endThreads() {
    close(m_sprd);
    close(m_messFrame);
    std::vector<std::shared_ptr<Worker>> threads;
    {
        std::lock_guard l(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& t : threads)
        t->join();
}

void EnginePrompts::showSampleReady(const QString& name) {
    const QChar mode(toChar(m_cs.fCountMode.load()));
    start(m_sprd, [this, name, mode](WorkerPrompt& prompt) {
        prompt.run(
            [this, name, mode]() -> QDialog* {
                auto* dlg = new SampleReadyPrompt(m_cp);
                // It blocks only the engine's warning thread: the operator may still verify the
                // packet through the window's own ID box while it is up.
                dlg->setWindowModality(Qt::NonModal);
                dlg->setDia(name, mode);
                // Room for the packet-code box.
                if (name == kVerifyPacket)
                    dlg->resize(dlg->width(), dlg->sizeHint().height() + 30);
                m_sprdWindow = dlg;
                return dlg;
            },
            [this](QDialog* dlg, int) {
                if (!m_cs.bIDFlag)
                    m_cs.bIDFlag = static_cast<SampleReadyPrompt*>(dlg)->stateBar();
            });
    });
}

void EnginePrompts::showMessageFrame(const QStringList& lines) {
    start(m_messFrame, [lines](WorkerPrompt& prompt) { MessagePrompt::showFromWorker(prompt, lines); });
}

bool EnginePrompts::sprdOpen() const {
    std::lock_guard l(m_mutex);
    return m_sprd.prompt != nullptr;
}

bool EnginePrompts::messFrameOpen() const {
    std::lock_guard l(m_mutex);
    return m_messFrame.prompt != nullptr;
}

void EnginePrompts::closeSprd() {
    close(m_sprd);
}

void EnginePrompts::closeMessFrame() {
    close(m_messFrame);
}

void EnginePrompts::setSampleInfo(const QString& text) {
    ui::invoke([&] {
        if (m_sprdWindow)
            m_sprdWindow->setSampleInf(text);
    });
}
