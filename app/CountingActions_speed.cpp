// The feed-speed box (a tap opens the keypad) and the speed minus and plus buttons. Both need an
// authorized operator.
#include "app/CountingActions.h"
#include "app/ResultList.h"
#include "app/EnginePrompts.h"
#include "app/FeederControl.h"
#include "app/PlanRows.h"
#include "app/PreparedFileFlow.h"
#include "app/SetupFlows.h"
#include "app/StationDialogs.h"
#include "app/StationLifecycle.h"
#include "core/ViewUpdate.h"
#include "core/CountState.h"
#include "core/CountSession.h"

#include "devices/CounterCard.h"
#include "dialogs/AccessCodePrompt.h"
#include "store/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>

using stationdialogs::KeypadAnswer;

namespace {
// Upper bound for both the keypad and the step buttons.
constexpr int kMaxSpeed = 250;
} // namespace

// The administrator may change the speed: asks the code unless given already.
bool CountingActions::speedAuthorised(bool tellWrong) {
    SettingsStore& cp = *m_cpData;
    // An operator who is already authorised is not asked. A cancelled code prompt returns false
    // with no message. An entered code is stored in the shared authoCode_input and checked again.
    if (cp.isAutho())
        return true;
    const std::optional<QString> code = m_dialogs.askCode();
    if (!code)
        return false;
    SettingsStore::authoCode_input.set(*code);
    if (cp.isAutho())
        return true;
    if (tellWrong)
        m_layout.showMessage({kWrongAuthoCode});
    return false;
}

void CountingActions::tbFeedSpeed_MouseClick() {
    if (!speedAuthorised(true))
        return;
    SettingsStore& cp = *m_cpData;

    const KeypadAnswer a =
        m_dialogs.keypad(m_ui.lblSpeed->text(), 0, kMaxSpeed, m_ui.tbFeedSpeed->text());
    if (a.result == DialogResult::OK) {
        bool ok = false;
        const int v = a.value.trimmed().toInt(&ok);
        if (!ok) {
            // The keypad hands over whole numbers only; anything else changes nothing.
        } else if (v <= 2) {
            m_layout.showMessage({"Input less than 2 is invalid !"});
        } else if (m_feeder.runs()) {
            int answer = -1;
            m_cs.feeder.run([&] { answer = m_card->SetSpeed(QString::number(v)); });
            if (answer >= v - 1 && answer <= v + 1) {
                cp.setfeedSpeed_h(QString::number(v));
                m_ui.tbFeedSpeed->setText(QString::number(v));
                cp.setfeedSpeed_l(QString::number(v / 3));
            } else {
                m_layout.showMessage({"Speed setting failure !"});
            }
        } else {
            cp.setfeedSpeed_h(QString::number(v));
            m_ui.tbFeedSpeed->setText(QString::number(v));
        }
    }
    m_layout.focusOn(m_ui.tbIDinput);
}

void CountingActions::stepSpeed(int delta) {
    if (!speedAuthorised(false)) // a wrong code shows nothing here
        return;
    // Text that is not a number reads as 0, so "+" on it gives 1. Results are kept within 0 to
    // 250.
    const int v = m_ui.tbFeedSpeed->text().trimmed().toInt() + delta;
    if (v < 0) {
        m_layout.showMessage({"Minimum valve is 0 !"});
        return;
    }
    if (v > kMaxSpeed) {
        m_layout.showMessage({"Maximum value is 250 !"});
        return;
    }
    m_ui.tbFeedSpeed->setText(QString::number(v));
    // The step reaches the card only while the card reports a positive speed.
    if (m_card->GetSpeed() > 0)
        m_feeder.showAndSend(QString::number(v));
}

void CountingActions::btDecrease_Click() {
    stepSpeed(-1);
}

void CountingActions::btIncrease_Click() {
    stepSpeed(+1);
}
