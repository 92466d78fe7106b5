#include "platform/widgets/TapGuard.h"

#include "platform/ServiceTrace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <limits>

namespace {

qint64 monotonicMs() {
    static QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since.elapsed();
}

// What the operator's finger may meet in another place afterwards.
bool changesLayout(const QWidget* w, QEvent::Type type) {
    switch (type) {
    case QEvent::Show:
    case QEvent::Hide:
        return w->isWindow() || qobject_cast<const QAbstractButton*>(w) != nullptr;
    case QEvent::Move:
    case QEvent::Resize:
        // A hidden button is moved by its layout too; only one on the screen can be under a finger.
        return !w->isWindow() && w->isVisible() && qobject_cast<const QAbstractButton*>(w) != nullptr;
    default:
        return false;
    }
}

} // namespace

TapGuard::TapGuard(Clock clock, QObject* parent)
    : QObject(parent), m_clock(clock ? std::move(clock) : Clock(monotonicMs)),
      m_lastChange(std::numeric_limits<qint64>::min() / 2) {}

TapGuard::~TapGuard() {
    if (m_installed && qApp)
        qApp->removeEventFilter(this);
}

void TapGuard::install() {
    if (m_installed || !qApp)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

bool TapGuard::settling() const {
    return m_clock() - m_lastChange < kSettleMs;
}

bool TapGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::MouseButtonPress:
        // Judged on each delivery: a press the widget under the finger ignores goes on to its
        // parents, and the clock has not moved meanwhile.
        m_swallowing = settling();
        if (!m_swallowing)
            return false;
        ++m_dropped;
        qCInfo(lcOperator).noquote() << "tap dropped (the screen changed under it):" << w->objectName();
        return true;
    case QEvent::MouseButtonDblClick:
        // Follows the second press of a double tap and acts as a press.
        return m_swallowing || settling();
    case QEvent::MouseButtonRelease:
        if (!m_swallowing)
            return false;
        m_swallowing = false;
        return true;
    case QEvent::MouseMove:
        return m_swallowing;
    default:
        if (changesLayout(w, type))
            m_lastChange = m_clock();
        return false;
    }
}
