/*
 * Builds a form of one or two fields that are not typed into directly. eventFilter turns a tap on
 * a field into editField, which opens a nested NumericKeypad or Keyboard preset with the field's
 * text, and turns Return or Enter into moveOn. Which keyboard opens depends only on whether the
 * window title equals kAlphaTitle. setInput decides whether the second field is shown and whether
 * it starts unlocked. setSize measures the presets, so it must run after they are written.
 */
#include "dialogs/InputForm.h"

#include "dialogs/NumericKeypad.h"
#include "dialogs/Keyboard.h"
#include "dialogs/TouchStyle.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>
#include <QLineEdit>
#include <QPushButton>

namespace {
// This title both marks the alphanumeric kind and is what isNumeric tests; a numeric form given
// this same title would open the alphanumeric Keyboard.
const QString kAlphaTitle = QStringLiteral("InputForm");
constexpr int kMinFieldWidth = 260;

QLineEdit* makeField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFont(touch::largeFont(touch::kKeyPt));
    field->setMinimumHeight(touch::px(touch::kEntryHeight));
    field->setMinimumWidth(touch::px(kMinFieldWidth));
    return field;
}
} // namespace

InputForm::InputForm(QWidget* parent) : InputForm(kAlphaTitle, parent) {
    label1->hide();
}

InputForm::InputForm(const QString& title, QWidget* parent) : TouchDialog(parent, touch::windowFlags(false)) {
    setWindowTitle(title);

    label1 = new QLabel("Adjust feeding gate or", this);
    label1->setFont(touch::largeFont(touch::kTextPt, true));
    lbLabel1 = new QLabel(this);
    lbLabel1->setFont(touch::largeFont(touch::kTextPt, true));
    lbLabel2 = new QLabel(this);
    lbLabel2->setFont(touch::largeFont(touch::kTextPt, true));
    tbText1 = makeField(this);
    tbText2 = makeField(this);
    // Field 2 starts locked; moveOn unlocks it once field 1 is done.
    tbText2->setEnabled(false);
    // Both fields route their events to this dialog's eventFilter.
    tbText1->installEventFilter(this);
    tbText2->installEventFilter(this);

    btOk = touch::makeButton("OK", this);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, [this] { finish(DialogResult::OK); });
    btCancel = touch::makeButton("Cancel", this);
    connect(btCancel, &QPushButton::clicked, this, [this] { finish(DialogResult::Cancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(16);
    grid->addWidget(label1, 0, 0, 1, 2);
    grid->addWidget(lbLabel1, 1, 0);
    grid->addWidget(tbText1, 1, 1);
    grid->addWidget(lbLabel2, 2, 0);
    grid->addWidget(tbText2, 2, 1);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // Field 1 takes the focus first, so a scan goes there.
    tbText1->setFocus();
}

bool InputForm::isNumeric() const {
    return windowTitle() != kAlphaTitle;
}

void InputForm::setInput(const QString& input1, const QString& input2) {
    lbLabel1->setText(input1);
    // An empty second label means a single value; m_twoValues starts true until this is called.
    m_twoValues = !input2.isEmpty();
    if (m_twoValues) {
        lbLabel2->setText(input2);
        lbLabel2->show();
        tbText2->show();
        // Only the "Feeding Speed" label unlocks field 2 at once; otherwise it waits for moveOn
        // from field 1.
        tbText2->setEnabled(input1 == "Feeding Speed");
    } else {
        lbLabel2->hide();
        tbText2->hide();
        tbText2->setEnabled(false);
        // Shrinks the form after the second row is hidden.
        adjustSize();
    }
}

QString InputForm::txtInput1() const {
    return tbText1->text();
}
void InputForm::setTxtInput1(const QString& text) {
    tbText1->setText(text);
}
QString InputForm::txtInput2() const {
    return tbText2->text();
}
void InputForm::setTxtInput2(const QString& text) {
    tbText2->setText(text);
}

void InputForm::setSize() {
    const QFontMetrics labels(lbLabel1->font());
    int labelWidth = std::max(labels.horizontalAdvance(lbLabel1->text()), lbLabel1->sizeHint().width());
    if (m_twoValues)
        labelWidth = std::max({labelWidth, labels.horizontalAdvance(lbLabel2->text()), lbLabel2->sizeHint().width()});
    const QFontMetrics texts(tbText1->font());
    int textWidth = texts.horizontalAdvance(tbText1->text());
    if (m_twoValues)
        textWidth = std::max(textWidth, texts.horizontalAdvance(tbText2->text()));
    // A long preset scrolls in its box rather than widening the form past the screen.
    textWidth = std::max(touch::px(kMinFieldWidth), textWidth + 40);
    textWidth = std::max(touch::px(kMinFieldWidth),
                         std::min(textWidth, touch::screenArea().width() - labelWidth - 200));
    lbLabel1->setMinimumWidth(labelWidth);
    // Both labels get the same minimum width so both fields start in the same column.
    lbLabel2->setMinimumWidth(labelWidth);
    tbText1->setMinimumWidth(textWidth);
    tbText2->setMinimumWidth(textWidth);
    adjustSize();
}

void InputForm::editField(int field) {
    // Field 1 picks tbText1; any other number picks tbText2.
    QLineEdit* box = field == 1 ? tbText1 : tbText2;
    // A locked field 2 ignores taps until field 1 has been entered.
    if (!box->isEnabled())
        return;
    QString text;
    bool ok = false;
    if (isNumeric()) {
        NumericKeypad pad(this);
        pad.setTextBoxNum(box->text());
        ok = pad.ShowDialog() == DialogResult::OK;
        if (ok)
            text = pad.textBoxNum();
    } else {
        Keyboard keyboard(this);
        // Only the alphanumeric Keyboard shows the tapped field's label as its prompt.
        keyboard.lblEntry->setText((field == 1 ? lbLabel1 : lbLabel2)->text());
        keyboard.setTextBoxNum(box->text());
        ok = keyboard.ShowDialog() == DialogResult::OK;
        if (ok)
            text = keyboard.textBoxNum();
    }
    if (!ok)
        return; // the field and the lock on field 2 stay as they were
    box->setText(text);
    moveOn(field);
}

void InputForm::moveOn(int fromField) {
    // From field 1 of a two-value form the entry goes on to field 2 and unlocks it; otherwise the
    // focus goes to OK.
    if (fromField == 1 && m_twoValues) {
        tbText2->setEnabled(true);
        tbText2->setFocus();
    } else {
        btOk->setFocus();
    }
}

bool InputForm::eventFilter(QObject* watched, QEvent* event) {
    // 0 means the event is not for either field.
    const int field = watched == tbText1 ? 1 : watched == tbText2 ? 2 : 0;
    if (field != 0) {
        if (event->type() == QEvent::MouseButtonRelease) {
            editField(field);
            // The release is consumed, so the tap opens the keyboard instead of placing the cursor
            // in the box.
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter ends a scan: move on instead of pressing the default button.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                moveOn(field);
                return true;
            }
        }
    }
    // All other events and objects go to the base dialog's handling.
    return QDialog::eventFilter(watched, event);
}
