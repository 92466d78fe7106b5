/*
 * Works the counter card's feeder and count for the window's actions, and pairs each card command
 * with its display update through the view. Non-zero speeds go through the shared feeder gate's
 * run and stops go through its stop. start calls allow before run, which lifts an operator stop.
 * Reading or zeroing the count bumps the shared count epoch, which marks engine reads taken before
 * it as stale.
 */
#include "app/FeederControl.h"

#include "app/StationLifecycle.h"
#include "app/StationParts.h"
#include "core/CountState.h"
#include "core/ViewUpdate.h"
#include "devices/CounterCard.h"
#include "platform/UiCall.h"

#include <QLabel>

namespace {
// Seeds already on their way past the sensor when the feeder stopped are counted too.
constexpr int kStopSettleMs = 150;
} // namespace

FeederControl::FeederControl(CountState& state, CounterCard& card, ViewUpdate& view,
                             const ScreenControls& controls, const StationLifecycle& life)
    : m_cs(state), m_card(card), m_view(view), m_ui(controls), m_life(life) {}

bool FeederControl::runs() {
    return m_card.GetSpeed() != 0;
}

void FeederControl::showAndSend(const QString& speed) {
    m_view.setFeedSpeed(speed);
    // Only text that is exactly "0" after trimming goes straight to the card: " 0 " does, but "00"
    // goes through the gate like any other speed.
    if (speed.trimmed() == QLatin1String("0"))
        m_card.SetSpeed(speed);
    else
        m_cs.feeder.run([&] { m_card.SetSpeed(speed); });
}

bool FeederControl::stop() {
    int answer = -1;
    m_cs.feeder.stop([&] { answer = m_card.SetSpeed("0"); });
    return answer == 0;
}

int FeederControl::start(const QString& speed) {
    // A closing that ran inside one of the action's waits has stopped the feeder for good.
    if (m_life.isClosing() || ui::closing())
        return -1;
    m_cs.feeder.allow();
    int answer = -1;
    m_cs.feeder.run([&] { answer = m_card.SetSpeed(speed); });
    return answer;
}

int FeederControl::readCount() {
    ++m_cs.countEpoch;
    return m_card.GetCount();
}

QString FeederControl::countAfterStop() {
    ui::sleepMs(kStopSettleMs);
    const int count = readCount();
    // A negative answer means the card gave no count, so the label keeps the text it already
    // shows.
    if (count < 0)
        return m_ui.lblCountNo->text();
    const QString text = QString::number(count);
    m_view.setCounter(text);
    return text;
}

void FeederControl::zeroCount() {
    m_card.SetCount(0);
    ++m_cs.countEpoch;
    m_view.setCounter("0");
}
