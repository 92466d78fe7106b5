/*
 * Tests the code and text entry dialogs: AccessCodeDialog, both forms of authoPrompt, and
 * InputForm in its alphanumeric and numeric kinds. Each dialog that a step opens modally is
 * answered by a handler queued with driver::onModal before that step runs. answerKeyboard clicks
 * the Keyboard's own keys, and answerAuthoDialog fills the code dialog by queueing a keyboard
 * answer of its own. init resets the driver's timeouts, and cleanup checks that every queued
 * handler ran. Some tests call authoPrompt on a Worker thread, and the dialog it raises is still
 * answered through the same driver.
 */
#include "DialogDriver.h"
#include "TestSupport.h"
#include "dialogs/AccessCodePrompt.h"
#include "dialogs/NumericKeypad.h"
#include "dialogs/InputForm.h"
#include "dialogs/Keyboard.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/TouchStyle.h"
#include "dialogs/AccessCodeDialog.h"
#include "platform/Worker.h"
#include "store/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <atomic>

Q_DECLARE_METATYPE(DialogResult)

namespace {
// Schedules the keyboard that the next tap opens: types text on its keys, then ends it with Enter
// ('>' at the end of script) or its close control ('!').
void answerKeyboard(const QString& script, QString* prompt = nullptr, bool* masked = nullptr) {
    // The script's last character is not typed; chopped(1) drops it. So "abc>" types a, b, c and
    // presses Enter, while "ab!" types a, b and closes the keyboard. The prompt and the masking
    // flag are read before any key is pressed.
    driver::onModal<Keyboard>([=](Keyboard* kb) {
        if (prompt)
            *prompt = kb->lblEntry->text();
        if (masked)
            *masked = kb->bAuth;
        for (QChar c : script.chopped(1)) {
            QPushButton* key = driver::button(kb, QString(c));
            // If the key is missing, QVERIFY2 records the failure and returns from this handler
            // only.
            QVERIFY2(key, qPrintable(QString("no key ") + c));
            key->click();
        }
        if (script.endsWith('>'))
            kb->btEnter->click();
        else
            kb->close();
    });
}

// Schedules the authorized-code dialog: enters code and confirms it, or cancels when code is empty.
void answerAuthoDialog(const QString& code) {
    // An empty code cancels the dialog. Otherwise the keyboard answer is queued before the code
    // box is clicked, because that click opens the keyboard; OK is pressed afterward.
    driver::onModal<AccessCodeDialog>([code](AccessCodeDialog* d) {
        if (code.isEmpty()) {
            d->btauthoCancel->click();
            return;
        }
        answerKeyboard(code + ">");
        d->lblnauthoBox->click();
        d->btauthoOK->click();
    });
}

void tapField(InputForm& form, int field) {
    // Sends a real mouse click to field 1, or to field 2 for any other number, so the form reacts
    // as it does to a tap.
    QTest::mouseClick(field == 1 ? form.tbText1 : form.tbText2, Qt::LeftButton);
}
} // namespace

class EntryDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { driver::resetTimeouts(); }
    void cleanup() { driver::verifyAllStepsRan(); }

    // ---- AccessCodeDialog ----------------------------------------------------------------------------

    void accessCodeDialog_windowAndInitialState() {
        AccessCodeDialog d;
        QCOMPARE(d.windowTitle(), QString("Authorize Code"));
        QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(d.label1->text(), QString("Authorized Code:"));
        QCOMPARE(d.btauthoOK->text(), QString("Ok"));
        QCOMPARE(d.btauthoCancel->text(), QString("Cancel"));
        // OK starts disabled and is the default button, so it can only be used once a code has
        // been entered.
        QVERIFY(!d.btauthoOK->isEnabled());
        QVERIFY(d.btauthoOK->isDefault());
    }

    // Keyboard answers in turn (see answerKeyboard); the box and "Ok" after the last one.
    void accessCodeDialog_starDisplay_data() {
        // Each later answer replaces the earlier code. Closing the keyboard or confirming an empty
        // entry clears the stars, the code and OK, even after a valid code.
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<QString>("code");
        QTest::newRow("three characters") << QStringList{"abc>"} << "***" << true << "abc";
        QTest::newRow("three then two") << QStringList{"abc>", "de>"} << "**" << true << "de";
        QTest::newRow("keyboard closed") << QStringList{"ab!"} << "" << false << "";
        QTest::newRow("nothing typed") << QStringList{">"} << "" << false << "";
        QTest::newRow("code then keyboard closed") << QStringList{"abc>", "x!"} << "" << false << "";
        QTest::newRow("code then nothing typed") << QStringList{"abc>", ">"} << "" << false << "";
    }
    void accessCodeDialog_starDisplay() {
        QFETCH(QStringList, answers);
        QFETCH(QString, box);
        QFETCH(bool, okEnabled);
        QFETCH(QString, code);
        AccessCodeDialog d;
        for (const QString& a : answers) {
            QString prompt;
            bool masked = false;
            answerKeyboard(a, &prompt, &masked);
            // Calls the box's click handler directly. Every keyboard it opens must show the prompt
            // "Authorized Code :" and hide the typed input.
            d.lblnauthoBox_Click();
            QCOMPARE(prompt, QString("Authorized Code :"));
            QVERIFY(masked);
        }
        QCOMPARE(d.lblnauthoBox->text(), box);
        QCOMPARE(d.btauthoOK->isEnabled(), okEnabled);
        QCOMPARE(d.authoCode, code);
    }

    void accessCodeDialog_okHandsBackCodeInClear() {
        AccessCodeDialog d;
        answerAuthoDialog("s3cr");
        QCOMPARE(d.ShowDialog(), DialogResult::OK);
        // The box shows stars, but authoCode keeps the typed text as it is.
        QCOMPARE(d.authoCode, QString("s3cr"));
    }

    void accessCodeDialog_escapeCancels() {
        AccessCodeDialog d;
        // The Escape key alone ends the dialog with Cancel.
        driver::onModal<AccessCodeDialog>([](AccessCodeDialog* w) { QTest::keyClick(w, Qt::Key_Escape); });
        QCOMPARE(d.ShowDialog(), DialogResult::Cancel);
    }

    // ---- the authorized-code prompt ---------------------------------------------------------------

    void prompt_data() {
        QTest::addColumn<QString>("entered"); // the code typed in; empty: the dialog is cancelled
        QTest::addColumn<QString>("notice");  // the caller's wrong-code notice
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QStringList>("shown"); // notices shown
        // kWrongAuthoCode produces the notice "Wrong Authorized Code !". Passing other text shows
        // that text instead, and an empty notice shows nothing.
        QTest::newRow("right code") << "op42" << kWrongAuthoCode << true << QStringList{};
        QTest::newRow("wrong code") << "nope" << kWrongAuthoCode << false
                                    << QStringList{"Wrong Authorized Code !"};
        QTest::newRow("wrong code, other text")
            << "nope"
            << "Wrong Authorized Code" << false << QStringList{"Wrong Authorized Code"};
        QTest::newRow("wrong code, silent") << "nope"
                                            << "" << false << QStringList{};
        QTest::newRow("cancelled") << "" << kWrongAuthoCode << false << QStringList{};
    }
    void prompt() {
        QFETCH(QString, entered);
        QFETCH(QString, notice);
        QFETCH(bool, allowed);
        QFETCH(QStringList, shown);
        SettingsStore store; // sets authoCode_input to the default code
        // With authoCode set to "op42" and the operator name cleared, the store starts without
        // access.
        SettingsStore::authoCode = QString("op42");
        SettingsStore::Operator_Name = QString();
        QVERIFY(!store.isAutho());

        QStringList notices;
        answerAuthoDialog(entered);
        // The notice handler is queued only when a notice is expected, because cleanup fails on
        // any handler that did not run.
        if (!shown.isEmpty())
            driver::onModal<MessagePrompt>([&](MessagePrompt* f) {
                notices << f->label1->text() + f->label2->text();
                f->btYes->click();
            });
        QCOMPARE(authoPrompt(store, nullptr, notice), allowed);
        QCOMPARE(notices, shown);
        // The typed code is kept in authoCode_input whether it is right or wrong. For a cancelled
        // dialog, nothing is compared.
        if (!entered.isEmpty())
            QCOMPARE(SettingsStore::authoCode_input.get(), entered);
        QCOMPARE(store.isAutho(), allowed);
    }

    // Once the right code was entered, later prompts pass without asking; a worker can ask too.
    void prompt_passesWithoutAskingOnceAuthorized() {
        SettingsStore store;
        SettingsStore::authoCode = QString("op42");
        // Only the first prompt gets a dialog answer. The call on the Worker finds the code
        // already held, so it returns true without opening a dialog.
        answerAuthoDialog("op42");
        QVERIFY(authoPrompt(store));
        std::atomic<bool> allowed{false};
        Worker w;
        w.start("counting", [&] { allowed = authoPrompt(store); }); // no dialog comes up
        QVERIFY(w.join(5000));
        QVERIFY(allowed);
    }

    void prompt_withFunctionsAskedFromWorker() {
        QString input;
        std::atomic<bool> allowed{false};
        // This overload takes a check and a setter. Called from the Worker, it still shows the
        // code dialog, passes "zz" to the setter, and then passes the check.
        answerAuthoDialog("zz");
        Worker w;
        w.start("remote", [&] {
            allowed = authoPrompt([&] { return input == "zz"; }, [&](const QString& c) { input = c; });
        });
        QVERIFY(w.join(10000));
        QVERIFY(allowed);
    }

    // ---- InputForm ------------------------------------------------------------------------------

    void inputForm_kinds() {
        // Built without a title the form is alphanumeric and hides label1. A title makes it
        // numeric, shows label1, and uses the title as the window title.
        InputForm alpha;
        QCOMPARE(alpha.windowTitle(), QString("InputForm"));
        QVERIFY(!alpha.isNumeric());
        QVERIFY(alpha.label1->isHidden());
        QVERIFY(!(alpha.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(alpha.btOk->text(), QString("OK"));
        QVERIFY(alpha.btOk->isDefault());

        InputForm numeric("Adjust parameters");
        QCOMPARE(numeric.windowTitle(), QString("Adjust parameters"));
        QVERIFY(numeric.isNumeric());
        QVERIFY(!numeric.label1->isHidden());
        QCOMPARE(numeric.label1->text(), QString("Adjust feeding gate or"));
    }

    void inputForm_setInputLocksField2_data() {
        // Only the exact pair "Feeding Speed" and "No per Paqcket" leaves field 2 enabled at once.
        // Any other second label, even "Feeding Speed:" with a colon, keeps it locked. An empty
        // second label hides field 2 and makes the form shorter.
        QTest::addColumn<QString>("input1");
        QTest::addColumn<QString>("input2");
        QTest::addColumn<bool>("twoValues");
        QTest::addColumn<bool>("field2Enabled");
        QTest::newRow("feeding speed: both at once") << "Feeding Speed"
                                                     << "No per Paqcket" << true << true;
        QTest::newRow("other label: field 2 locked") << "SourceID:"
                                                     << "SubstituteID:" << true << false;
        QTest::newRow("near miss is locked") << "Feeding Speed:"
                                             << "No per Paqcket" << true << false;
        QTest::newRow("one value") << "Program Name:"
                                   << "" << false << false;
    }
    void inputForm_setInputLocksField2() {
        QFETCH(QString, input1);
        QFETCH(QString, input2);
        QFETCH(bool, twoValues);
        QFETCH(bool, field2Enabled);
        InputForm form;
        form.setInput(input1, input2);
        QCOMPARE(form.lbLabel1->text(), input1);
        QCOMPARE(form.hasSecondValue(), twoValues);
        QCOMPARE(form.tbText2->isHidden(), !twoValues);
        QCOMPARE(form.lbLabel2->isHidden(), !twoValues);
        QCOMPARE(form.tbText2->isEnabled(), field2Enabled);
        if (!twoValues) {
            InputForm two;
            two.setInput(input1, "x");
            QVERIFY(form.sizeHint().height() < two.sizeHint().height());
        }
    }

    // Tapping a field opens the Keyboard with the label as prompt and the text as preset; confirming
    // it unlocks field 2 and moves the focus on; cancelling leaves text and lock as they were.
    void inputForm_alphanumericTaps() {
        InputForm form;
        form.setInput("SourceID:", "SubstituteID:");
        form.setTxtInput1("S1");
        form.setSize();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        bool opened = false;
        // Field 2 is locked, so tapping it must open no keyboard. This handler, limited to 300 ms,
        // must still not have run when the driver goes idle.
        driver::onModal<Keyboard>(
            [&](Keyboard* kb) {
                opened = true;
                kb->btEnter->click();
            },
            300);
        tapField(form, 2); // locked
        QVERIFY(QTest::qWaitFor([] { return driver::idle(); }, 2000));
        QVERIFY(!opened);
        driver::resetTimeouts();

        QString prompt;
        // "x!" types and then closes, so field 1 keeps "S1" and field 2 stays locked.
        answerKeyboard("x!", &prompt);
        tapField(form, 1);
        QCOMPARE(prompt, QString("SourceID:"));
        QCOMPARE(form.txtInput1(), QString("S1"));
        QVERIFY(!form.tbText2->isEnabled());

        // Enter appends "a" to the preset "S1", giving "S1a". It also enables field 2 and moves
        // the focus there.
        answerKeyboard("a>", &prompt);
        tapField(form, 1);
        QCOMPARE(form.txtInput1(), QString("S1a"));
        QVERIFY(form.tbText2->isEnabled());
        QCOMPARE(form.focusWidget(), form.tbText2);

        // Confirming field 2 with "b" moves the focus to OK, so Return then accepts the form.
        answerKeyboard("b>", &prompt);
        tapField(form, 2);
        QCOMPARE(prompt, QString("SubstituteID:"));
        QCOMPARE(form.txtInput2(), QString("b"));
        QCOMPARE(form.focusWidget(), form.btOk);
        QTest::keyClick(form.btOk, Qt::Key_Return); // Enter presses the button with the focus
        QCOMPARE(form.dialogResult(), DialogResult::OK);
    }

    // A scanner types into field 1 and ends with Enter: field 2 opens; its Enter goes to "OK".
    void inputForm_scannerEnterNavigation() {
        // Return in field 1 and keypad Enter in field 2 both move the focus on and never close the
        // form. Only Return on OK accepts it.
        InputForm form;
        form.setInput("SourceID:", "SubstituteID:");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.tbText1->setFocus();
        QTest::keyClicks(form.tbText1, "SRC-9");
        QTest::keyClick(form.tbText1, Qt::Key_Return);
        QVERIFY(form.isVisible()); // Enter in a field never presses OK
        QVERIFY(form.tbText2->isEnabled());
        QCOMPARE(form.focusWidget(), form.tbText2);
        QTest::keyClicks(form.tbText2, "SUB-1");
        QTest::keyClick(form.tbText2, Qt::Key_Enter);
        QVERIFY(form.isVisible());
        QCOMPARE(form.focusWidget(), form.btOk);
        QTest::keyClick(form.btOk, Qt::Key_Return);
        QCOMPARE(form.dialogResult(), DialogResult::OK);
        QCOMPARE(form.txtInput1(), QString("SRC-9"));
        QCOMPARE(form.txtInput2(), QString("SUB-1"));
    }

    void inputForm_oneValueEnterGoesToOk() {
        InputForm form;
        form.setInput("Program Name:", "");
        form.setTxtInput1("Crop-01");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.tbText1->setFocus();
        // With one value, Return in field 1 moves the focus straight to OK. Tapping the field
        // still appends keyboard input ("2") to "Crop-01".
        QTest::keyClick(form.tbText1, Qt::Key_Return);
        QCOMPARE(form.focusWidget(), form.btOk);
        QVERIFY(!form.tbText2->isEnabled());
        answerKeyboard("2>");
        tapField(form, 1);
        QCOMPARE(form.txtInput1(), QString("Crop-012"));
        QVERIFY(form.tbText2->isHidden());
    }

    // The numeric kind opens a keypad with the default limits and no prompt; a refused value leaves
    // the field as it was.
    void inputForm_numericKeypad() {
        MessageBoxScript script;
        InputForm form("Adjust parameters");
        form.setInput("Feeding Speed", "No per Paqcket");
        form.setTxtInput1("120");
        form.setTxtInput2("50");
        form.setSize();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Records the keypad's prompt, preset and limits as "prompt|preset|low|up", then presses
        // the digits and Enter.
        auto answerPad = [](const QString& digits, QString* seen) {
            driver::onModal<NumericKeypad>([=](NumericKeypad* pad) {
                *seen = QString("%1|%2|%3|%4")
                            .arg(pad->labelENTRY->text(), pad->origData)
                            .arg(pad->ilowLimit)
                            .arg(pad->iupLimit);
                for (QChar d : digits)
                    driver::button(pad, QString(d))->click();
                pad->btEnter->click();
            });
        };
        QString seen;
        answerPad("75", &seen);
        tapField(form, 2); // open from the start after "Feeding Speed"
        // The keypad opened with an empty prompt, preset "50" and limits 0 to 6500.
        QCOMPARE(seen, QString("|50|0|6500"));
        QCOMPARE(form.txtInput2(), QString("75"));

        // 9999 is above 6500, so a single message box appears and field 1 keeps "120".
        answerPad("9999", &seen);
        tapField(form, 1);
        QCOMPARE(form.txtInput1(), QString("120"));
        QCOMPARE(script.box().shown.size(), size_t(1));

        // An accepted "80" replaces the text and moves the focus to field 2.
        answerPad("80", &seen);
        tapField(form, 1);
        QCOMPARE(form.txtInput1(), QString("80"));
        QCOMPARE(form.focusWidget(), form.tbText2);
    }

    // A long preset shows whole where the screen has room; a longer one scrolls in its box and the form
    // stays on the screen.
    void inputForm_setSizeFitsLongPreset() {
        InputForm form;
        form.setInput("SourceID:", "SubstituteID:");
        const QString longText(12, 'W');
        form.setTxtInput2(longText);
        form.setSize();
        // Twelve 'W's must fit whole in both fields and in the form. Two hundred 'W's must not
        // make the form wider than the screen area.
        const int needed = QFontMetrics(form.tbText2->font()).horizontalAdvance(longText);
        QVERIFY(form.tbText1->minimumWidth() >= needed);
        QVERIFY(form.tbText2->minimumWidth() >= needed);
        QVERIFY(form.width() >= needed);

        InputForm wide;
        wide.setInput("SourceID:", "SubstituteID:");
        wide.setTxtInput2(QString(200, 'W'));
        wide.setSize();
        QVERIFY(wide.width() <= touch::screenArea().width());
    }

    void inputForm_cancelButton() {
        InputForm form;
        form.setInput("Program Name:", "");
        // The Cancel button alone ends ShowDialog with Cancel.
        driver::onModal<InputForm>([](InputForm* f) { f->btCancel->click(); });
        QCOMPARE(form.ShowDialog(), DialogResult::Cancel);
    }
};

QTEST_MAIN(EntryDialogsTest)
#include "tst_entrydialogs.moc"
