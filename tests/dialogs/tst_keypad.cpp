/*
 * Checks the NumericKeypad dialog: its defaults, how taps build the entry, and what Enter does
 * against the lower and upper limits. The table-driven enter test presets the entry, sets limits
 * and the first-press flag, taps keys and Enter, then compares the result, the returned text,
 * origData and the boxes captured by MessageBoxScript. An accepted value gives OK; a refused one
 * shows a limit message, restores the preset and gives Retry. Modal tests queue steps with
 * driver::onModal before ShowDialog, and cleanup requires that every step ran.
 */
#include "DialogDriver.h"
#include "TestSupport.h"
#include "dialogs/NumericKeypad.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <limits>

Q_DECLARE_METATYPE(DialogResult)

namespace {
// Taps the keypad's keys: digits, "Del" and "Enter".
void tap(NumericKeypad& pad, const QString& keys) {
    // Keys are space-separated; a group such as 1000 is tapped one digit at a time, while Del and
    // Enter go straight to their buttons.
    for (const QString& k : keys.split(' ', Qt::SkipEmptyParts)) {
        if (k == "Del" || k == "Enter") {
            (k == "Del" ? pad.btDel : pad.btEnter)->click();
            continue;
        }
        for (QChar d : k) {
            QPushButton* b = driver::button(&pad, QString(d));
            QVERIFY2(b, qPrintable(QString("no key ") + d));
            b->click();
        }
    }
}
// Reduces each shown box to its text, adding a caption line only when the caption isn't Warning,
// so expected lists usually hold just the messages.
QStringList texts(const ScriptedMessageBox& box) {
    QStringList out;
    for (const auto& s : box.shown) {
        out << s.text;
        if (s.caption != "Warning")
            out << "caption " + s.caption;
    }
    return out;
}
// Used as an upper limit to test the range check at the int boundary.
constexpr qint32 kMaxInt = std::numeric_limits<qint32>::max();
} // namespace

class KeypadTest : public QObject {
    Q_OBJECT
private slots:
    void init() { driver::resetTimeouts(); }
    void cleanup() { driver::verifyAllStepsRan(); }

    // A fresh keypad allows 0 to 6500, starts in first-press mode and has exactly twelve buttons.
    void fresh_defaultsTitleAndKeys() {
        NumericKeypad pad;
        QCOMPARE(pad.windowTitle(), QString("Digit Key Pad"));
        QVERIFY(pad.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(pad.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(pad.ilowLimit, 0);
        QCOMPARE(pad.iupLimit, 6500);
        QVERIFY(pad.isFirstPress);
        QVERIFY(pad.labelENTRY->text().isEmpty());
        QVERIFY(pad.lblnEntry->alignment() & Qt::AlignRight);
        const auto keys = pad.findChildren<QPushButton*>();
        QCOMPARE(keys.size(), 12); // ten digits, Del, Enter
        for (QPushButton* b : keys)
            QVERIFY(b->minimumWidth() >= 48 && b->minimumHeight() >= 48); // a finger, even at 800x600
    }

    // The first press replaces the preset and later presses append, and a lone 0 is replaced by
    // the next digit rather than giving 05. Enter with nothing typed, or after Del Del, uses the
    // preset; Del does not use up the first press. An empty or non-numeric preset gives Retry with
    // no message. Both limits are inclusive. Nine digits are accepted, a ten-digit entry is
    // refused with the maximum message even at the 32-bit limit, and values beyond 32 or 64 bits
    // are reported against the upper limit; a negative preset against the lower.
    void enter_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("up");
        QTest::addColumn<bool>("firstPress");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<DialogResult>("result");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        QTest::newRow("first digit replaces preset")
            << "25" << 0 << 200 << true << "7" << DialogResult::OK << "7" << none;
        QTest::newRow("Enter at once keeps preset")
            << "25" << 0 << 200 << true << "" << DialogResult::OK << "25" << none;
        QTest::newRow("Del Del falls back to preset")
            << "25" << 0 << 200 << true << "Del Del" << DialogResult::OK << "25" << none;
        QTest::newRow("Del keeps first-press")
            << "25" << 0 << 200 << true << "Del 4" << DialogResult::OK << "4" << none;
        QTest::newRow("empty preset: Retry, silent")
            << "" << 0 << 6500 << true << "" << DialogResult::Retry << "" << none;
        QTest::newRow("upper limit inclusive")
            << "" << 10 << 1000 << true << "1000" << DialogResult::OK << "1000" << none;
        QTest::newRow("lower limit inclusive")
            << "50" << 10 << 1000 << true << "10" << DialogResult::OK << "10" << none;
        QTest::newRow("1001 above") << "50" << 10 << 1000 << true << "1001" << DialogResult::Retry << "50"
                                    << QStringList{"Maximum value is  1000"};
        QTest::newRow("9 below") << "50" << 10 << 1000 << true << "9" << DialogResult::Retry << "50"
                                 << QStringList{"mimmum value is  10"};
        QTest::newRow("0 then 5, no leading zero")
            << "0" << 0 << 6500 << false << "5" << DialogResult::OK << "5" << none;
        QTest::newRow("0 then 0 stays 0")
            << "0" << 0 << 6500 << false << "0" << DialogResult::OK << "0" << none;
        QTest::newRow("used-up flag appends")
            << "12" << 0 << 6500 << false << "3" << DialogResult::OK << "123" << none;
        QTest::newRow("nine digits") << "" << 0 << kMaxInt << true << "999999999" << DialogResult::OK
                                     << "999999999" << none;
        QTest::newRow("ten digits refused as too large")
            << "7" << 0 << kMaxInt << true << "1000000000" << DialogResult::Retry << "7"
            << QStringList{"Maximum value is  2147483647"};
        QTest::newRow("beyond 32 bits refused")
            << "7" << 0 << 6500 << true << "4294967297" << DialogResult::Retry << "7"
            << QStringList{"Maximum value is  6500"};
        QTest::newRow("preset beyond 64 bits")
            << "99999999999999999999" << 0 << 6500 << true << "" << DialogResult::Retry
            << "99999999999999999999" << QStringList{"Maximum value is  6500"};
        QTest::newRow("preset not a number")
            << "12a" << 0 << 6500 << true << "" << DialogResult::Retry << "12a" << none;
        QTest::newRow("negative preset below 0") << "-5" << 0 << 6500 << true << "" << DialogResult::Retry
                                                 << "-5" << QStringList{"mimmum value is  0"};
    }
    void enter() {
        QFETCH(QString, preset);
        QFETCH(int, low);
        QFETCH(int, up);
        QFETCH(bool, firstPress);
        QFETCH(QString, keys);
        QFETCH(DialogResult, result);
        QFETCH(QString, value);
        QFETCH(QStringList, messages);
        MessageBoxScript script;
        NumericKeypad pad;
        pad.ilowLimit = low;
        pad.iupLimit = up;
        pad.setTextBoxNum(preset);
        // Assigned after setTextBoxNum, so the taps see the row's flag whatever setTextBoxNum
        // left.
        pad.isFirstPress = firstPress;
        tap(pad, keys + " Enter");
        QCOMPARE(pad.dialogResult(), result);
        QCOMPARE(pad.textBoxNum(), value);
        // origData keeps the preset whatever was typed; a refusal falls back to it.
        QCOMPARE(pad.origData, preset);
        QCOMPARE(texts(script.box()), messages);
    }

    // The limit message is answered before the entry goes back to the preset.
    void refusal_entryResetAfterMessage() {
        MessageBoxScript script;
        NumericKeypad pad;
        pad.setTextBoxNum("40");
        tap(pad, "9999");
        QCOMPARE(pad.lblnEntry->text(), QString("9999"));
        tap(pad, "Enter");
        // One box only, for the default upper limit 6500, which 9999 exceeds.
        QCOMPARE(script.box().shown.size(), size_t(1));
        QCOMPARE(pad.lblnEntry->text(), QString("40"));
        QCOMPARE(pad.dialogResult(), DialogResult::Retry);
    }

    // A keypad kept for a screen's life: limits, prompt and the used-up first-press flag carry over.
    void reuse_keepsStateBetweenShowings() {
        MessageBoxScript script;
        NumericKeypad pad;
        pad.labelENTRY->setText("Packets");
        pad.iupLimit = 200;
        pad.setTextBoxNum("25");
        driver::onModal<NumericKeypad>([](NumericKeypad* w) { tap(*w, "7 Enter"); });
        QCOMPARE(pad.ShowDialog(), DialogResult::OK);
        QCOMPARE(pad.textBoxNum(), QString("7"));

        pad.setTextBoxNum("12");
        // The first showing used up the first press and setTextBoxNum leaves it used up, so 3 is
        // appended to 12.
        QVERIFY(!pad.isFirstPress);
        driver::onModal<NumericKeypad>([](NumericKeypad* w) { tap(*w, "3 Enter"); });
        QCOMPARE(pad.ShowDialog(), DialogResult::OK);
        QCOMPARE(pad.textBoxNum(), QString("123"));

        driver::onModal<NumericKeypad>([](NumericKeypad* w) { tap(*w, "4 Enter"); });
        // 4 likewise appends, and 1234 exceeds 200, so the entry goes back to 12 with Retry.
        QCOMPARE(pad.ShowDialog(), DialogResult::Retry); // 1234 > 200
        QCOMPARE(pad.labelENTRY->text(), QString("Packets"));
        QCOMPARE(pad.iupLimit, 200);
        QCOMPARE(pad.textBoxNum(), QString("12"));
    }

    void closeControl_givesCancelAndKeepsValue() {
        NumericKeypad pad;
        pad.setTextBoxNum("25");
        driver::onModal<NumericKeypad>([](NumericKeypad* w) {
            tap(*w, "9");
            w->close();
        });
        // Close discards the tapped 9 and gives Cancel; origData still holds the preset.
        QCOMPARE(pad.ShowDialog(), DialogResult::Cancel);
        QCOMPARE(pad.origData, QString("25"));
    }

    // Callers often make the keypad without a parent: it still comes up over the window in use.
    void shown_centredOverActiveWindow() {
        QWidget opener;
        opener.setGeometry(380, 100, 400, 480); // off the centre of the 800 x 600 offscreen screen
        opener.show();
        opener.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&opener));
        NumericKeypad pad;
        QPoint centre;
        driver::onModal<NumericKeypad>([&](NumericKeypad* w) {
            centre = w->frameGeometry().center();
            w->reject();
        });
        pad.ShowDialog();
        const QPoint expected = opener.frameGeometry().center();
        // Up to four pixels of difference between the two centres is allowed.
        QVERIFY2((centre - expected).manhattanLength() <= 4,
                 qPrintable(QString("at %1,%2, opener centre %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(expected.x())
                                .arg(expected.y())));
    }

    // Physical digits, Backspace and Enter act as the keys; anything else is ignored.
    void physicalKeys_actAsKeys() {
        NumericKeypad pad;
        pad.setTextBoxNum("25");
        driver::onModal<NumericKeypad>([](NumericKeypad* w) {
            // Only the digits 4, 1 and 9 are taken, the 4 replacing the preset 25, and Backspace
            // removes the 9, leaving 41; Qt::Key_Enter is the keypad block's Enter and ends with
            // OK.
            QTest::keyClicks(w->lblnEntry, "4x-.19");
            QTest::keyClick(w->lblnEntry, Qt::Key_Backspace);
            QCOMPARE(w->lblnEntry->text(), QString("41"));
            QCOMPARE(w->focusWidget(), w->lblnEntry);
            QTest::keyClick(w->lblnEntry, Qt::Key_Enter);
        });
        QCOMPARE(pad.ShowDialog(), DialogResult::OK);
        QCOMPARE(pad.textBoxNum(), QString("41"));
    }
};

// Generates main, which runs every private slot as a test.
QTEST_MAIN(KeypadTest)
#include "tst_keypad.moc"
