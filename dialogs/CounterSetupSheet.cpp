/*
 * Shows the manual set-up steps for the selected crop: gate positions, sensitivity and feed
 * speeds. In batch mode it can also save the set-up as a stored program. The owner calls
 * setCropPara with the store and the mode, which fills the labels from the selected crop row,
 * hides the batch-only controls and re-fits the layout to the screen. Every speed edit and every
 * save goes through the authorization prompt first. The low speed is always recomputed from the
 * high speed when the high speed changes. finish resets the save button and records iFlag.
 */
#include "dialogs/CounterSetupSheet.h"

#include "dialogs/AccessCodePrompt.h"
#include "dialogs/NumericKeypad.h"
#include "dialogs/InputForm.h"
#include "dialogs/SetupField.h"
#include "dialogs/TouchStyle.h"
#include "platform/widgets/Services.h"
#include "store/SettingsStore.h"

#include <algorithm>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Upper bound of the high-speed keypad. The lower bound is the current low speed.
constexpr int kMaxHighSpeed = 200;

// A sketch of the counter with its two gate knobs marked, drawn 300x260 times scale.
QPixmap counterSketch(double scale) {
    // The painter is scaled, so the shapes below use fixed 300x260 coordinates; at scale 1.5 the
    // pixmap is 450x390.
    QPixmap pm(int(300 * scale), int(260 * scale));
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.setPen(QPen(Qt::black, 3));
    p.drawRect(40, 90, 200, 140);   // body
    p.drawEllipse(70, 20, 140, 70); // turntable bowl
    p.drawRect(120, 230, 40, 20);   // discharge
    p.setBrush(QColor(0xE0, 0x30, 0x30));
    p.drawEllipse(200, 110, 26, 26); // vertical gate knob
    p.drawEllipse(55, 110, 26, 26);  // horizontal gate knob
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(150, 140, 140, 40), Qt::AlignCenter, "Vertical");
    p.drawText(QRect(10, 140, 130, 40), Qt::AlignCenter, "Horizontal");
    return pm;
}

QLabel* textLabel(const QString& text, QWidget* parent, bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setFont(touch::largeFont(touch::kTextPt, bold));
    return l;
}

} // namespace

CounterSetupSheet::CounterSetupSheet(QWidget* parent) : TouchDialog(parent, touch::windowFlags(false)) {
    setWindowTitle("Totalize Setting Dialog");
    setModal(true);
    // One keypad serves both speed fields. editHighSpeed reads its origData after a cancel.
    digitKeyBoard = new NumericKeypad(this);

    auto* heading = textLabel("Set Counter", this, true);
    heading->setFont(touch::largeFont(touch::kTextPt + 6, true));

    lblHoriGap = textLabel(QString(), this, true);
    lblVertGap = textLabel(QString(), this, true);
    lblSensi = textLabel(QString(), this, true);
    tbFeedHigh = new SetupField(this);
    tbFeedHigh->setObjectName("FeedValue_h");
    tbFeedLow = new SetupField(this);
    tbFeedLow->setObjectName("FeedValue_l");
    lblHigh = textLabel("High", this);
    lblLow = textLabel("Low", this);
    connect(tbFeedHigh, &QPushButton::clicked, this, &CounterSetupSheet::editHighSpeed);
    connect(tbFeedLow, &QPushButton::clicked, this, &CounterSetupSheet::editLowSpeed);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    grid->addWidget(textLabel("1. Set Horizontal Gate to", this), 0, 0);
    grid->addWidget(lblHoriGap, 0, 1, 1, 4);
    grid->addWidget(textLabel("2. Set Vertical Gate to", this), 1, 0);
    grid->addWidget(lblVertGap, 1, 1, 1, 4);
    grid->addWidget(textLabel("3. Set Sensitivity to", this), 2, 0);
    grid->addWidget(lblSensi, 2, 1, 1, 4);
    grid->addWidget(textLabel("4. Feed Speed", this), 3, 0);
    grid->addWidget(lblHigh, 3, 1);
    grid->addWidget(tbFeedHigh, 3, 2);
    grid->addWidget(lblLow, 3, 3);
    grid->addWidget(tbFeedLow, 3, 4);

    sketch = new QLabel(this);
    sketch->setAlignment(Qt::AlignCenter);
    auto* prompt = new QGroupBox("Sensitivity Prompt :", this);
    prompt->setFont(touch::largeFont(touch::kTextPt - 2, true));
    auto* promptLines = new QVBoxLayout(prompt);
    for (const char* line : {"# For example, 1mm size seed, set to 1", "# Range 0 to 10"}) {
        QLabel* l = textLabel(line, prompt);
        l->setWordWrap(true);
        promptLines->addWidget(l);
    }
    prompt->setMaximumWidth(touch::px(420));
    // Box layouts rather than fixed directions, so arrangeForScreen can switch between
    // side-by-side and stacked.
    side = new QBoxLayout(QBoxLayout::TopToBottom);
    side->addWidget(sketch, 0, Qt::AlignCenter);
    side->addWidget(prompt);

    body = new QBoxLayout(QBoxLayout::LeftToRight);
    body->addLayout(grid, 1);
    body->addLayout(side);

    btOK = touch::makeButton("OK", this);
    btBack = touch::makeButton("Back", this);
    btSaveSetting = touch::makeButton("Save Setting", this);
    btOK->setDefault(true);
    btBack->setAutoDefault(false);
    btSaveSetting->setAutoDefault(false);
    connect(btOK, &QPushButton::clicked, this, [this] { finish(DialogResult::OK); });
    connect(btBack, &QPushButton::clicked, this, [this] { finish(DialogResult::Cancel); });
    connect(btSaveSetting, &QPushButton::clicked, this, &CounterSetupSheet::saveSetting);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btSaveSetting);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btBack);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->addWidget(heading, 0, Qt::AlignCenter);
    layout->addLayout(body);
    layout->addLayout(buttons);
    // Arranges with every control visible. setCropPara arranges again once the batch-only controls
    // are shown or hidden.
    arrangeForScreen();
}

void CounterSetupSheet::arrangeForScreen() {
    // The sketch and the prompt sit beside the grid where the screen is wide enough, else below it,
    // with the sketch as large as the height left allows; the sketch shows whole (the layout would
    // otherwise squeeze its label and crop it).
    const QSize room = touch::screenArea().size() - QSize(16, 48);
    const auto setSketch = [this](double scale) {
        sketch->setPixmap(counterSketch(scale));
        // The minimum size keeps the layout from shrinking the label below the pixmap.
        sketch->setMinimumSize(sketch->pixmap().deviceIndependentSize().toSize());
    };
    // Starts from the wide arrangement each time, so repeated calls from setCropPara do not depend
    // on the previous result.
    body->setDirection(QBoxLayout::LeftToRight);
    side->setDirection(QBoxLayout::TopToBottom);
    // The height the wrapped prompt lines really take at the width the dialog gets.
    const auto height = [this] {
        const QSize hint = layout()->totalSizeHint();
        return layout()->hasHeightForWidth() ? std::max(hint.height(), layout()->totalHeightForWidth(hint.width()))
                                             : hint.height();
    };
    setSketch(touch::screenScale());
    // Makes the size hints reflect the new pixmap before they are measured.
    layout()->activate();
    if (layout()->totalSizeHint().width() <= room.width() && height() <= room.height())
        return;
    body->setDirection(QBoxLayout::TopToBottom);
    side->setDirection(QBoxLayout::LeftToRight);
    // In the stacked arrangement, shrinks the sketch by 0.05 per step until the height fits. If
    // nothing fits, the smallest scale tried above 0.3 is kept.
    for (double scale = touch::screenScale(); scale > 0.3; scale -= 0.05) {
        setSketch(scale);
        layout()->activate();
        if (height() <= room.height())
            break;
    }
}

QString CounterSetupSheet::lowSpeedFor(const QString& high) {
    // A text that is not a number counts as 0. For example, "30" gives "10", "10" or "abc" gives
    // "4", and "11" gives "3".
    const int h = setup::toInt(high, 0);
    return h <= 10 ? QString("4") : QString::number(h / 3);
}

const QString& CounterSetupSheet::cropCell(int cell) const {
    // An empty string returned by reference when there is no store or no valid selected row. Other
    // cells are references into the store's row and stay valid only while that row does.
    static const QString none;
    if (!cropHandle)
        return none;
    const int row = cropHandle->iSelected();
    if (row < 0 || row >= SettingsStore::kMaxRows)
        return none;
    return cropHandle->cropParam[row][cell];
}

void CounterSetupSheet::setCropPara(SettingsStore* iHan, int mode) {
    cropHandle = iHan;
    iMode = mode;
    // Crop row cells: 4 is the horizontal gap, 5 the vertical gap, 1 the sensitivity and 2 the
    // speed.
    lblHoriGap->setText(cropCell(4));
    lblVertGap->setText(cropCell(5));
    lblSensi->setText(cropCell(1));
    setFeedValue_h(cropCell(2));
    // The low speed is never read from the crop row; it is always derived from the high speed.
    setFeedValue_l(lowSpeedFor(FeedValue_h()));
    // Only mode 0 counts as totalize; any other mode shows the low speed and Save Setting.
    const bool batch = mode != 0;
    lblHigh->setVisible(batch);
    lblLow->setVisible(batch);
    tbFeedLow->setVisible(batch);
    btSaveSetting->setVisible(batch);
    arrangeForScreen();
    // The first layout pass sized the window for the other arrangement: take the size this one needs
    // (adjustSize would stop at two thirds of the screen; showing caps it to the screen).
    const QSize hint = sizeHint();
    // Takes the larger of the plain hint height and the height the wrapped text needs at that
    // width.
    resize(hint.width(), std::max(hint.height(), layout()->totalHeightForWidth(hint.width())));
}

QString CounterSetupSheet::SenValue() const {
    return lblSensi->text();
}
QString CounterSetupSheet::FeedValue_h() const {
    return tbFeedHigh->text();
}
void CounterSetupSheet::setFeedValue_h(const QString& v) {
    tbFeedHigh->setText(v);
}
QString CounterSetupSheet::FeedValue_l() const {
    return tbFeedLow->text();
}
void CounterSetupSheet::setFeedValue_l(const QString& v) {
    tbFeedLow->setText(v);
}

void CounterSetupSheet::editHighSpeed() {
    // A missing store or a refused code drops the tap.
    if (!cropHandle || !authoPrompt(*cropHandle, this))
        return;
    QString value;
    // The high speed may not go below the current low speed; a non-numeric low speed counts as 0.
    const DialogResult r = setup::askNumber(*digitKeyBoard, "Feed Speed High", setup::toInt(FeedValue_l(), 0),
                                            kMaxHighSpeed, FeedValue_h(), &value);
    // The low speed always follows the high speed; one set by hand is replaced.
    setFeedValue_h(r == DialogResult::OK ? value : digitKeyBoard->origData);
    setFeedValue_l(lowSpeedFor(FeedValue_h()));
}

void CounterSetupSheet::editLowSpeed() {
    // In totalize mode the low speed is hidden and cannot be edited. Its range is 1 up to the
    // current high speed.
    if (!cropHandle || iMode == 0 || !authoPrompt(*cropHandle, this))
        return;
    QString value;
    if (setup::askNumber(*digitKeyBoard, "Feed Speed Low", 1, setup::toInt(FeedValue_h(), 0), FeedValue_l(),
                         &value) == DialogResult::OK)
        setFeedValue_l(value);
}

void CounterSetupSheet::saveSetting() {
    if (!cropHandle)
        return;
    // Read before the prompt, so the caption below can show whether the code had to be entered
    // just now. The two captions differ only by a leading space.
    const bool hadCode = cropHandle->isAutho();
    if (!authoPrompt(*cropHandle, this))
        return;
    InputForm form(this);
    form.setInput(hadCode ? "Program Name:" : " Program Name:", "");
    form.setTxtInput1(cropCell(0));
    form.setSize();
    if (form.ShowDialog() != DialogResult::OK)
        return;
    // The name is made file-safe first; a name refusedName rejects ends the save without writing.
    const QString name = setup::fileSafeName(form.txtInput1());
    if (setup::refusedName(name))
        return;
    // The reader stops at the table's size, so a further program would hide every one of them.
    {
        // A throwaway store only counts the stored programs; the block frees it before the new
        // program is built.
        auto stored = std::make_unique<SettingsStore>();
        stored->readStoredPrm("stored program.txt");
        // At kMaxRows stored programs the save is refused with a message.
        if (stored->m_iSize >= SettingsStore::kMaxRows) {
            services::messageBox().show(QStringLiteral("Stored programs are full (%1) ! Delete one first.")
                                            .arg(SettingsStore::kMaxRows),
                                        "Save Setting");
            return;
        }
    }

    // The program is written from row 0 of a store of its own.
    auto programs = std::make_unique<SettingsStore>();
    auto& row = programs->cropParam[0];
    // Stored-program row order: name (or "Crop-01" when empty), sensitivity, high speed, low
    // speed, then the crop's delay cell 3, horizontal gap cell 4 and vertical gap cell 5.
    row = {name.isEmpty() ? QString("Crop-01") : name,
           cropCell(1),
           FeedValue_h(),
           FeedValue_l(),
           cropCell(3),
           cropCell(4),
           cropCell(5)};
    // Size 1, so only row 0 is written.
    programs->m_iSize = 1;
    if (!programs->writeStoredPrm(SettingsStore::filePath("stored program.txt"), 0)) {
        services::messageBox().show("Save setting is failed !", "Save Setting");
        return;
    }
    // Disabled so the same set-up is saved only once per showing; finish enables it again.
    btSaveSetting->setText("Saved");
    btSaveSetting->setEnabled(false);
}

void CounterSetupSheet::finish(DialogResult result) {
    btSaveSetting->setText("Save Setting");
    btSaveSetting->setEnabled(true);
    // Any result other than OK counts as "Back", including a close by Escape.
    iFlag = result == DialogResult::OK ? "OK" : "Back";
    TouchDialog::finish(result);
}
