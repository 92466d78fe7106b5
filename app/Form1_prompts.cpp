// The engine's prompts: each runs on a warning thread of its own, which waits while the window is up
// (the window itself lives on the interface thread), so the counting thread keeps polling. Another
// thread takes a prompt down with Fclose and then waits for its warning thread.
#include "app/Form1.h"

#include "dialogs/Messageframe.h"
#include "dialogs/sampleready.h"
#include "platform/UiCall.h"
#include "platform/widgets/WorkerPrompt.h"

namespace {
constexpr const char* kVerifyPacket = "Verify Packet Code !";
}

void Form1::startPrompt(PromptSlot& slot, const std::function<void(WorkerPrompt&)>& body) {
    auto prompt = std::make_shared<WorkerPrompt>();
    auto thread = std::make_shared<Worker>();
    std::lock_guard l(m_promptMutex);
    // Threads whose prompt has closed are done with; let them go.
    std::erase_if(m_warningThreads,
                  [](const std::shared_ptr<Worker>& w) { return !w->running() && w->join(0); });
    slot.prompt = prompt;
    slot.thread = thread;
    m_warningThreads.push_back(thread);
    PromptSlot* where = &slot;
    thread->start("warning", [this, prompt, body, where] {
        body(*prompt);
        std::lock_guard l(m_promptMutex);
        if (where->prompt == prompt)
            where->prompt.reset();
    });
}

void Form1::closePrompt(PromptSlot& slot) {
    std::shared_ptr<WorkerPrompt> prompt;
    std::shared_ptr<Worker> thread;
    {
        std::lock_guard l(m_promptMutex);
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

void Form1::endPromptThreads() {
    closePrompt(m_sprd);
    closePrompt(m_messFrame);
    std::vector<std::shared_ptr<Worker>> threads;
    {
        std::lock_guard l(m_promptMutex);
        threads.swap(m_warningThreads);
    }
    for (auto& t : threads)
        t->join();
}

void Form1::samready(const QString& name) {
    const QChar mode(toChar(m_cs.fCountMode.load()));
    startPrompt(m_sprd, [this, name, mode](WorkerPrompt& prompt) {
        prompt.run(
            [this, name, mode]() -> QDialog* {
                auto* dlg = new sampleready(*m_cpData);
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
                    m_cs.bIDFlag = static_cast<sampleready*>(dlg)->stateBar();
            });
    });
}

void Form1::messgF(const QStringList& lines) {
    startPrompt(m_messFrame, [lines](WorkerPrompt& prompt) { Messageframe::showFromWorker(prompt, lines); });
}

bool Form1::sprdOpen() const {
    std::lock_guard l(m_promptMutex);
    return m_sprd.prompt != nullptr;
}

bool Form1::messFrameOpen() const {
    std::lock_guard l(m_promptMutex);
    return m_messFrame.prompt != nullptr;
}

void Form1::closeSprd() {
    closePrompt(m_sprd);
}

void Form1::closeMessFrame() {
    closePrompt(m_messFrame);
}

void Form1::setSampleInfo(const QString& text) {
    ui::invoke([&] {
        if (m_sprdWindow)
            m_sprdWindow->setSampleInf(text);
    });
}
