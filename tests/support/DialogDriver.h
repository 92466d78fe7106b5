#pragma once

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

// Drives modal dialogs in headless tests. An exec() blocks the test, so the steps are scheduled
// beforehand: a timer waits for the expected dialog to become the active modal widget and then runs
// the step inside the dialog's event loop. A dialog that never comes up fails the step and the
// active modal dialog (if any) is rejected, so a test fails instead of hanging.
namespace driver {

using Step = std::function<void(QWidget* dialog)>;

// Runs step on the next active modal widget accepted by match (any when match is empty).
void onModal(std::function<bool(QWidget*)> match, Step step, int timeoutMs = 5000);

template <class T> void onModal(std::function<void(T*)> step, int timeoutMs = 5000) {
    onModal([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
            [step](QWidget* w) { step(qobject_cast<T*>(w)); }, timeoutMs);
}

// True once every scheduled step has run or timed out; steps that timed out are counted.
bool idle();
int timeouts();
void resetTimeouts();

// For a test's cleanup: every scheduled step has run (waiting up to 5 s) and none timed out.
void verifyAllStepsRan();
// The same, waiting up to 8 s through ui::waitUntil, which keeps serving a worker's hand-overs.
void verifyAllStepsRanServingHandOvers();

// The button of dialog with exactly this caption (ignoring '&'), or the child with this object name.
QPushButton* button(QWidget* dialog, const QString& captionOrName);
// Clicks it; false when there is no such visible, enabled button.
bool press(QWidget* dialog, const QString& captionOrName);

} // namespace driver
