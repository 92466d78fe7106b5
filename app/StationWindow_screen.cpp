// The window's controls: the start screen and the counting screen, built once. Counting-screen
// controls exist from the start but are on the screen only while a count set-up has put them there.
#include "app/StationWindow.h"
#include "app/CountingActions.h"
#include "app/PreparedFileFlow.h"
#include "app/RemoteMode.h"
#include "app/SetupFlows.h"
#include "app/StationLifecycle.h"

#include "platform/UiCall.h"

#include "dialogs/TouchStyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>
#include <array>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr const char* kPlaced = "zoltPlaced";
constexpr const char* kWanted = "zoltWanted";
constexpr const char* kPage = "zoltPage";

// A control shows unless a view update hid it.
bool wanted(const QWidget* w) {
    const QVariant v = w->property(kWanted);
    return !v.isValid() || v.toBool();
}

// A control on the screen keeps its slot while a view update hides it, so nothing beside it moves
// under a finger ("Done" hiding "Next Count" must not bring "Dump" under it). A control off the
// screen gives its room away, and so does a page with nothing on it: which screen is up is a switch
// of the whole screen, not a button coming and going.
void settle(QWidget* control) {
    const bool placed = control->property(kPlaced).toBool();
    QSizePolicy policy = control->sizePolicy();
    if (policy.retainSizeWhenHidden() != placed) {
        policy.setRetainSizeWhenHidden(placed);
        control->setSizePolicy(policy);
    }
    control->setVisible(placed && wanted(control));
    QWidget* page = control->parentWidget();
    if (!page || !page->property(kPage).toBool())
        return;
    bool shown = false;
    for (const QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        shown = shown || (w->property(kPlaced).toBool() && wanted(w));
    page->setVisible(shown);
}

// Heights and widths are drawn for 1024x768 and follow the window's own scale (StationWindow::applyScale).
QPushButton* bigButton(const QString& name, const QString& text, QWidget* parent, int height = 72) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    touch::scaledFont(b, touch::kTextPt, true);
    touch::scaledMinimum(b, 150, height);
    return b;
}

// The operator buttons share the window's width: all seven side by side fit at 800 px.
constexpr int kOperatorButtons = 7;
constexpr int kMarginX = 16;
constexpr int kOperatorSpacing = 6;
int operatorButtonWidth(double scale, int windowWidth) {
    const int margins = 2 * kMarginX + (kOperatorButtons - 1) * kOperatorSpacing;
    return std::min(touch::px(150, scale), (windowWidth - margins) / kOperatorButtons);
}

// The largest type up to the window's caption size in which the longest caption fits its slot.
QFont operatorFont(double scale, int buttonWidth) {
    const int room = buttonWidth - 16;
    for (int pt = touch::kTextPt - 2; pt > 8; --pt) {
        const QFont f = touch::largeFont(pt, true, scale);
        if (QFontMetrics(f).horizontalAdvance("Next Count") <= room)
            return f;
    }
    return touch::largeFont(8, true, scale);
}

// The sample state's longest texts.
const char* const kLongStates[] = {"Barcode Ok,Discharge Sample !", "Dumping and Clean...",
                                   "Waiting for Re-Start..."};
constexpr int kStatePt = 22;

// The width the longest state needs on one line.
int longestStateWidth(const QFontMetrics& fm) {
    int width = 0;
    for (const char* text : kLongStates)
        width = std::max(width, fm.horizontalAdvance(QString::fromLatin1(text)));
    return width + 16;
}

QLabel* bigLabel(const QString& name, const QString& text, QWidget* parent, int pt = touch::kTextPt) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    touch::scaledFont(l, pt, true);
    return l;
}

} // namespace

void StationWindow::buildControls() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(kMarginX, 8, kMarginX, 8);
    column->setSpacing(10);

    lblCountMode = bigLabel("lblCountMode", "Count Mode:", central);
    column->addWidget(lblCountMode);

    auto* startPage = new QWidget(central);
    startPage->setObjectName("startPage");
    startPage->setProperty(kPage, true);
    buildStartScreen(startPage);
    column->addWidget(startPage);

    auto* countPage = new QWidget(central);
    countPage->setObjectName("countPage");
    countPage->setProperty(kPage, true);
    buildCountingScreen(countPage);
    column->addWidget(countPage, 1);

    setCentralWidget(central);

    for (QWidget* w : {static_cast<QWidget*>(ID_bnTOTALIZE), static_cast<QWidget*>(ID_bnBATCH),
                       static_cast<QWidget*>(ID_bnCOUNTERSTATE), static_cast<QWidget*>(ID_btnLoadfile),
                       static_cast<QWidget*>(ID_btnRemote), static_cast<QWidget*>(btSignInOut),
                       static_cast<QWidget*>(lblCountMode), static_cast<QWidget*>(lblClosing)})
        putOnScreen(w, true);
    showControl(lblClosing, false);
}

void StationWindow::buildStartScreen(QWidget* page) {
    auto* grid = new QGridLayout(page);
    grid->setSpacing(24);
    ID_bnTOTALIZE = bigButton("ID_bnTOTALIZE", "Totalize Count", page, 110);
    ID_bnBATCH = bigButton("ID_bnBATCH", "Batch Count", page, 110);
    ID_bnCOUNTERSTATE = bigButton("ID_bnCOUNTERSTATE", "Counter State", page, 110);
    ID_btnLoadfile = bigButton("ID_btnLoadfile", "Load File...", page, 110);
    ID_btnRemote = bigButton("ID_btnRemote", "Remote Mode", page, 110);
    btSignInOut = bigButton("btSignInOut", "Log In", page, 110);
    lblClosing = bigLabel("lblClosing", "Program is closing...!", page, 28);
    lblClosing->setStyleSheet("color: red;");
    lblClosing->setAlignment(Qt::AlignCenter);

    grid->addWidget(ID_bnTOTALIZE, 0, 0);
    grid->addWidget(ID_bnBATCH, 0, 1);
    grid->addWidget(ID_bnCOUNTERSTATE, 0, 2);
    grid->addWidget(ID_btnLoadfile, 1, 0);
    grid->addWidget(ID_btnRemote, 1, 1);
    grid->addWidget(btSignInOut, 1, 2);
    grid->addWidget(lblClosing, 2, 0, 1, 3);
}

void StationWindow::buildCountingScreen(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);

    // Speed, count and sample state.
    auto* top = new QHBoxLayout;
    lblSpeed = bigLabel("lblSpeed", "Speed", page);
    tbFeedSpeed = new QLineEdit(page);
    tbFeedSpeed->setObjectName("tbFeedSpeed");
    touch::scaledFont(tbFeedSpeed, 24, true);
    tbFeedSpeed->setReadOnly(true); // changed through the keypad
    touch::scaledMinimum(tbFeedSpeed, 0, touch::kEntryHeight);
    touch::scaledMaximumWidth(tbFeedSpeed, 120);
    tbFeedSpeed->setAlignment(Qt::AlignCenter);
    tbFeedSpeed->installEventFilter(this);
    btDecrease = bigButton("btDecrease", "-", page);
    touch::scaledMinimum(btDecrease, touch::kKeySize, 0);
    btIncrease = bigButton("btIncrease", "+", page);
    touch::scaledMinimum(btIncrease, touch::kKeySize, 0);
    lblSpeedRange = bigLabel("lblSpeedRange", "0 to 200", page, 14);
    lblCount = bigLabel("lblCount", "Count", page);
    lblCountNo = bigLabel("lblCountNo", "0", page, 40);
    lblCountNo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblSampleState = bigLabel("lblSampleState", "Waiting...", page, kStatePt);
    lblSampleState->setAutoFillBackground(true);
    lblSampleState->setAlignment(Qt::AlignCenter);
    // A line of its own across the screen, in a box of fixed height (applyScale): a state that grows
    // ("Dumping and Clean...") wraps inside it and never pushes the list, the count or the speed.
    lblSampleState->setWordWrap(true);
    lblSampleState->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    top->addWidget(lblSpeed);
    top->addWidget(tbFeedSpeed);
    top->addWidget(btDecrease);
    top->addWidget(btIncrease);
    top->addWidget(lblSpeedRange);
    top->addStretch(1);
    top->addWidget(lblCount);
    top->addWidget(lblCountNo);
    column->addLayout(top);
    column->addWidget(lblSampleState);

    // Batch, packet and the ID entry.
    auto* middle = new QHBoxLayout;
    lblBatch = bigLabel("lblBatch", "Batch", page);
    lblBatchNo = bigLabel("lblBatchNo", "1", page, 26);
    lblPacket = bigLabel("lblPacket", "Packet", page);
    lblPacketNo = bigLabel("lblPacketNo", "1", page, 26);
    lblID = bigLabel("lblID", "Source Code:", page);
    tbIDinput = new QLineEdit(page);
    tbIDinput->setObjectName("tbIDinput");
    touch::scaledFont(tbIDinput, touch::kTextPt, false);
    touch::scaledMinimum(tbIDinput, 0, touch::kEntryHeight);
    lblBarcodeTotal = bigLabel("lblBarcodeTotal", "", page);
    middle->addWidget(lblBatch);
    middle->addWidget(lblBatchNo);
    middle->addSpacing(24);
    middle->addWidget(lblPacket);
    middle->addWidget(lblPacketNo);
    middle->addSpacing(24);
    middle->addWidget(lblID);
    middle->addWidget(tbIDinput, 1);
    middle->addWidget(lblBarcodeTotal);
    column->addLayout(middle);

    m_list = std::make_unique<ResultList>(*m_session, page);
    touch::scaledFont(m_list->widget(), 14, false);
    column->addWidget(m_list->widget(), 1);

    // Operator buttons.
    auto* bottom = new QHBoxLayout;
    btStart = bigButton("btStart", "Start", page, 80);
    btGoNext = bigButton("btGoNext", "Next Count", page, 80);
    btNext = bigButton("btNext", "Next", page, 80);
    btDone = bigButton("btDone", "Done", page, 80);
    btDump = bigButton("btDump", "Dump", page, 80);
    btMore = bigButton("btMore", "More...", page, 80);
    btExit = bigButton("btExit", "Exit", page, 80);
    bottom->setSpacing(kOperatorSpacing);
    // Their type and width follow the window's width too (applyScale).
    for (QPushButton* b : operatorButtons())
        bottom->addWidget(b);
    column->addLayout(bottom);

    // The engine reads the box from its own thread; keep its copy current however the text changes.
    connect(tbFeedSpeed, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_cs.feedSpeedText.set(t); });

    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        putOnScreen(w, false);
}

void StationWindow::connectControls() {
    // Start screen.
    ui::connectAction(ID_bnTOTALIZE, &QPushButton::clicked, this, m_setup.get(), &SetupFlows::Totalize_Click);
    ui::connectAction(ID_bnBATCH, &QPushButton::clicked, this, m_setup.get(), &SetupFlows::Batch_Click);
    ui::connectAction(ID_bnCOUNTERSTATE, &QPushButton::clicked, this, m_setup.get(), &SetupFlows::counterState_Click);
    ui::connectAction(ID_btnLoadfile, &QPushButton::clicked, this, m_prepared.get(), &PreparedFileFlow::btnLoadfile_Click);
    ui::connectAction(ID_btnRemote, &QPushButton::clicked, this, m_remoteMode.get(), &RemoteMode::remote_Click);
    ui::connectAction(btSignInOut, &QPushButton::clicked, this, m_setup.get(), &SetupFlows::btSignInOut_Click);
    // Counting screen; its "Exit" belongs to the remote counts.
    CountingActions* actions = m_actions.get();
    ui::connectAction(btStart, &QPushButton::clicked, this, actions, &CountingActions::btStart_Click);
    ui::connectAction(btGoNext, &QPushButton::clicked, this, actions, &CountingActions::btGoNext_Click);
    ui::connectAction(btNext, &QPushButton::clicked, this, actions, &CountingActions::btNext_Click);
    ui::connectAction(btDone, &QPushButton::clicked, this, actions, &CountingActions::btDone_Click);
    ui::connectAction(btDump, &QPushButton::clicked, this, actions, &CountingActions::btDump_Click);
    ui::connectAction(btMore, &QPushButton::clicked, this, actions, &CountingActions::btMore_Click);
    ui::connectAction(btExit, &QPushButton::clicked, this, m_remoteMode.get(), &RemoteMode::btExit_Click);
    ui::connectAction(btDecrease, &QPushButton::clicked, this, actions, &CountingActions::btDecrease_Click);
    ui::connectAction(btIncrease, &QPushButton::clicked, this, actions, &CountingActions::btIncrease_Click);
    connect(tbIDinput, &QLineEdit::returnPressed, this, [actions] { actions->tbIDinput_Enter(); });
    connectMenus();
}

std::array<QPushButton*, 7> StationWindow::operatorButtons() const {
    return {btStart, btGoNext, btNext, btDone, btDump, btMore, btExit};
}

// Type, keys and buttons follow the window's own area, not the screen's: a window smaller than the
// screen (a desktop start, a hand resize) is drawn at its own scale, so nothing is cut or overlaps.
void StationWindow::applyScale() {
    const double scale = touch::scaleFor(size());
    if (scale == m_scale || !m_list)
        return;
    m_scale = scale;
    touch::setWindowScale(scale); // the dialogs it opens match it
    touch::rescale(this, scale);
    const int buttonWidth = operatorButtonWidth(scale, width());
    const QFont buttonFont = operatorFont(scale, buttonWidth);
    for (QPushButton* b : operatorButtons()) {
        b->setFont(buttonFont);
        b->setMinimumWidth(buttonWidth);
    }
    // Room for six digits, so a growing count never moves the row.
    lblCountNo->setMinimumWidth(QFontMetrics(lblCountNo->font()).horizontalAdvance("000000") + 8);
    // One line of the state's type with room to spare; two should a window be too narrow for the
    // longest state on one.
    const QFontMetrics state(lblSampleState->font());
    const int lines = longestStateWidth(state) > width() - 2 * kMarginX ? 2 : 1;
    lblSampleState->setFixedHeight(lines * state.lineSpacing() + 12);
    m_list->setColumns(m_list->columnTitles());
}


void StationWindow::showAsStation(bool fullScreen) {
    const QScreen* on = screen();
    const QRect area = on ? (fullScreen ? on->geometry() : on->availableGeometry()) : touch::screenArea();
    setGeometry(area);
    if (fullScreen)
        showFullScreen();
    else
        showMaximized();
}

void StationWindow::resizeEvent(QResizeEvent* event) {
    applyScale();
    QMainWindow::resizeEvent(event);
}

bool StationWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tbFeedSpeed && event->type() == QEvent::MouseButtonRelease && tbFeedSpeed->isEnabled() &&
        m_actions) {
        m_actions->tbFeedSpeed_MouseClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void StationWindow::putOnScreen(QWidget* control, bool on) {
    control->setProperty(kPlaced, on);
    settle(control);
}

void StationWindow::showControl(QWidget* control, bool show) {
    control->setProperty(kWanted, show);
    settle(control);
}

bool StationWindow::isOnScreen(const QWidget* control) const {
    return control->property(kPlaced).toBool() && wanted(control);
}
