/*
 * Schedules steps on modal dialogs by polling every 10 ms from timers owned by the application.
 * Two process-wide atomic counters hold the state that idle, timeouts and the verify helpers read:
 * each onModal call adds one pending step, and its timer removes it once, either after running the
 * step or at the timeout. Only resetTimeouts clears the timeout count.
 */
#include "DialogDriver.h"

#include "platform/UiCall.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <memory>

namespace driver {
namespace {
std::atomic<int> g_pending{0};
std::atomic<int> g_timeouts{0};
} // namespace

void onModal(std::function<bool(QWidget*)> match, Step step, int timeoutMs) {
    ++g_pending;
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    // The timer is the connection's context, so the lambda goes away with it; the clock is shared
    // so every copy of the lambda sees the same start.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, match, step, timeoutMs] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && (!match || match(w))) {
            // The timer stops before the step, because deleteLater is deferred and the step may
            // spin an event loop in which further ticks would run it again.
            timer->stop();
            timer->deleteLater();
            step(w);
            // The count drops only after the step returns, so idle stays false while the step is
            // still working.
            --g_pending;
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            ++g_timeouts;
            --g_pending;
            qWarning("DialogDriver: the expected dialog did not come up");
            // Whatever modal widget is up, matching or not, is rejected when it is a QDialog; with
            // none up, w is null and nothing happens.
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        }
    });
    timer->start();
}

bool idle() {
    return g_pending == 0;
}
int timeouts() {
    return g_timeouts;
}
void resetTimeouts() {
    g_timeouts = 0;
}

void verifyAllStepsRan() {
    QVERIFY(idle() || QTest::qWaitFor([] { return idle(); }, 5000));
    QCOMPARE(timeouts(), 0);
}

void verifyAllStepsRanServingHandOvers() {
    QVERIFY(ui::waitUntil([] { return idle(); }, 8000));
    QCOMPARE(timeouts(), 0);
}

// The object name is tried first; captions compare with '&' removed, so "&Save" matches "Save".
QPushButton* button(QWidget* dialog, const QString& captionOrName) {
    if (auto* named = dialog->findChild<QPushButton*>(captionOrName))
        return named;
    const auto all = dialog->findChildren<QPushButton*>();
    for (QPushButton* b : all)
        if (QString(b->text()).remove('&') == captionOrName)
            return b;
    return nullptr;
}

bool press(QWidget* dialog, const QString& captionOrName) {
    QPushButton* b = button(dialog, captionOrName);
    if (!b || !b->isVisible() || !b->isEnabled())
        return false;
    b->click();
    return true;
}

} // namespace driver
