/*
 * Gives the engine its two windows, a message notice and an "Adjust parameters" form, each run on
 * a helper Worker thread through a WorkerPrompt. The calling thread polls the helper every 50 ms
 * and closes the window as soon as keepWaiting turns false. adjustParameters edits copies of the
 * speed and count and writes them back only after OK, so a cancelled or closed form leaves the
 * caller's strings unchanged.
 */
#include "app/EngineDialogs.h"

#include "dialogs/InputForm.h"
#include "dialogs/MessagePrompt.h"
#include "platform/UiCall.h"
#include "platform/Worker.h"
#include "platform/widgets/WorkerPrompt.h"

namespace {

// Shows a window through prompt on a helper thread and waits for it, taking it down as soon as
// keepWaiting() turns false.
void showWatched(WorkerPrompt& prompt, const std::function<void()>& show,
                 const EngineDialogs::KeepWaiting& keepWaiting) {
    // A null keepWaiting means waiting until the window closes by itself. After close() the helper
    // is joined in full, so show has returned before the locals it captured by reference go out of
    // scope.
    Worker helper;
    helper.start("Engine Prompt", show);
    while (!helper.join(50)) {
        if (keepWaiting && !keepWaiting()) {
            prompt.close();
            helper.join();
            break;
        }
    }
}

class StationDialogs : public EngineDialogs {
public:
    bool adjustParameters(QString& feedSpeed, QString& noPerPacket, const KeepWaiting& keepWaiting) override;
    void notice(const QString& text, const KeepWaiting& keepWaiting) override {
        WorkerPrompt prompt;
        showWatched(
            prompt, [&] { MessagePrompt::showFromWorker(prompt, {text}); }, keepWaiting);
    }
};

} // namespace

bool StationDialogs::adjustParameters(QString& feedSpeed, QString& noPerPacket,
                                      const KeepWaiting& keepWaiting) {
    WorkerPrompt prompt;
    bool confirmed = false;
    QString speed = feedSpeed;
    QString n = noPerPacket;
    // confirmed, speed and n are written by the helper thread; they are read below only after
    // showWatched has joined it.
    showWatched(
        prompt,
        [&] {
            prompt.run(
                [&] {
                    auto* form = new InputForm("Adjust parameters");
                    form->setInput("Feeding Speed", "No per Paqcket");
                    form->setTxtInput1(speed);
                    form->setTxtInput2(n);
                    form->setSize();
                    return form;
                },
                [&](QDialog* dlg, int) {
                    auto* form = static_cast<InputForm*>(dlg);
                    if (form->dialogResult() == DialogResult::OK) {
                        confirmed = true;
                        speed = form->txtInput1();
                        n = form->txtInput2();
                    }
                });
        },
        keepWaiting);
    if (confirmed) {
        feedSpeed = speed;
        noPerPacket = n;
    }
    return confirmed;
}

std::unique_ptr<EngineDialogs> makeStationEngineDialogs() {
    return std::make_unique<StationDialogs>();
}
