#pragma once

#include <QObject>
#include <QtGlobal>
#include <functional>

// Ignores a tap that lands just after the screen changed under the finger.
//
// A button shown, hidden, moved or resized, or a window opened or closed, is a change of the layout;
// a press of the pointer within kSettleMs of the last change is dropped, with everything that belongs
// to it (the double click Qt makes of a second press, the release), so the second tap of a double tap
// never lands on whatever has just come under the finger. Only pointer taps are judged: keys (the
// scanner, the on-screen keyboard's entry) and clicks an accessibility client sends pass.
//
// Installed once on the application by the station's entry; interface thread only.
class TapGuard : public QObject {
public:
    static constexpr qint64 kSettleMs = 300;
    // Milliseconds on a monotonic clock; tests step their own.
    using Clock = std::function<qint64()>;

    // An empty clock takes the monotonic clock of the process.
    explicit TapGuard(Clock clock = {}, QObject* parent = nullptr);
    ~TapGuard() override;

    // Watches every widget of the application from now on (until destroyed).
    void install();

    // When the layout last changed, on the guard's clock.
    qint64 lastChange() const { return m_lastChange; }
    // Taps dropped so far.
    int dropped() const { return m_dropped; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool settling() const;

    Clock m_clock;
    qint64 m_lastChange;
    bool m_swallowing = false; // a dropped press whose release is still to come
    int m_dropped = 0;
    bool m_installed = false;
};
