/*
 * Lets a worker thread raise a dialog on the interface thread and block until it closes. run()
 * hands the building and showing to ui::invoke, then waits on the shared State: a worker polls the
 * condition variable every 50 ms, and the interface thread uses ui::waitUntil. The dialog's
 * finished signal records the result, clears the dialog and wakes the waiters. close() marks the
 * state and rejects any window that is up, so a window not yet shown never comes up. A static list
 * of open prompts lets closeAll() reject them together.
 */
#include "platform/widgets/WorkerPrompt.h"

#include "platform/UiCall.h"

#include <QPointer>
#include <condition_variable>
#include <mutex>

// Held by shared_ptr, so the finished handler and the lambda queued by close() keep it alive with
// their own copies.
struct WorkerPrompt::State {
    mutable std::mutex m;
    std::condition_variable cv;
    QPointer<QDialog> dialog;
    bool closeRequested = false;
    bool finished = false;
    int result = -1;
};

namespace {
// The prompts up now (interface thread only).
QList<QPointer<QDialog>>& openPrompts() {
    static QList<QPointer<QDialog>> open;
    return open;
}
} // namespace

WorkerPrompt::WorkerPrompt() : d(std::make_shared<State>()) {}

void WorkerPrompt::closeAll() {
    // Copied before the loop, because rejecting a dialog runs its finished handler while the list
    // is being walked.
    const QList<QPointer<QDialog>> open = openPrompts();
    for (const QPointer<QDialog>& dlg : open)
        if (dlg)
            dlg->done(QDialog::Rejected);
    openPrompts().clear();
}

int WorkerPrompt::run(Factory make, Closed onClosed) {
    auto s = d;
    const bool handed = ui::invoke([&] {
        {
            std::lock_guard l(s->m);
            // Once the station closes no prompt comes up: nobody would take it down.
            if (s->closeRequested || s->dialog || ui::closing()) {
                s->finished = true;
                return;
            }
        }
        QDialog* dlg = make();
        // The finished handler releases the dialog with deleteLater, so closing it must not delete
        // it as well.
        dlg->setAttribute(Qt::WA_DeleteOnClose, false);
        dlg->setWindowFlag(Qt::WindowStaysOnTopHint);
        QObject::connect(dlg, &QDialog::finished, dlg, [s, dlg, onClosed](int r) {
            if (onClosed)
                onClosed(dlg, r);
            dlg->deleteLater();
            {
                std::lock_guard l(s->m);
                s->dialog = nullptr;
                s->finished = true;
                s->result = r;
            }
            s->cv.notify_all();
        });
        {
            std::lock_guard l(s->m);
            s->dialog = dlg;
        }
        // Entries whose dialogs were already deleted have turned null and are dropped here.
        openPrompts().removeAll(nullptr);
        openPrompts().append(dlg);
        dlg->show();
        dlg->raise();
        dlg->activateWindow();
    });
    if (!handed)
        return -1;
    if (ui::isUiThread()) {
        // Only reachable when no worker is involved (tests, or a prompt raised by the interface thread).
        ui::waitUntil([&] {
            std::lock_guard l(s->m);
            return s->finished;
        });
    } else {
        std::unique_lock l(s->m);
        while (!s->finished) {
            s->cv.wait_for(l, std::chrono::milliseconds(50));
            // Stops waiting when the station is closing and no window is up, so the worker is not
            // left blocked on one that never came.
            if (!s->finished && ui::closing() && !s->dialog)
                break;
        }
    }
    std::lock_guard l(s->m);
    return s->result;
}

void WorkerPrompt::close() {
    auto s = d;
    ui::invoke([s] {
        QPointer<QDialog> dlg;
        {
            std::lock_guard l(s->m);
            s->closeRequested = true;
            dlg = s->dialog;
        }
        if (dlg)
            dlg->done(QDialog::Rejected); // emits finished(), which releases the window
    });
}

bool WorkerPrompt::isOpen() const {
    std::lock_guard l(d->m);
    return d->dialog != nullptr;
}
