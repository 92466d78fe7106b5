/*
 * The Counter State dialog: it builds the controls and wires each button to a handler that
 * commands the CounterCard directly. A background worker runs readLoop, which polls the card for
 * the count and the gate state and hands label changes to the UI thread through ui::invoke. The
 * worker and the UI share iFlag, m_stop (under m_stopMutex, signalled through m_stopCv) and
 * m_lastCount. stopReading must finish before the widgets go away, so both done and the destructor
 * call it. openScreen is the entry point: it fills the fields, shows the dialog, saves the delay
 * after OK and then stops the feeder.
 */
#include "diagnostics/CounterState.h"

#include "devices/CounterCard.h"
#include "dialogs/AccessCodePrompt.h"
#include "dialogs/NumericKeypad.h"
#include "dialogs/SetupField.h"
#include "dialogs/TouchStyle.h"
#include "platform/UiCall.h"
#include "platform/widgets/Services.h"
#include "store/SettingsStore.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

namespace {

// Labels on this screen use the touch text size; bold marks the live state values.
QLabel* textLabel(const QString& text, QWidget* parent, bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setFont(touch::largeFont(touch::kTextPt, bold));
    return l;
}

// Up and down arrows for the speed buttons.
QIcon arrowIcon(bool up) {
    // A transparent 40x40 canvas, so only the triangle shows on the key.
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    // Up points to the top (apex 20,6, base along y=32); down is the mirror (base along y=8, apex
    // 20,34).
    const QPolygon tri = up ? QPolygon({QPoint(20, 6), QPoint(36, 32), QPoint(4, 32)})
                            : QPolygon({QPoint(4, 8), QPoint(36, 8), QPoint(20, 34)});
    p.drawPolygon(tri);
    return QIcon(pm);
}

QPushButton* iconButton(bool up, QWidget* parent) {
    QPushButton* b = touch::makeKey(QString(), parent);
    b->setIcon(arrowIcon(up));
    b->setIconSize(QSize(40, 40));
    b->setObjectName(up ? "btIncrease" : "btDecrease");
    return b;
}

} // namespace

CounterState::CounterState(SettingsStore* data, CounterCard* card, QWidget* parent)
    : TouchDialog(parent, touch::windowFlags(true)), spData(data), counterCard(card) {
    setWindowTitle("CounterState");
    setModal(true);

    tbSpeed = new SetupField(this);
    tbSpeed->setObjectName("turntableSpeed");
    tbSpeed->setText("0");
    btIncrease = iconButton(true, this);
    btDecrease = iconButton(false, this);
    btStop = touch::makeButton("Stop", this);
    btMainValve = touch::makeButton("Main Valve", this);
    lblValveState = textLabel("Closed", this, true);
    lblGateState = textLabel("Closed", this, true);
    lblnDelay = new SetupField(this);
    lblnDelay->setObjectName("delayTime");
    lblCount = textLabel("0", this, true);
    // The hand-drop count is drawn 10 points larger than the other text.
    lblCount->setFont(touch::largeFont(touch::kTextPt + 10, true));
    btZero = touch::makeButton("Zero", this);
    btExit = touch::makeButton("Exit", this);
    // With autoDefault off, focusing one of these buttons does not make Enter press it.
    for (QPushButton* b : {btStop, btMainValve, btZero})
        b->setAutoDefault(false);

    connect(tbSpeed, &QPushButton::clicked, this, &CounterState::editSpeed);
    connect(btIncrease, &QPushButton::clicked, this, &CounterState::increaseSpeed);
    connect(btDecrease, &QPushButton::clicked, this, &CounterState::decreaseSpeed);
    connect(btStop, &QPushButton::clicked, this, &CounterState::stopFeeder);
    connect(btMainValve, &QPushButton::clicked, this, &CounterState::toggleValve);
    connect(lblnDelay, &QPushButton::clicked, this, &CounterState::editDelay);
    connect(btZero, &QPushButton::clicked, this, &CounterState::zeroCount);
    // Exit goes through the overridden done, so the reader is stopped before the dialog closes.
    connect(btExit, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    grid->addWidget(textLabel("Feed Speed:", this), 0, 0);
    grid->addWidget(tbSpeed, 0, 1);
    grid->addWidget(btIncrease, 0, 2);
    grid->addWidget(btDecrease, 0, 3);
    grid->addWidget(textLabel("0  to 200", this), 0, 4);
    grid->addWidget(btStop, 0, 5);
    grid->addWidget(btMainValve, 1, 0);
    grid->addWidget(lblValveState, 1, 1, 1, 3);
    grid->addWidget(textLabel("Discharge Gate ", this), 2, 0);
    grid->addWidget(lblGateState, 2, 1, 1, 3);
    grid->addWidget(textLabel("Valve Delay Time:", this), 3, 0);
    grid->addWidget(lblnDelay, 3, 1);
    grid->addWidget(textLabel("ms", this), 3, 2);

    auto* test = new QGroupBox("Sensitivity Test", this);
    test->setFont(touch::largeFont(touch::kTextPt, true));
    auto* testGrid = new QGridLayout(test);
    testGrid->addWidget(textLabel("Using hand to drop seed", test), 0, 0, 1, 3);
    testGrid->addWidget(textLabel("at each channel", test), 1, 0, 1, 3);
    testGrid->addWidget(textLabel("Count:", test), 2, 0);
    testGrid->addWidget(lblCount, 2, 1);
    testGrid->addWidget(btZero, 2, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btExit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->addLayout(grid);
    layout->addWidget(test);
    layout->addLayout(bottom);

    // Started last, because readLoop writes to lblGateState and lblCount, which must exist by
    // then.
    countThread.start("Read Count Thread", [this] { readLoop(); });
}

// Joins the reader before the members and child widgets it touches are destroyed.
CounterState::~CounterState() {
    stopReading();
}

// Only the four known states get their own text; any other value, such as a failed read, shows as
// unknown.
QString CounterState::valveText(int state) {
    switch (state) {
    case CounterCard::ValveOpening:
        return "Valve is opening !";
    case CounterCard::ValveOpen:
        return "Opened";
    case CounterCard::ValveClosing:
        return "Valve is closing!";
    case CounterCard::ValveClosed:
        return "Closed";
    default:
        return "Valve State unknown !";
    }
}

QString CounterState::turntableSpeed() const {
    return tbSpeed->text();
}
void CounterState::setturntableSpeed(const QString& v) {
    tbSpeed->setText(v);
}
QString CounterState::valveState() const {
    return lblValveState->text();
}
void CounterState::setvalveState(const QString& v) {
    lblValveState->setText(v);
}
QString CounterState::envelopeState() const {
    return lblGateState->text();
}
void CounterState::setenvelopeState(const QString& v) {
    lblGateState->setText(v);
}
QString CounterState::delayTime() const {
    return lblnDelay->text();
}
void CounterState::setdelayTime(const QString& v) {
    lblnDelay->setText(v);
}

// The predicate checks m_stop under the lock, so a stop set before the wait, or a spurious wakeup,
// is handled. The result is true on stop and false on timeout, which lets a 200 ms pause end at
// once when the screen closes.
bool CounterState::waitStop(int ms) {
    std::unique_lock<std::mutex> lock(m_stopMutex);
    return m_stopCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
}

// One cycle reads the count, waits 200 ms, then reads the gate, so each value is refreshed about
// every 200 ms plus two card exchanges.
void CounterState::readLoop() {
    if (waitStop(100))
        return;
    // Starts as Closed to match the label's initial text, so only a real change posts an update.
    int lastGate = CounterCard::GateClosed;
    while (iFlag.load()) {
        // Without a card the count is -1, which the update check below skips.
        const int count = counterCard ? counterCard->GetCount() : -1;
        if (waitStop(200))
            break;
        const int gate = counterCard ? counterCard->GetEnvelopeSensorState() : int(CounterCard::GateNoAnswer);
        // Checked again after the gate exchange, which may have been under way while the screen
        // was closing.
        if (!iFlag.load())
            break;
        if (gate != lastGate) {
            lastGate = gate;
            // No answer (2) shows as "Opened" as well: the gate cannot be confirmed closed.
            const QString text = gate == CounterCard::GateClosed ? "Closed" : "Opened";
            ui::invoke([this, text] { lblGateState->setText(text); });
        }
        // Only changed counts are posted. m_lastCount is atomic because zeroCount writes it from
        // the UI thread. For example, after Zero sets it to 0, a card reading of 5 is posted,
        // while a reading of 0 is not.
        if (count != -1 && count != m_lastCount.load()) {
            m_lastCount.store(count);
            ui::invoke([this, count] { lblCount->setText(QString::number(count)); });
        }
    }
}

// The flag is cleared first, so a loop that is between waits stops at its next check. m_stop is
// set under the mutex before notify, so a waiter cannot miss the wakeup between its predicate
// check and its sleep.
void CounterState::stopReading() {
    iFlag.store(false);
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stop = true;
    }
    m_stopCv.notify_all();
    if (countThread.started())
        countThread.join();
}

// Every close path comes here, so the reader is stopped before the dialog returns. Accepted maps
// to OK and any other code to Cancel.
void CounterState::done(int r) {
    // The thread may be inside a card exchange: at most one more exchange before it sees the flag.
    stopReading();
    m_result = r == QDialog::Accepted ? DialogResult::OK : DialogResult::Cancel;
    QDialog::done(r);
}

// The screen lives on this stack frame; its reader has already stopped in done by the time
// ShowDialog returns.
DialogResult CounterState::openScreen(SettingsStore& store, CounterCard& card, QWidget* parent) {
    CounterState screen(&store, &card, parent);
    screen.setdelayTime(QString::number(store.iDelaytime));
    screen.setenvelopeState("Closed");
    screen.setturntableSpeed(QString::number(card.GetSpeed()));
    // Only a closed valve shows "Closed"; opening, closing and unknown states all show "Opened".
    screen.setvalveState(card.ValveState() == CounterCard::ValveClosed ? "Closed" : "Opened");
    const DialogResult result = screen.ShowDialog();
    if (result == DialogResult::OK) {
        // The stored delay is passed as the fallback for text that does not convert.
        store.iDelaytime = setup::toInt(screen.delayTime(), store.iDelaytime);
        card.SetCloseDelay(store.iDelaytime);
    }
    // Runs whatever the result, so the feeder never keeps turning after the screen has closed.
    card.SetSpeed("0");
    return result;
}

// The keypad bounds the value to 0..kMaxSpeed. The card answers with the speed it took, and any
// answer within one of the request is accepted: asking for 100 accepts 99 to 101, while 98 brings
// up the notice.
void CounterState::editSpeed() {
    if (!counterCard)
        return;
    NumericKeypad pad(this);
    QString value;
    if (setup::askNumber(pad, "Feed Speed:", 0, kMaxSpeed, turntableSpeed(), &value) != DialogResult::OK)
        return;
    setturntableSpeed(value);
    const int v = value.toInt();
    const int r = counterCard->SetSpeed(value);
    if (r > v + 1 || r < v - 1)
        setup::notice("Speed setting failure!");
}

void CounterState::increaseSpeed() {
    if (!counterCard)
        return;
    // Text that does not convert counts as 0. At 200, the next step would be 201, which is refused
    // with the field left unchanged.
    const int v = setup::toInt(turntableSpeed(), 0) + 1;
    if (v > kMaxSpeed) {
        setup::notice("Speed setting failure!");
        return;
    }
    setturntableSpeed(QString::number(v));
    counterCard->SetSpeed(QString::number(v));
}

void CounterState::decreaseSpeed() {
    if (!counterCard)
        return;
    // Clamped at 0: decreasing from 0 sends 0 again.
    const int v = qMax(setup::toInt(turntableSpeed(), 0) - 1, 0);
    setturntableSpeed(QString::number(v));
    counterCard->SetSpeed(QString::number(v));
}

void CounterState::stopFeeder() {
    if (!counterCard)
        return;
    // The card returns the speed it took; anything but 0 means the stop was not taken, so the
    // field keeps the old speed.
    if (counterCard->SetSpeed("0") != 0)
        services::messageBox().show("Stop failed !", "Waeing Frame");
    else
        setturntableSpeed("0");
}

void CounterState::toggleValve() {
    if (!counterCard)
        return;
    ui::sleepMs(100);
    const int state = counterCard->ValveState();
    // Opening, closing and unknown states send no command; the label still refreshes below.
    if (state == CounterCard::ValveOpen)
        counterCard->CloseValve();
    else if (state == CounterCard::ValveClosed)
        counterCard->OpenValve();
    // The label follows the remembered state, so a refused command does not show as done.
    setvalveState(valveText(counterCard->ValveState()));
}

// The delay only changes the label here; openScreen stores it and sends it to the card after Exit.
void CounterState::editDelay() {
    // The valve delay is a protected setting.
    if (!spData || !authoPrompt(*spData, this))
        return;
    NumericKeypad pad(this);
    QString value;
    if (setup::askNumber(pad, QString(), kMinDelay, kMaxDelay, delayTime(), &value) == DialogResult::OK)
        setdelayTime(value);
}

// Resets m_lastCount with the label, so the reader posts the next count that differs from 0.
void CounterState::zeroCount() {
    lblCount->setText("0");
    m_lastCount.store(0);
    if (counterCard)
        counterCard->SetCount(0);
}
