#pragma once

#include <QObject>
#include <functional>

// Hand-over of calls to the interface thread.
//
// A worker that changes the screen hands the change to the interface thread and waits until it ran.
// This can never deadlock with the interface thread waiting for that worker: the interface thread
// waits only through waitUntil()/Worker::join(), which keep running hand-overs, and once the window
// is closing (setClosing) a hand-over that has not started yet is dropped instead of waited for.
namespace ui {

bool isUiThread();

// Runs fn on the interface thread; from another thread waits until it has run.
// False when it was dropped because the window is closing. Without an application fn runs in place.
bool invoke(const std::function<void()>& fn);

// Posts fn to the interface thread without waiting.
void post(std::function<void()> fn);

void setClosing(bool closing);
bool closing();

// Waits until done() holds. On the interface thread it keeps running hand-overs and timers
// meanwhile; user input is held until the wait is over. Polls every pollMs; never spins. timeoutMs < 0 waits for ever. True when done() held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = -1, int pollMs = 5);

// Pauses ms milliseconds; on the interface thread hand-overs keep being served.
void sleepMs(int ms);

// Runs an operator action (interface thread). An action triggered while another is still running
// (from inside one of its waits, a click sent by an accessibility client, a second tap) is dropped:
// false then. Direct calls between handlers are not actions and are not affected.
bool runAction(const std::function<void()>& fn);
bool actionRunning();
// Told true as an action begins and false once it has ended, so a window can show its controls
// disabled meanwhile. One hook; an empty one removes it.
void setActionBusyHook(std::function<void(bool busy)> hook);

// Notes the operator's action in the service trace by the control's caption (its "text" property),
// never by anything typed.
void logAction(const QObject* control);

// Connects a signal to an operator action of receiver, run through runAction.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
void connectAction(Sender* sender, Signal signal, Receiver* receiver, Slot slot) {
    QObject::connect(sender, signal, receiver, [sender, receiver, slot] {
        logAction(sender);
        runAction([&] { (receiver->*slot)(); });
    });
}

// The same for an action of an object that is not a QObject (a collaborator of the window); the
// connection ends with context.
template <typename Sender, typename Signal, typename Target>
void connectAction(Sender* sender, Signal signal, QObject* context, Target* target, void (Target::*slot)()) {
    QObject::connect(sender, signal, context, [sender, target, slot] {
        logAction(sender);
        runAction([&] { (target->*slot)(); });
    });
}

// The same for an action given as a function.
template <typename Sender, typename Signal>
void onAction(Sender* sender, Signal signal, QObject* context, std::function<void()> action) {
    QObject::connect(sender, signal, context, [sender, action = std::move(action)] {
        logAction(sender);
        runAction(action);
    });
}

} // namespace ui
