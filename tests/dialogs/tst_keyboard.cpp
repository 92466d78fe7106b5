/*
 * Drives the on-screen Keyboard dialog by clicking its buttons, found by caption or by object
 * name, and by typing into its entry as a physical keyboard or scanner would. Table-driven tests
 * tap a key sequence and compare the entry after each tap and the text returned after Enter, with
 * and without masking through bAuth. Tests that need the dialog running modally queue their steps
 * with driver::onModal and then call ShowDialog. init resets the driver's timeouts before each
 * test, and cleanup requires that every queued step ran.
 */
#include "DialogDriver.h"
#include "dialogs/Keyboard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Registers DialogResult as a Qt metatype.
Q_DECLARE_METATYPE(DialogResult)

namespace {
// Taps a key of the keyboard: a caption, or "Del", "Space", "Caps", "Enter".
void tap(Keyboard& kb, const QString& key) {
    // The four uncaptioned or named keys map to object names, e.g. Del to btDel; any other key,
    // such as q, goes to driver::button unchanged as its caption.
    static const QMap<QString, QString> named{
        {"Del", "btDel"}, {"Space", "btSpace"}, {"Caps", "btCaps"}, {"Enter", "btEnter"}};
    QPushButton* b = driver::button(&kb, named.value(key, key));
    // QVERIFY2 in a helper returns only from tap, so a missing key fails the test while the
    // caller's later taps still run.
    QVERIFY2(b, qPrintable("no key " + key));
    b->click();
}
} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void init() { driver::resetTimeouts(); }
    void cleanup() { driver::verifyAllStepsRan(); }

    // Every button is at least 48 pixels each way and takes no focus; letters start lower-case, so
    // Q is absent, and the captions include digits and symbols but not . , or _.
    void keySet_rowsCaptionsAndTouchSizes() {
        Keyboard kb;
        QCOMPARE(kb.windowTitle(), QString("Keyboard"));
        QVERIFY(kb.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(kb.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(kb.letterKeys.size(), 26);
        QStringList captions;
        for (QPushButton* b : kb.findChildren<QPushButton*>()) {
            captions << b->text();
            // Keys scale with the screen; on the smallest panel (800x600) still wider than a finger.
            QVERIFY(b->minimumWidth() >= 48 && b->minimumHeight() >= 48);
            QCOMPARE(b->focusPolicy(), Qt::NoFocus); // the focus stays in the entry
        }
        // The Caps caption has a trailing space and must match exactly.
        for (const QString& c :
             QStringList{"1", "0", "-", "\\", ";", "*", "`", "/", "Caps ", "Enter", "q", "m"})
            QVERIFY2(captions.contains(c), qPrintable(c));
        for (const QString& c : QStringList{".", ",", "_", "Q"})
            QVERIFY2(!captions.contains(c), qPrintable(c));
        // Del is icon-only and Space has no text, which is why tap finds them by object name.
        QVERIFY(kb.btDel->text().isEmpty() && !kb.btDel->icon().isNull());
        QVERIFY(kb.btSpace->text().isEmpty());
        QVERIFY(kb.btSpace->minimumWidth() > 2 * kb.btEnter->minimumWidth()); // the wide space bar
        // A new keyboard starts unmasked and lower-case, with sTemp and the entry empty.
        QVERIFY(!kb.bAuth && !kb.bCap_flag && kb.sTemp.isEmpty() && kb.textBoxNum().isEmpty());
    }

    // Each row: the keys tapped and what the entry shows after each; then Enter's result.
    void taps_data() {
        // Masked, the entry shows asterisks for all but the last character, so a, b, b shows **b
        // while Enter returns abb, and Del drops the last character from both. Plain mode appends
        // to the preset. Caps switches case only for later letters and leaves digits alone, so
        // Caps q Caps q 7 gives Qq7.
        QTest::addColumn<bool>("masked");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("returned");
        QTest::newRow("masked a b b")
            << true << "" << QStringList{"a", "b", "b"} << QStringList{"a", "*b", "**b"} << "abb";
        QTest::newRow("masked a b Del")
            << true << "" << QStringList{"a", "b", "Del"} << QStringList{"a", "*b", "*"} << "a";
        QTest::newRow("masked digits and space")
            << true << "" << QStringList{"1", "Space", "/"} << QStringList{"1", "* ", "**/"} << "1 /";
        QTest::newRow("masked Del on empty")
            << true << "" << QStringList{"Del", "x"} << QStringList{"", "x"} << "x";
        QTest::newRow("plain keeps preset") << false << "ab" << QStringList{"c", "Space", "Del", "Del"}
                                            << QStringList{"abc", "abc ", "abc", "ab"} << "ab";
        QTest::newRow("Caps q, Caps q, digit")
            << false << "" << QStringList{"Caps", "q", "Caps", "q", "Caps", "7"}
            << QStringList{"", "Q", "Q", "Qq", "Qq", "Qq7"} << "Qq7";
    }
    void taps() {
        QFETCH(bool, masked);
        QFETCH(QString, preset);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, shown);
        QFETCH(QString, returned);
        Keyboard kb;
        kb.bAuth = masked;
        kb.setTextBoxNum(preset);
        for (int i = 0; i < keys.size(); ++i) {
            // After Caps the letter keys show their current case; tap by what the key shows now.
            const QString key = kb.bCap_flag && keys[i].size() == 1 ? keys[i].toUpper() : keys[i];
            tap(kb, key);
            QCOMPARE(kb.lblnEntry->text(), shown[i]);
        }
        tap(kb, "Enter");
        // Enter ends with OK even though the dialog was never shown.
        QCOMPARE(kb.dialogResult(), DialogResult::OK);
        QCOMPARE(kb.textBoxNum(), returned);
    }

    // Caps swaps only the 26 letter keys' captions; the Caps key and the digit and symbol keys
    // keep theirs, checked by finding 1 and ; afterwards.
    void caps_changesOnlyLetterCaptions() {
        Keyboard kb;
        tap(kb, "Caps");
        QVERIFY(kb.bCap_flag);
        for (QPushButton* b : kb.letterKeys)
            QVERIFY(b->text().at(0).isUpper());
        QCOMPARE(kb.btCaps->text(), QString("Caps "));
        QVERIFY(driver::button(&kb, "1") && driver::button(&kb, ";"));
        tap(kb, "Caps");
        for (QPushButton* b : kb.letterKeys)
            QVERIFY(b->text().at(0).isLower());
    }

    // A physical keyboard or scanner typing into a masked entry is masked and reaches the code too.
    void physicalTyping_data() {
        QTest::addColumn<bool>("masked");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("returned");
        QTest::newRow("masked") << true << "****d"
                                << "a1bcd";
        QTest::newRow("plain") << false << "a1bcd"
                               << "a1bcd";
    }
    void physicalTyping() {
        QFETCH(bool, masked);
        QFETCH(QString, shown);
        QFETCH(QString, returned);
        Keyboard kb;
        kb.bAuth = masked;
        // Taps and physical keys edit one text: a tapped, 1bx typed, Backspace drops x, c tapped,
        // d typed, giving a1bcd; masked, only the last character d stays visible.
        driver::onModal<Keyboard>([&](Keyboard* w) {
            tap(*w, "a");
            QTest::keyClicks(w->lblnEntry, "1bx");
            QTest::keyClick(w->lblnEntry, Qt::Key_Backspace);
            tap(*w, "c");
            QTest::keyClicks(w->lblnEntry, "d");
            QCOMPARE(w->lblnEntry->text(), shown);
            // Focus must stay in the entry after taps, since the keys take none.
            QCOMPARE(w->focusWidget(), w->lblnEntry);
            QTest::keyClick(w->lblnEntry, Qt::Key_Return); // the scanner's Enter
        });
        QCOMPARE(kb.ShowDialog(), DialogResult::OK);
        QCOMPARE(kb.textBoxNum(), returned);
    }

    // The entry comes up with its preset unselected: a scanner's characters are added to it.
    void preset_physicalTypingAppends() {
        Keyboard kb;
        kb.setTextBoxNum("ab");
        driver::onModal<Keyboard>([](Keyboard* w) {
            QTest::keyClicks(w->lblnEntry, "c");
            tap(*w, "d");
            QTest::keyClick(w->lblnEntry, Qt::Key_Return);
        });
        QCOMPARE(kb.ShowDialog(), DialogResult::OK);
        // Both the typed c and the tapped d are appended after ab.
        QCOMPARE(kb.textBoxNum(), QString("abcd"));
    }

    void reused_maskedKeyboardStartsEachCodeAfresh() {
        Keyboard kb;
        kb.bAuth = true;
        for (const QString& code : {QString("ab"), QString("c")}) {
            // Cleared before each showing; the second code must come back as c, not as the first
            // code with c added.
            kb.setTextBoxNum(QString());
            driver::onModal<Keyboard>([code](Keyboard* w) {
                for (QChar c : code)
                    tap(*w, QString(c));
                tap(*w, "Enter");
            });
            QCOMPARE(kb.ShowDialog(), DialogResult::OK);
            QCOMPARE(kb.textBoxNum(), code);
        }
    }

    void closeControl_givesCancel() {
        Keyboard kb;
        kb.setTextBoxNum("keep");
        driver::onModal<Keyboard>([](Keyboard* w) {
            tap(*w, "x");
            // Closing through the window after a tap gives Cancel.
            w->close();
        });
        QCOMPARE(kb.ShowDialog(), DialogResult::Cancel);
    }

    void enterKey_endsShownKeyboardWithOk() {
        Keyboard kb;
        // A caller's own prompt text affects neither the entry nor the result.
        kb.lblEntry->setText("Operator:");
        driver::onModal<Keyboard>([](Keyboard* w) {
            tap(*w, "j");
            tap(*w, "Enter");
        });
        QCOMPARE(kb.ShowDialog(), DialogResult::OK);
        QCOMPARE(kb.textBoxNum(), QString("j"));
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
