// The view-update operations. Any thread may call them; the screen part runs on the interface thread
// while the caller waits (ui::invoke). Card commands stay on the caller's thread so the interface
// thread never waits on the card for the engine. Once the window is closing, an update that has not
// started yet is dropped.
#include "app/StationWindow.h"
#include "app/RemoteMode.h"

#include "devices/CounterCard.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void StationWindow::setCounter(const QString& text) {
    ui::invoke([&] {
        lblCountNo->setText(text);
        m_cs.counterText.set(text);
    });
}

bool StationWindow::showCount(int count, quint64 epoch) {
    bool shown = false;
    // Judged on the interface thread, where the operator's actions zero and record the count.
    ui::invoke([&] {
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

void StationWindow::feedSpeed(const QString& speed) {
    setFeedSpeed(speed);
    if (speed.trimmed() == QLatin1String("0"))
        m_card->SetSpeed(speed);
    else
        m_cs.feeder.run([&] { m_card->SetSpeed(speed); });
}

bool StationWindow::stopFeeder() {
    int answer = -1;
    m_cs.feeder.stop([&] { answer = m_card->SetSpeed("0"); });
    return answer == 0;
}

int StationWindow::startFeeder(const QString& speed) {
    // A closing that ran inside one of the action's waits has stopped the feeder for good.
    if (isClosing() || ui::closing())
        return -1;
    m_cs.feeder.allow();
    int answer = -1;
    m_cs.feeder.run([&] { answer = m_card->SetSpeed(speed); });
    return answer;
}

void StationWindow::zeroCount() {
    m_card->SetCount(0);
    ++m_cs.countEpoch;
    setCounter("0");
}

void StationWindow::finishTotalizeRow(const QString& counted) {
    CountSession& session = *m_session;
    const CountSession::RowId entry = session.entryRow();
    session.setCell(entry, rowlayout::totalize().count, counted);
    session.setColour(entry, ResultList::green());
    session.setChecked(entry, true);
    storeRowRemainder(session.cell(entry, rowlayout::totalize().sourceId), counted);
}

int StationWindow::readCardCount() {
    ++m_cs.countEpoch;
    return m_card->GetCount();
}

void StationWindow::setFeedSpeedenable(bool enable) {
    ui::invoke([&] {
        tbFeedSpeed->setEnabled(enable);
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
        btNext->setEnabled(enableAndShow);
        showControl(btNext, enableAndShow);
    });
}

void StationWindow::setStart(bool enable) {
    ui::invoke([&] { btStart->setEnabled(enable); });
}

void StationWindow::offerStart() {
    ui::invoke([&] {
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
        focusOn(tbIDinput);
    });
}

void StationWindow::setClose(bool showClosingLabel) {
    ui::invoke([&] {
        if (!m_cs.countEnded)
            backtoMainform();
        ui::sleepMs(200);
        hideFirstItems();
        showControl(lblClosing, showClosingLabel);
    });
}

void StationWindow::backtoMainform_remote(bool flag) {
    ui::invoke([&] { remoteMode().backtoMainform_remote(flag); });
}

void StationWindow::sendMessage(const QString& str1, const QString& str2, int val) {
    // Only the remote link sends; it exists only in remote mode.
    if (m_remoteMode)
        m_remoteMode->sendMessage(str1, str2, val);
}

QColor StationWindow::sampleStateOrigColor() const {
    return origColor;
}
