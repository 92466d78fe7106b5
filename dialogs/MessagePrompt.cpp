/*
 * Builds the station's message frame and the static helpers that show it. A private constructor
 * lays out a coloured band of three large wrapping lines above one or two buttons, and the three
 * public constructors fill those lines from one, two or three texts. create picks the constructor
 * by the number of texts. showModal builds the frame and shows it inside ui::invoke;
 * showFromWorker hands a builder to a WorkerPrompt. Every way out goes through finish: Yes/No
 * buttons, Enter, Escape in the question form, closeFrame or a program close. A close from the
 * window system is refused.
 */
#include "dialogs/MessagePrompt.h"

#include "dialogs/TouchStyle.h"
#include "platform/UiCall.h"
#include "platform/widgets/WorkerPrompt.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QColor kBand(0x8A, 0x2B, 0xE2); // blue-violet
const QColor kWarningBand(Qt::red);

// One band line: bold type two points above the text size, black on the band colour. Without
// autoFillBackground a QLabel would not paint its palette's Window colour, and the band would show
// gaps behind the lines.
QLabel* makeLine(QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setFont(touch::largeFont(touch::kTextPt + 2, true));
    line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->setMinimumHeight(touch::px(48));
    // A line wider than the screen wraps rather than pushing the frame and its buttons off it.
    line->setWordWrap(true);
    line->setContentsMargins(16, 0, 16, 0);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, kBand);
    pal.setColor(QPalette::WindowText, Qt::black);
    line->setPalette(pal);
    return line;
}

} // namespace

// The frame has no parent, so it is centred over the screen rather than over whichever window
// opened it. showModal owns it through a unique_ptr, so closing it must not delete it.
MessagePrompt::MessagePrompt(Form form) : TouchDialog(nullptr, touch::windowFlags(false)), m_form(form) {
    setWindowTitle("MessageFrame");
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_band = new QFrame(this);
    m_band->setAutoFillBackground(true);
    QPalette pal = m_band->palette();
    pal.setColor(QPalette::Window, kBand);
    m_band->setPalette(pal);
    auto* lines = new QVBoxLayout(m_band);
    lines->setContentsMargins(0, 12, 0, 12);
    lines->setSpacing(4);
    label1 = makeLine(m_band);
    label2 = makeLine(m_band);
    label3 = makeLine(m_band);
    lines->addWidget(label1);
    lines->addWidget(label2);
    lines->addWidget(label3);

    // The notice and warning forms show only this button, captioned "Exit", and it still finishes
    // with Yes. No is visible in the question form alone.
    btYes = touch::makeButton(form == Form::Question ? "Yes" : "Exit", this);
    btNo = touch::makeButton("No", this);
    // Enter and Escape are handled by the frame itself, so no button needs the focus.
    btYes->setFocusPolicy(Qt::NoFocus);
    btNo->setFocusPolicy(Qt::NoFocus);
    btYes->setDefault(true);
    btNo->setAutoDefault(false);
    btNo->setVisible(form == Form::Question);
    connect(btYes, &QPushButton::clicked, this, [this] { finish(DialogResult::Yes); });
    connect(btNo, &QPushButton::clicked, this, [this] { finish(DialogResult::No); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btYes);
    buttons->addWidget(btNo);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(m_band);
    layout->addLayout(buttons);
    setMinimumWidth(touch::fitWidth(640));
    setFocusPolicy(Qt::StrongFocus);

    // Fclose holds a QPointer rather than this. A call that arrives after the frame was destroyed
    // finds self null on the interface thread and does nothing.
    QPointer<MessagePrompt> self(this);
    Fclose = [self] {
        ui::invoke([self] {
            if (self)
                self->closeFrame();
        });
    };
}

MessagePrompt::MessagePrompt(const QString& strMsg1) : MessagePrompt(Form::Notice) {
    label1->setText(strMsg1.left(kWrapAt));
    label2->setText(strMsg1.size() > kWrapAt ? strMsg1.mid(kWrapAt) : QString());
    lbLocation();
}

MessagePrompt::MessagePrompt(const QString& strMsg1, const QString& strMsg2) : MessagePrompt(Form::Question) {
    label1->setText(strMsg1);
    label2->setText(strMsg2);
    lbLocation();
}

MessagePrompt::MessagePrompt(const QString& strMsg1, const QString& strMsg2, const QString& strMsg3)
    : MessagePrompt(Form::Warning) {
    QPalette pal = label1->palette();
    pal.setColor(QPalette::Window, kWarningBand);
    label1->setPalette(pal);
    label1->setText(strMsg1);
    if (strMsg2.size() > kWrapAt) {
        label2->setText(strMsg2.left(kWrapAt));
        label3->setText(strMsg2.mid(kWrapAt) + ". " + strMsg3);
    } else {
        label2->setText(strMsg2);
        label3->setText(strMsg3);
    }
}

// lines.value returns an empty string for a missing index. An empty list therefore gives a notice
// with no text, and four or more texts give a warning built from the first three.
MessagePrompt* MessagePrompt::create(const QStringList& lines) {
    const QString a = lines.value(0), b = lines.value(1), c = lines.value(2);
    if (lines.size() >= 3)
        return new MessagePrompt(a, b, c);
    if (lines.size() == 2)
        return new MessagePrompt(a, b);
    return new MessagePrompt(a);
}

void MessagePrompt::lbLocation() {
    for (QLabel* line : {label1, label2, label3})
        line->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

// Acts only while the frame is shown. A second call, or a call before show, finishes nothing.
void MessagePrompt::closeFrame() {
    if (isVisible())
        finish(DialogResult::None);
}

void MessagePrompt::reject() {
    // Escape (and any other cancel request) answers No in the question form and is ignored otherwise.
    if (m_form == Form::Question)
        finish(DialogResult::No);
}

// Enter goes through btYes->click(), so it runs the same handler as a tap and gives Yes in every
// form.
void MessagePrompt::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btYes->click();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Both buttons and the frame have no close control handler besides this one.
void MessagePrompt::closeEvent(QCloseEvent* event) {
    // No close control: a close asked for by the window system is refused; the frame is left
    // through its buttons.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    // A close from the program takes the frame down like closeFrame.
    if (isVisible())
        finish(DialogResult::None);
    event->accept();
}

// capToScreen runs before the base showEvent, and all sizing happens before centreOver so the
// frame is centred at its final size. The frame takes focus itself because neither button accepts
// focus, so Enter and Escape reach keyPressEvent.
void MessagePrompt::showEvent(QShowEvent* event) {
    // Centred over the screen, not over the opener.
    touch::capToScreen(this);
    QDialog::showEvent(event);
    adjustSize();
    // Wrapped lines need the height their width gives them.
    if (layout()->hasHeightForWidth())
        resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
    touch::centreOver(this, nullptr);
    setFocus();
}

// A negative result from prompt.run means no answer and becomes None. Any other value is the int
// that exitCode produced, cast back to DialogResult.
DialogResult MessagePrompt::showFromWorker(WorkerPrompt& prompt, const QStringList& lines) {
    const int r = prompt.run([lines]() -> QDialog* {
        MessagePrompt* frame = create(lines);
        frame->lbLocation();
        return frame;
    });
    return r < 0 ? DialogResult::None : DialogResult(r);
}

// result starts as None and is what comes back if the lambda never sets it. The unique_ptr deletes
// the frame as soon as ShowDialog returns.
DialogResult MessagePrompt::showModal(const QStringList& lines) {
    DialogResult result = DialogResult::None;
    ui::invoke([&] {
        std::unique_ptr<MessagePrompt> frame(create(lines));
        result = frame->ShowDialog();
    });
    return result;
}
