// The window's controls: the start screen and the counting screen, built once. Counting-screen
// controls exist from the start but are on the screen only while a count set-up has put them there.
#include "app/Form1.h"

#include "platform/UiCall.h"

#include "dialogs/TouchStyle.h"

#include <QEvent>
#include <QFontMetrics>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

// Heights and widths are drawn for 1024x768 and scale with the screen.
QPushButton* bigButton(const QString& name, const QString& text, QWidget* parent, int height = 72) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(touch::largeFont(touch::kTextPt, true));
    b->setMinimumHeight(touch::px(height));
    b->setMinimumWidth(touch::px(150));
    return b;
}

// The operator buttons share the screen's width: all seven side by side fit at 800 px.
constexpr int kOperatorButtons = 7;
int operatorButtonWidth() {
    const int margins = 2 * 16 + (kOperatorButtons - 1) * 6;
    return std::min(touch::px(150), (touch::screenArea().width() - margins) / kOperatorButtons);
}

// The largest type up to the screen's caption size in which the longest caption fits its slot.
QFont operatorFont() {
    const int room = operatorButtonWidth() - 16;
    for (int pt = touch::kTextPt - 2; pt > 8; --pt) {
        const QFont f = touch::largeFont(pt, true);
        if (QFontMetrics(f).horizontalAdvance("Next Count") <= room)
            return f;
    }
    return touch::largeFont(8, true);
}

QLabel* bigLabel(const QString& name, const QString& text, QWidget* parent, int pt = touch::kTextPt) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(touch::largeFont(pt, true));
    return l;
}

} // namespace

void Form1::buildControls() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(16, 8, 16, 8);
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

void Form1::buildStartScreen(QWidget* page) {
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

    ui::connectAction(ID_bnTOTALIZE, &QPushButton::clicked, this, &Form1::Totalize_Click);
    ui::connectAction(ID_bnBATCH, &QPushButton::clicked, this, &Form1::Batch_Click);
    ui::connectAction(ID_bnCOUNTERSTATE, &QPushButton::clicked, this, &Form1::ID_bnCOUNTERSTATE_Click);
    ui::connectAction(ID_btnLoadfile, &QPushButton::clicked, this, &Form1::btnLoadfile_Click);
    ui::connectAction(ID_btnRemote, &QPushButton::clicked, this, &Form1::remote_Click);
    ui::connectAction(btSignInOut, &QPushButton::clicked, this, &Form1::btSignInOut_Click);
}

void Form1::buildCountingScreen(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);

    // Speed, count and sample state.
    auto* top = new QHBoxLayout;
    lblSpeed = bigLabel("lblSpeed", "Speed", page);
    tbFeedSpeed = new QLineEdit(page);
    tbFeedSpeed->setObjectName("tbFeedSpeed");
    tbFeedSpeed->setFont(touch::largeFont(24, true));
    tbFeedSpeed->setReadOnly(true); // changed through the keypad
    tbFeedSpeed->setMinimumHeight(touch::px(touch::kEntryHeight));
    tbFeedSpeed->setMaximumWidth(touch::px(120));
    tbFeedSpeed->setAlignment(Qt::AlignCenter);
    tbFeedSpeed->installEventFilter(this);
    btDecrease = bigButton("btDecrease", "-", page);
    btDecrease->setMinimumWidth(touch::px(touch::kKeySize));
    btIncrease = bigButton("btIncrease", "+", page);
    btIncrease->setMinimumWidth(touch::px(touch::kKeySize));
    lblSpeedRange = bigLabel("lblSpeedRange", "0 to 200", page, 14);
    lblCount = bigLabel("lblCount", "Count", page);
    lblCountNo = bigLabel("lblCountNo", "0", page, 40);
    // Room for six digits, so a growing count never moves the row.
    lblCountNo->setMinimumWidth(QFontMetrics(lblCountNo->font()).horizontalAdvance("000000") + 8);
    lblCountNo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblSampleState = bigLabel("lblSampleState", "Waiting...", page, 22);
    lblSampleState->setAutoFillBackground(true);
    lblSampleState->setAlignment(Qt::AlignCenter);
    // Takes the width the row leaves and wraps a long state ("Dumping and Clean...") onto two lines
    // rather than pushing the count off a narrow screen.
    lblSampleState->setWordWrap(true);
    lblSampleState->setMinimumSize(touch::px(120), touch::px(touch::kEntryHeight));
    lblSampleState->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(lblSpeed);
    top->addWidget(tbFeedSpeed);
    top->addWidget(btDecrease);
    top->addWidget(btIncrease);
    top->addWidget(lblSpeedRange);
    top->addWidget(lblSampleState, 1);
    top->addWidget(lblCount);
    top->addWidget(lblCountNo);
    column->addLayout(top);

    // Batch, packet and the ID entry.
    auto* middle = new QHBoxLayout;
    lblBatch = bigLabel("lblBatch", "Batch", page);
    lblBatchNo = bigLabel("lblBatchNo", "1", page, 26);
    lblPacket = bigLabel("lblPacket", "Packet", page);
    lblPacketNo = bigLabel("lblPacketNo", "1", page, 26);
    lblID = bigLabel("lblID", "Source Code:", page);
    tbIDinput = new QLineEdit(page);
    tbIDinput->setObjectName("tbIDinput");
    tbIDinput->setFont(touch::largeFont(touch::kTextPt));
    tbIDinput->setMinimumHeight(touch::px(touch::kEntryHeight));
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
    m_list->widget()->setFont(touch::largeFont(14));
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
    for (QPushButton* b : {btStart, btGoNext, btNext, btDone, btDump, btMore, btExit}) {
        b->setFont(operatorFont());
        b->setMinimumWidth(operatorButtonWidth());
        bottom->addWidget(b);
    }
    column->addLayout(bottom);

    ui::connectAction(btStart, &QPushButton::clicked, this, &Form1::btStart_Click);
    ui::connectAction(btGoNext, &QPushButton::clicked, this, &Form1::btGoNext_Click);
    ui::connectAction(btNext, &QPushButton::clicked, this, &Form1::btNext_Click);
    ui::connectAction(btDone, &QPushButton::clicked, this, &Form1::btDone_Click);
    ui::connectAction(btDump, &QPushButton::clicked, this, &Form1::btDump_Click);
    ui::connectAction(btMore, &QPushButton::clicked, this, &Form1::btMore_Click);
    ui::connectAction(btExit, &QPushButton::clicked, this, &Form1::btExit_Click);
    ui::connectAction(btDecrease, &QPushButton::clicked, this, &Form1::btDecrease_Click);
    ui::connectAction(btIncrease, &QPushButton::clicked, this, &Form1::btIncrease_Click);
    connect(tbIDinput, &QLineEdit::returnPressed, this, &Form1::tbIDinput_Enter);
    // The engine reads the box from its own thread; keep its copy current however the text changes.
    connect(tbFeedSpeed, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_cs.feedSpeedText.set(t); });

    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        putOnScreen(w, false);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tbFeedSpeed && event->type() == QEvent::MouseButtonRelease && tbFeedSpeed->isEnabled()) {
        tbFeedSpeed_MouseClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Form1::putOnScreen(QWidget* control, bool on) {
    control->setProperty(kPlaced, on);
    settle(control);
}

void Form1::showControl(QWidget* control, bool show) {
    control->setProperty(kWanted, show);
    settle(control);
}

bool Form1::isOnScreen(const QWidget* control) const {
    return control->property(kPlaced).toBool() && wanted(control);
}
