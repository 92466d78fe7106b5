// The view-update operations. Any thread may call them; the screen part runs on the interface thread
// while the caller waits (ui::invoke). Once the window is closing, an update that has not started yet
// is dropped.
#include "app/StationWindow.h"
#include "app/StationLifecycle.h"

#include "devices/CounterCard.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void StationWindow::setCounter(const QString& text) {
    // Capturing by reference is fine because ui::invoke waits for the lambda. Each text is written
    // both to the label and to the matching CountState field, so readers of the state see what the
    // screen shows.
    ui::invoke([&] {
        lblCountNo->setText(text);
        m_cs.counterText.set(text);
    });
}

bool StationWindow::showCount(int count, quint64 epoch) {
    bool shown = false;
    // Judged on the interface thread, where the operator's actions zero and record the count.
    ui::invoke([&] {
        // A count from an earlier epoch, or one arriving after the count ended, is dropped. For
        // example, epoch 3 against countEpoch 4 leaves the label untouched and returns false.
        if (epoch != m_cs.countEpoch || m_cs.countEnded)
            return;
        const QString text = QString::number(count);
        lblCountNo->setText(text);
        m_cs.counterText.set(text);
        shown = true;
    });
    return shown;
}

void StationWindow::setFeedSpeed(const QString& speed) {
    ui::invoke([&] {
        tbFeedSpeed->setText(speed);
        m_cs.feedSpeedText.set(speed);
    });
}

void StationWindow::setFeedSpeedenable(bool enable) {
    ui::invoke([&] {
        tbFeedSpeed->setEnabled(enable);
        // The text is reset to the stored high feed speed, not to the feedSpeedText in m_cs, and
        // the state field is left unchanged.
        tbFeedSpeed->setText(m_cpData->feedSpeed_h());
    });
}

void StationWindow::setPacketNo(const QString& text) {
    ui::invoke([&] {
        lblPacketNo->setText(text);
        m_cs.packetNoText.set(text);
    });
}

void StationWindow::setBatchNo(const QString& text) {
    ui::invoke([&] {
        lblBatchNo->setText(text);
        m_cs.batchNoText.set(text);
    });
}

void StationWindow::setSampleState(const QString& text, const QColor& colour) {
    ui::invoke([&] {
        QPalette p = lblSampleState->palette();
        // Only the Window role changes. buildScreen keeps the starting colour, so it can be put
        // back.
        p.setColor(QPalette::Window, colour);
        lblSampleState->setPalette(p);
        lblSampleState->setText(text);
    });
}

void StationWindow::setSampleStateColor(const QColor& colour) {
    ui::invoke([&] {
        QPalette p = lblSampleState->palette();
        p.setColor(QPalette::Window, colour);
        lblSampleState->setPalette(p);
    });
}

void StationWindow::setNext(bool enable) {
    ui::invoke([&] { btNext->setEnabled(enable); });
}

void StationWindow::setNextVH(bool enableAndShow) {
    ui::invoke([&] {
        // The VH variants set enabled and visible together from the one flag.
        btNext->setEnabled(enableAndShow);
        showControl(btNext, enableAndShow);
    });
}

void StationWindow::setStart(bool enable) {
    ui::invoke([&] { btStart->setEnabled(enable); });
}

void StationWindow::offerStart() {
    ui::invoke([&] {
        // Text, enabled and shown are set in one step on the interface thread.
        btStart->setText("Start");
        btStart->setEnabled(true);
        showControl(btStart, true);
    });
}

void StationWindow::setExit(bool show) {
    ui::invoke([&] { showControl(btExit, show); });
}

void StationWindow::setMore(bool enable) {
    ui::invoke([&] { btMore->setEnabled(enable); });
}

void StationWindow::setDone(bool enable) {
    ui::invoke([&] {
        btDone->setEnabled(enable);
        // Only enabling relabels, and only with IdMode::NoCodes. Disabling leaves the label as it
        // is.
        if (enable && m_cpData->idMode == IdMode::NoCodes)
            lblID->setText("Source Code");
    });
}

void StationWindow::setDump(bool enable) {
    ui::invoke([&] { btDump->setEnabled(enable); });
}

void StationWindow::setSaveas(bool enable) {
    ui::invoke([&] { saveAsToolStripMenuItem->setEnabled(enable); });
}

void StationWindow::setIDLabel(const QString& text) {
    ui::invoke([&] { lblID->setText(text); });
}

void StationWindow::setlblIDVH(bool enableAndShow) {
    ui::invoke([&] {
        lblID->setEnabled(enableAndShow);
        showControl(lblID, enableAndShow);
    });
}

void StationWindow::setinputVH(bool enableAndShow) {
    ui::invoke([&] {
        tbIDinput->setEnabled(enableAndShow);
        showControl(tbIDinput, enableAndShow);
    });
}

void StationWindow::focusIdEntry() {
    ui::invoke([&] {
        showControl(tbIDinput, true);
        tbIDinput->setEnabled(true);
        tbIDinput->clear();
        // Goes through focusOn, so while an action runs the focus waits until it ends.
        focusOn(tbIDinput);
    });
}

void StationWindow::setClose(bool showClosingLabel) {
    ui::invoke([&] {
        // The lifecycle goes back to the main form only when the count has not ended yet.
        if (!m_cs.countEnded)
            m_life->backtoMainform();
        // Blocks the interface thread, and the waiting caller, for 200 ms before the start buttons
        // are hidden.
        ui::sleepMs(200);
        hideStartButtons();
        showControl(lblClosing, showClosingLabel);
    });
}
