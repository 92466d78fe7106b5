#pragma once

#include <QString>

class CounterCard;
struct CountState;
struct ScreenControls;
class StationLifecycle;
class ViewUpdate;

// The feeder and the card's count as the operator's actions, the set-ups and the closing work them:
// speeds shown and sent, the operator's stop and start, the count read for a record and zeroed. Card
// commands run on the caller's thread; the display through the view updates. Stops go through the
// shared FeederGate, so an operator's stop holds against the counting thread's speeds.
class FeederControl {
public:
    FeederControl(CountState& state, CounterCard& card, ViewUpdate& view, const ScreenControls& controls,
                  const StationLifecycle& life);

    // True when the feeder runs by the card's account (any answer other than 0).
    bool runs();
    // Shows a speed and sends it to the card (a non-zero one only while no operator stop holds).
    void showAndSend(const QString& speed);
    // The operator's stop: the feeder stays stopped until the operator starts it again. False when the
    // card did not take it.
    bool stop();
    // The operator's start: lifts a stop and sends the speed; the card's answer, -1 when not sent.
    int start(const QString& speed);
    // Reads the card's count for a record; engine reads from before it are not shown any more.
    int readCount();
    // The card's count once the feeder has stopped, shown on the count display.
    QString countAfterStop();
    // Zeroes the card's count and the display; engine reads from before are not shown any more.
    void zeroCount();

private:
    CountState& m_cs;
    CounterCard& m_card;
    ViewUpdate& m_view;
    const ScreenControls& m_ui;
    const StationLifecycle& m_life;
};
