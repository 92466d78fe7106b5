/*
 * Hands calls to the interface thread and provides waits that keep serving them. invoke() queues a
 * lambda on the application object and waits in 20 ms slices. A shared Call moves from Pending to
 * Running to Done, or from Pending to Dropped; under its mutex it decides whether the queued
 * lambda may still run, because fn lives on the caller's stack. waitUntil() and sleepMs() pump
 * events other than user input on the interface thread. runAction() uses a depth counter to refuse
 * a second action while one runs, and brackets each action with the busy hook.
 */
#include "platform/UiCall.h"
#include "platform/ServiceTrace.h"

#include <QCoreApplication>
#include <QVariant>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ui {
namespace {
std::atomic<bool> g_closing{false};
int g_actionDepth = 0; // interface thread only

struct Call {
    enum State { Pending, Running, Done, Dropped };
    std::mutex m;
    std::condition_variable cv;
    State state = Pending;
};
} // namespace

bool isUiThread() {
    auto* app = QCoreApplication::instance();
    // Without an application every thread counts as the interface thread, so invoke() runs fn in
    // place.
    return !app || QThread::currentThread() == app->thread();
}

void setClosing(bool closing) { g_closing = closing; }
bool closing() { return g_closing; }

void post(std::function<void()> fn) {
    auto* app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool invoke(const std::function<void()>& fn) {
    if (isUiThread()) {
        fn();
        return true;
    }
    // Shared ownership keeps the Call alive for the queued lambda even after invoke() has returned
    // false.
    auto call = std::make_shared<Call>();
    // fn refers to the caller's stack: it may run only while the caller still waits for it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call, &fn] {
            {
                std::lock_guard l(call->m);
                // Dropped means the caller has already returned and fn may no longer be touched.
                if (call->state != Call::Pending)
                    return;
                call->state = Call::Running;
            }
            fn();
            {
                std::lock_guard l(call->m);
                call->state = Call::Done;
            }
            call->cv.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock l(call->m);
    for (;;) {
        // The predicate returns true only on Done. A call already Running is waited for even while
        // closing, since it is using the caller's fn.
        if (call->cv.wait_for(l, std::chrono::milliseconds(20), [&] { return call->state == Call::Done; }))
            return true;
        // Only a call that has not started is dropped; the lambda sees Dropped and skips fn.
        if (call->state == Call::Pending && (g_closing || QCoreApplication::closingDown())) {
            call->state = Call::Dropped;
            return false;
        }
    }
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs) {
    QElapsedTimer t;
    t.start();
    const bool serve = QCoreApplication::instance() && isUiThread();
    while (!done()) {
        // A negative timeoutMs never ends the wait here.
        if (timeoutMs >= 0 && t.elapsed() >= timeoutMs)
            return false;
        // Hand-overs and timers run; taps and scans wait until the wait is over, so no handler
        // runs nested inside the one that waits.
        if (serve)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, pollMs);
        // The sleep also follows processEvents, so one poll may last up to about twice pollMs.
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

void sleepMs(int ms) {
    if (ms <= 0)
        return;
    if (QCoreApplication::instance() && isUiThread()) {
        QElapsedTimer t;
        t.start();
        // The poll step never exceeds the pause: for 3 ms it polls every 3 ms, for 100 ms every 5
        // ms.
        waitUntil([&] { return t.elapsed() >= ms; }, -1, std::min(ms, 5));
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

namespace {
std::function<void(bool)>& busyHook() {
    static std::function<void(bool)> hook;
    return hook;
}
} // namespace

void setActionBusyHook(std::function<void(bool busy)> hook) {
    busyHook() = std::move(hook);
}

bool runAction(const std::function<void()>& fn) {
    // The counter is touched only on the interface thread, so it needs no atomic.
    if (g_actionDepth > 0)
        return false;
    ++g_actionDepth;
    // Taken once: a hook replaced during the action (a window closing) still hears the end.
    const std::function<void(bool)> hook = busyHook();
    // The destructor also runs if fn throws, so the depth is restored and the hook still hears
    // false.
    struct Leave {
        const std::function<void(bool)>& hook;
        ~Leave() {
            --g_actionDepth;
            if (hook)
                hook(false);
        }
    } leave{hook};
    if (hook)
        hook(true);
    fn();
    return true;
}

bool actionRunning() { return g_actionDepth > 0; }

void logAction(const QObject* control) {
    QString caption = control ? control->property("text").toString() : QString();
    // Removes mnemonic markers, for example "&Start" becomes "Start".
    caption.remove(QChar('&'));
    // connectAction logs before runAction, so this check sees an action that is already running.
    qCInfo(lcOperator).noquote() << (actionRunning() ? "tap dropped (an action runs):" : "action:") << caption;
}

} // namespace ui
