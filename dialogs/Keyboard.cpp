/*
 * An on-screen keyboard whose keys append to lblnEntry through typeChar. Delete chops the last
 * character, Caps flips the case of the letter captions, and Enter, on screen or from a real
 * keyboard, calls pressEnter, which ends with OK. With bAuth set, the box shows stars with only
 * the last typed character visible, while the clear text builds up in sTemp. In that mode every
 * edit must go through typeChar and deleteLast so sTemp and the stars keep the same length, and
 * pressEnter writes the clear text back so textBoxNum returns it. bAuth is read at show time and
 * on each key.
 */
#include "dialogs/Keyboard.h"

#include "dialogs/TouchStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The four character rows; the bottom row of "/", space and Enter is built separately.
const char* const kRows[] = {"1234567890-\\", "qwertyuiop;", "asdfghjkl*", "zxcvbnm`"};
} // namespace

Keyboard::Keyboard(QWidget* parent) : TouchDialog(parent, touch::windowFlags(true)) {
    setWindowTitle("Keyboard");

    lblEntry = new QLabel(this);
    lblEntry->setFont(touch::largeFont(touch::kTextPt, true));
    lblnEntry = new QLineEdit(this);
    lblnEntry->setFont(touch::largeFont(touch::kKeyPt));
    lblnEntry->setMinimumHeight(touch::px(touch::kEntryHeight));
    lblnEntry->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(lblEntry);
    top->addWidget(lblnEntry, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->addLayout(top);

    // Four character rows plus the bottom row.
    QHBoxLayout* rows[5];
    for (auto*& row : rows) {
        row = new QHBoxLayout;
        row->setSpacing(6);
        layout->addLayout(row);
    }
    for (int r = 0; r < 4; ++r) {
        // Caps opens the third row.
        if (r == 2) {
            btCaps = touch::makeKey("Caps ", this);
            btCaps->setObjectName("btCaps");
            btCaps->setMinimumWidth(touch::px(touch::kKeySize * 3 / 2));
            connect(btCaps, &QPushButton::clicked, this, &Keyboard::toggleCaps);
            rows[r]->addWidget(btCaps);
        }
        for (const char* p = kRows[r]; *p; ++p) {
            QPushButton* key = addCharKey(QString(QChar(*p)), rows[r]);
            // Only letter keys are collected, so Caps leaves digits and symbols alone.
            if (QChar(*p).isLetter())
                letterKeys << key;
        }
    }
    btDel = touch::makeKey(QString(), this);
    btDel->setObjectName("btDel");
    btDel->setIcon(touch::deleteIcon());
    btDel->setIconSize(QSize(40, 28));
    btDel->setMinimumWidth(touch::px(touch::kKeySize * 2));
    connect(btDel, &QPushButton::clicked, this, &Keyboard::deleteLast);
    // Delete closes the fourth row.
    rows[3]->addWidget(btDel);

    addCharKey("/", rows[4]);
    btSpace = touch::makeKey(QString(), this);
    btSpace->setObjectName("btSpace");
    btSpace->setMinimumWidth(touch::px(touch::kKeySize * 6));
    connect(btSpace, &QPushButton::clicked, this, [this] { typeChar(' '); });
    rows[4]->addWidget(btSpace, 1);
    btEnter = touch::makeKey("Enter", this);
    btEnter->setObjectName("btEnter");
    btEnter->setMinimumWidth(touch::px(touch::kKeySize * 2));
    btEnter->setDefault(true);
    connect(btEnter, &QPushButton::clicked, this, &Keyboard::pressEnter);
    rows[4]->addWidget(btEnter);

    for (auto* row : rows)
        row->addStretch();
    lblnEntry->setFocus();
}

QPushButton* Keyboard::addCharKey(const QString& caption, QHBoxLayout* row) {
    QPushButton* key = touch::makeKey(caption, this);
    // Letters add their current caption, so Caps changes what they type.
    connect(key, &QPushButton::clicked, this, [this, key] { typeChar(key->text().at(0)); });
    row->addWidget(key);
    return key;
}

DialogResult Keyboard::ShowDialog() {
    // A keyboard kept and shown again must not carry the last code's clear text into the next one.
    sTemp.clear();
    return TouchDialog::ShowDialog();
}

QString Keyboard::textBoxNum() const {
    return lblnEntry->text();
}

void Keyboard::setTextBoxNum(const QString& text) {
    lblnEntry->setText(text);
}

void Keyboard::typeChar(QChar c) {
    sTemp += c;
    QString entry = lblnEntry->text() + c;
    // Every character but the last is masked: "**" plus 'c' has size 3 and becomes "**c". A single
    // character stays visible.
    if (bAuth && entry.size() > 1)
        entry = QString(entry.size() - 1, '*') + c;
    lblnEntry->setText(entry);
    lblnEntry->setFocus();
}

void Keyboard::deleteLast() {
    QString entry = lblnEntry->text();
    if (!entry.isEmpty()) {
        entry.chop(1);
        lblnEntry->setText(entry);
        // In masked mode sTemp loses its last character too, keeping it the same length as the
        // stars.
        if (bAuth)
            sTemp.chop(1);
    }
    lblnEntry->setFocus();
}

void Keyboard::pressEnter() {
    // Replaces the stars with the clear text before closing.
    if (bAuth)
        lblnEntry->setText(sTemp);
    finish(DialogResult::OK);
}

void Keyboard::toggleCaps() {
    bCap_flag = !bCap_flag;
    for (QPushButton* key : letterKeys)
        key->setText(bCap_flag ? key->text().toUpper() : key->text().toLower());
    lblnEntry->setFocus();
}

bool Keyboard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblnEntry && event->type() == QEvent::FocusIn)
        touch::keepCursorAtEnd(lblnEntry);
    if (watched != lblnEntry || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // A scanner's or keyboard's Enter acts like the on-screen Enter.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        pressEnter();
        return true;
    }
    if (!bAuth)
        return false; // plain typing edits the entry as usual
    // Masked: every change goes through the key paths, so the clear text stays in step with the stars.
    if (key->key() == Qt::Key_Backspace) {
        deleteLast();
        return true;
    }
    // Escape and Tab keep their usual dialog and focus handling.
    if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    const QString text = key->text();
    const bool ctrl = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // Control and Meta combinations are swallowed; other printable characters are typed one by
    // one.
    if (!ctrl)
        for (QChar c : text)
            if (c.isPrint())
                typeChar(c);
    return true; // cursor moves, deletes and pastes would put the stars out of step
}

void Keyboard::showEvent(QShowEvent* event) {
    // Masked mode is set after construction; no paste, drag or context menu into a masked entry.
    lblnEntry->setContextMenuPolicy(bAuth ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    lblnEntry->setAcceptDrops(!bAuth);
    TouchDialog::showEvent(event);
    // Focus goes to the box after the base show, so typing and scans land there.
    lblnEntry->setFocus();
}
