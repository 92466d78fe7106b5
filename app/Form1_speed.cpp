// The feed-speed box (a tap opens the keypad) and the speed minus and plus buttons. Both need an
// authorized operator.
#include "app/Form1.h"

#include "devices/CounterCard.h"
#include "dialogs/AuthoPrompt.h"
#include "store/cropData.h"

#include <QLabel>
#include <QLineEdit>

namespace {
// This is the upper limit of both the keypad and the plus button.
constexpr int kMaxSpeed = 250;
} // namespace

void Form1::tbFeedSpeed_MouseClick() {
    cropData& cp = *m_cpData;
    // Without authorization a code is asked for, stored and checked again. Cancelling the code
    // dialog returns at once, without moving the focus.
    if (!cp.isAutho()) {
        const std::optional<QString> code = m_hooks.askCode();
        if (!code)
            return;
        cropData::authoCode_input.set(*code);
        if (!cp.isAutho()) {
            showMessage({kWrongAuthoCode});
            return;
        }
    }

    const KeypadAnswer a = keypadDialog(lblSpeed->text(), 0, kMaxSpeed, tbFeedSpeed->text());
    if (a.result == DialogResult::OK) {
        bool ok = false;
        const int v = a.value.trimmed().toInt(&ok);
        if (!ok) {
            // The keypad hands over whole numbers only; anything else changes nothing.
        } else if (v <= 2) {
            showMessage({"Input less than 2 is invalid !"});
        } else if (isfeedRun()) {
            int answer = -1;
            m_cs.feeder.run([&] { answer = m_card->SetSpeed(QString::number(v)); });
            if (answer >= v - 1 && answer <= v + 1) {
                cp.setfeedSpeed_h(QString::number(v));
                tbFeedSpeed->setText(QString::number(v));
                cp.setfeedSpeed_l(QString::number(v / 3));
            } else {
                showMessage({"Speed setting failure !"});
            }
        } else {
            // With the feeder stopped, only the high speed is stored; the low speed stays as it
            // was.
            cp.setfeedSpeed_h(QString::number(v));
            tbFeedSpeed->setText(QString::number(v));
        }
    }
    focusOn(tbIDinput);
}

void Form1::stepSpeed(int delta) {
    cropData& cp = *m_cpData;
    if (!cp.isAutho()) {
        const std::optional<QString> code = m_hooks.askCode();
        if (!code)
            return;
        cropData::authoCode_input.set(*code);
        if (!cp.isAutho())
            return; // a wrong code shows nothing here
    }
    // Text that is not a number counts as 0 here, so one press of plus gives 1.
    const int v = tbFeedSpeed->text().trimmed().toInt() + delta;
    if (v < 0) {
        showMessage({"Minimum valve is 0 !"});
        return;
    }
    if (v > kMaxSpeed) {
        showMessage({"Maximum value is 250 !"});
        return;
    }
    tbFeedSpeed->setText(QString::number(v));
    // The new speed goes to the card only while the card reports a speed above zero. Otherwise
    // only the box changes.
    if (m_card->GetSpeed() > 0)
        feedSpeed(QString::number(v));
}

void Form1::btDecrease_Click() {
    stepSpeed(-1);
}

void Form1::btIncrease_Click() {
    stepSpeed(+1);
}
