/*
 * Implements the numeric keypad: a read-only entry fed by ten digit keys plus Delete and Enter
 * buttons. An event filter routes physical digits, Backspace and Enter into the same three methods
 * as the taps. pressDigit replaces the preset on the first press and replaces a lone "0". Enter
 * runs checkValue, which reads the entry through textBoxNum, matches it as an integer and checks
 * it against ilowLimit and iupLimit. On refusal checkValue restores origData, and pressEnter
 * finishes with OK or Retry. The limits, origData and isFirstPress persist across showings of one
 * keypad.
 */
#include "dialogs/NumericKeypad.h"

#include "dialogs/TouchStyle.h"
#include "platform/widgets/Services.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// More digits than this cannot be a 32-bit value worth entering.
constexpr int kMaxDigits = 9;
} // namespace

// The keys form a grid from the rows "6789", "2345" and "10". Delete spans row 2, columns 2–3,
// after 1 and 0, and Enter spans the whole of row 3. Each key's lambda captures its digit by
// value.
NumericKeypad::NumericKeypad(QWidget* parent) : TouchDialog(parent, touch::windowFlags(true)) {
    setWindowTitle("Digit Key Pad");

    labelENTRY = new QLabel(this);
    labelENTRY->setFont(touch::largeFont(touch::kTextPt, true));
    labelENTRY->setWordWrap(true);
    lblnEntry = new QLineEdit(this);
    lblnEntry->setFont(touch::largeFont(touch::kKeyPt + 4, true));
    lblnEntry->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblnEntry->setMinimumHeight(touch::px(touch::kEntryHeight));
    lblnEntry->setReadOnly(true); // keys only; physical keys are routed to them below
    lblnEntry->setContextMenuPolicy(Qt::NoContextMenu);
    // The entry is read-only, so physical keys only take effect through this filter.
    lblnEntry->installEventFilter(this);

    auto* keys = new QGridLayout;
    keys->setSpacing(8);
    const char* const rows[] = {"6789", "2345", "10"};
    for (int r = 0; r < 3; ++r) {
        int c = 0;
        for (const char* p = rows[r]; *p; ++p, ++c) {
            const QChar digit(*p);
            QPushButton* key = touch::makeKey(QString(digit), this);
            key->setMinimumSize(touch::px(touch::kKeySize + 12), touch::px(touch::kKeySize + 12));
            connect(key, &QPushButton::clicked, this, [this, digit] { pressDigit(digit); });
            keys->addWidget(key, r, c);
        }
    }
    btDel = touch::makeKey(QString(), this);
    btDel->setObjectName("btDel");
    btDel->setIcon(touch::deleteIcon());
    btDel->setIconSize(QSize(40, 28));
    btDel->setMinimumHeight(touch::px(touch::kKeySize + 12));
    connect(btDel, &QPushButton::clicked, this, &NumericKeypad::deleteLast);
    keys->addWidget(btDel, 2, 2, 1, 2);
    btEnter = touch::makeKey("Enter", this);
    btEnter->setObjectName("btEnter");
    btEnter->setMinimumHeight(touch::px(touch::kKeySize + 12));
    btEnter->setDefault(true);
    connect(btEnter, &QPushButton::clicked, this, &NumericKeypad::pressEnter);
    keys->addWidget(btEnter, 3, 0, 1, 4);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->addWidget(labelENTRY);
    layout->addWidget(lblnEntry);
    layout->addLayout(keys);
    lblnEntry->setFocus();
}

// Reading has a side effect. After Delete has emptied the entry, reading returns origData and puts
// it back, so Enter on an empty entry validates the preset.
QString NumericKeypad::textBoxNum() {
    if (lblnEntry->text().isEmpty())
        lblnEntry->setText(origData);
    return lblnEntry->text();
}

void NumericKeypad::setTextBoxNum(const QString& text) {
    origData = text;
    lblnEntry->setText(text);
}

// isFirstPress is only ever cleared here, so a reused keypad stops replacing the preset unless the
// caller sets it back. A lone "0" is replaced, so pressing "0" then "7" gives "7", not "07". Focus
// returns to the entry so physical keys keep reaching the filter.
void NumericKeypad::pressDigit(QChar digit) {
    if (isFirstPress) {
        lblnEntry->clear();
        isFirstPress = false;
    }
    if (lblnEntry->text() == "0")
        lblnEntry->clear();
    lblnEntry->setText(lblnEntry->text() + digit);
    lblnEntry->setFocus();
}

// Does nothing on an empty entry.
void NumericKeypad::deleteLast() {
    QString entry = lblnEntry->text();
    if (!entry.isEmpty()) {
        entry.chop(1);
        lblnEntry->setText(entry);
    }
    lblnEntry->setFocus();
}

// The value is empty here only when origData is empty too. The regex captures the digits without
// the sign, so the length test ignores the sign. For example, "1234567890" has 10 digits, which
// exceeds 9, so it gets the maximum warning. "70000" with iupLimit 6500 is refused, and the entry
// goes back to origData.
bool NumericKeypad::checkValue() {
    const QString value = textBoxNum();
    if (value.isEmpty())
        return false;
    static const QRegularExpression number("^-?([0-9]+)$");
    const QRegularExpressionMatch m = number.match(value);
    if (!m.hasMatch())
        return false; // a preset that is not a number is handed back unused
    bool ok = false;
    const qint64 v = value.toLongLong(&ok);
    // Ten or more digits (or a value beyond 32 bits) is refused as too large rather than wrapped.
    const bool tooLong = m.captured(1).size() > kMaxDigits || !ok;
    if (tooLong || v > iupLimit) {
        services::messageBox().show("Maximum value is  " + QString::number(iupLimit), "Warning");
        lblnEntry->setText(origData);
        return false;
    }
    if (v < ilowLimit) {
        services::messageBox().show("mimmum value is  " + QString::number(ilowLimit), "Warning");
        lblnEntry->setText(origData);
        return false;
    }
    return true;
}

// Enter always closes the keypad. Retry, not Cancel, signals a refused value, so a caller can show
// the keypad again.
void NumericKeypad::pressEnter() {
    finish(checkValue() ? DialogResult::OK : DialogResult::Retry);
}

// Handled keys return true so the line edit never sees them. Any other key returns false and
// reaches the read-only entry, which does not change. Events for other objects go to QDialog's
// filter.
bool NumericKeypad::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblnEntry && event->type() == QEvent::FocusIn)
        touch::keepCursorAtEnd(lblnEntry);
    if (watched == lblnEntry && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            pressEnter();
        else if (key->key() == Qt::Key_Backspace)
            deleteLast();
        else if (text.size() == 1 && text[0] >= '0' && text[0] <= '9')
            pressDigit(text[0]);
        else
            return false;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The entry takes focus after the base showEvent, so typing reaches the filter from the first key.
void NumericKeypad::showEvent(QShowEvent* event) {
    TouchDialog::showEvent(event);
    lblnEntry->setFocus();
}
