/*
 * Tests the crop parameter editor in its three modes: 0 adds a crop, 1 edits one and 2 edits a
 * stored program. Each test queues an answer first, with script::keypad, script::keyboard,
 * script::code or script::keypadClosed, and then clicks the field, because the click opens the
 * dialog that uses the queued answer. The test then checks field texts, enabled states and the
 * strCrop row that OK produces. init enters the access code before each test, and cleanup fails
 * the test if a queued step was never used. The screen order and the strCrop order differ:
 * field[5] is stored at index 2.
 */
#include "SetupScript.h"
#include "StoreTestFiles.h"
#include "dialogs/SetupField.h"
#include "dialogs/CropParameterEditor.h"
#include "platform/UiCall.h"

#include <QtTest>

namespace {

// Fills fields 2 to 6 of an add-mode editor in screen order.
void fillNumbers(CropParameterEditor& editor, const QStringList& values) {
    // Value i goes to field[i + 1], so field[0] (the name, answered by the keyboard) is skipped.
    // The keypad answer must be queued before the click, since the click opens the keypad that
    // takes it.
    for (int i = 0; i < values.size(); ++i) {
        script::keypad(values[i]);
        editor.field[i + 1]->click();
    }
}

QStringList texts(const CropParameterEditor& editor) {
    QStringList t;
    for (SetupField* f : editor.field)
        t << f->text();
    return t;
}

} // namespace

class AddCropTest : public QObject {
    Q_OBJECT
private slots:
    void init() { script::initWithCodeEntered(); }
    void cleanup() { driver::verifyAllStepsRanServingHandOvers(); }

    void modes_shapeTheEditor() {
        // Mode 0 keeps 6 values and mode 2 keeps 7; only mode 2 shows field[6]. In add mode only
        // the name field starts enabled, while edit mode enables fields 1 to 5 at once. The
        // caption and hint of field 6 depend on the mode.
        SettingsStore store;
        CropParameterEditor add(&store, 0), edit(&store, 1), program(&store, 2);
        QCOMPARE(add.windowTitle(), QString("Add Crop "));
        QCOMPARE(add.strCrop.size(), 6);
        QCOMPARE(program.strCrop.size(), 7);
        QVERIFY(add.field[6]->isHidden() && edit.field[6]->isHidden());
        QVERIFY(!program.field[6]->isHidden());
        QCOMPARE(add.lblCaption[5]->text(), QString("6. Feed Speed high"));
        QCOMPARE(edit.lblCaption[5]->text(), QString("6.Feed Speed"));
        QCOMPARE(add.lblHint[5]->text(), QString("(1-200)"));
        QVERIFY(add.field[0]->isEnabled());
        for (int i = 1; i < 6; ++i) {
            QVERIFY(!add.field[i]->isEnabled());
            QVERIFY(edit.field[i]->isEnabled());
        }
        QVERIFY(!add.btOK->isEnabled());
        QVERIFY(add.btOK->isDefault());
    }

    void addMode_fieldsOpenInTurn_andOkGivesCropRow() {
        StoreSandbox box;
        SettingsStore store;
        CropParameterEditor editor(&store, 0);
        // An empty keyboard answer for the name leaves the text "e1000" in field[0]. Confirming a
        // field enables only the next one.
        script::keyboard("");
        editor.field[0]->click();
        QCOMPARE(editor.field[0]->text(), QString("e1000")); // empty name
        QVERIFY(editor.field[1]->isEnabled());
        QVERIFY(!editor.field[2]->isEnabled());

        // Four values reach field[4] and so enable field[5], but OK stays off. The second call
        // enters the same four again and adds the fifth.
        fillNumbers(editor, {"6", "120", "15", "14"});
        QVERIFY(editor.field[5]->isEnabled());
        QVERIFY(!editor.btOK->isEnabled());
        fillNumbers(editor, {"6", "120", "15", "14", "45"});
        QVERIFY(editor.btOK->isEnabled());

        editor.btOK->click();
        QCOMPARE(editor.dialogResult(), DialogResult::OK);
        // The value typed into field[5] ("45") is stored at index 2, ahead of the values from
        // fields 2 to 4.
        QCOMPARE(editor.strCrop, (QStringList{"e1000", "6", "45", "120", "15", "14"}));
    }

    void addMode_cancelledKeypad_clearsFieldAndDisablesOk() {
        StoreSandbox box;
        SettingsStore store;
        CropParameterEditor editor(&store, 0);
        script::keyboard("Rye");
        editor.field[0]->click();
        fillNumbers(editor, {"6", "120", "15", "14", "45"});
        QVERIFY(editor.btOK->isEnabled());

        // Closing the keypad without a value empties field[1] and disables OK. Fields that were
        // already enabled stay enabled.
        script::keypadClosed();
        editor.field[1]->click();
        QCOMPARE(texts(editor), (QStringList{"Rye", "", "120", "15", "14", "45", ""}));
        QVERIFY(!editor.btOK->isEnabled());
        QVERIFY(editor.field[5]->isEnabled()); // later fields keep their state

        // A refused value (above the limit) is handled the same way.
        script::keypad("11");
        // "11" is above the sensitivity range 1-10 (see keypadLimits). A message box shows, and in
        // add mode the field is left empty, just as after a closed keypad.
        editor.field[1]->click();
        QCOMPARE(box.boxes.box().shown.back().text, QString("Maximum value is  10"));
        QVERIFY(editor.field[1]->text().isEmpty());

        // The crop needs all its values before it can be kept, and field 6 confirmed again.
        script::keypad("45");
        // Confirming field[5] again does not enable OK while field[1] is still empty. OK comes
        // back only once field[1] receives "7".
        editor.field[5]->click();
        QVERIFY(!editor.btOK->isEnabled());
        script::keypad("7");
        editor.field[1]->click();
        QVERIFY(editor.btOK->isEnabled());
    }

    void editMode_refusedValueKeepsText() {
        StoreSandbox box;
        SettingsStore store;
        CropParameterEditor editor(&store, 1);
        // setPara(1) fills the fields from strCrop, shows index 2 ("50") in field[5], locks the
        // name and enables OK at once.
        editor.strCrop = QStringList{"Corn", "6", "50", "250", "15", "15"};
        editor.setPara(1);
        QVERIFY(editor.btOK->isEnabled());
        QVERIFY(!editor.field[0]->isEnabled());
        QCOMPARE(texts(editor).mid(0, 6), (QStringList{"Corn", "6", "250", "15", "15", "50"}));

        // "30" is below the delay minimum of 50. In edit mode the refused value, and the closed
        // keypad after it, both keep the earlier text instead of clearing it.
        script::keypad("30"); // below 50
        editor.field[2]->click();
        QCOMPARE(editor.field[2]->text(), QString("250"));
        script::keypadClosed();
        editor.field[3]->click();
        QCOMPARE(editor.field[3]->text(), QString("15"));
        QVERIFY(editor.btOK->isEnabled());
    }

    void keypadLimits_data() {
        // Each row gives a 1-based field number, the keypad's expected lower and upper limits, and
        // its prompt. In the last row the upper limit 90 equals the value at index 2 of the
        // program row.
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("up");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("sensitivity") << 2 << 1 << 10 << "2. Sensitivity";
        QTest::newRow("delay") << 3 << 50 << 250 << "3. Valve close delay time";
        QTest::newRow("hori") << 4 << 1 << 20 << "4. Feed HoriGate";
        QTest::newRow("vert") << 5 << 1 << 20 << "5. Feed VerGate";
        QTest::newRow("high speed up to 250") << 6 << 1 << 250 << "6.Feed Speed";
        QTest::newRow("low speed up to high") << 7 << 1 << 90 << "7. Feed Speed low";
    }
    void keypadLimits() {
        QFETCH(int, field);
        QFETCH(int, low);
        QFETCH(int, up);
        QFETCH(QString, prompt);
        StoreSandbox box;
        SettingsStore store;
        // Program mode enables all seven fields. The empty keypad answer only records how the
        // keypad was opened, and its preset must equal the field's current text.
        CropParameterEditor editor(&store, 2);
        editor.strCrop = QStringList{"Prog", "3", "90", "30", "150", "7", "8"};
        editor.setPara(2);
        auto seen = std::make_shared<script::KeypadSeen>();
        script::keypad("", seen);
        editor.field[field - 1]->click();
        QCOMPARE(seen->low, low);
        QCOMPARE(seen->up, up);
        QCOMPARE(seen->prompt, prompt);
        QCOMPARE(seen->preset, editor.field[field - 1]->text());
    }

    void programMode_okWritesSevenFieldRow() {
        StoreSandbox box;
        SettingsStore store;
        // In program mode field[6] writes index 3 and field 3 writes index 4. So "25" replaces
        // "30" and "200" replaces "150", and the other values keep their places.
        CropParameterEditor editor(&store, 2);
        editor.strCrop = QStringList{"Prog", "3", "90", "30", "150", "7", "8"};
        editor.setPara(2);
        script::keypad("25");
        editor.field[6]->click();
        script::keypad("200");
        editor.btCaption3->click(); // the caption of field 3 opens it too
        editor.btOK->click();
        QCOMPARE(editor.strCrop, (QStringList{"Prog", "3", "90", "25", "200", "7", "8"}));
    }

    void code_wrongDropsSilently_rightPresetsZeroInAddMode() {
        StoreSandbox box;
        SettingsStore store;
        // The code "guess" does not match authoCode. The name stays empty, field[1] stays locked,
        // and no message is shown.
        SettingsStore::authoCode = "secret";
        SettingsStore::authoCode_input = "";
        SettingsStore::Operator_Name = "someone";
        CropParameterEditor editor(&store, 0);

        script::code("guess");
        editor.field[0]->click();
        QCOMPARE(editor.field[0]->text(), QString());
        QVERIFY(!editor.field[1]->isEnabled());

        script::code("secret");
        script::keyboard("Oat,s");
        editor.field[0]->click();
        // The right code lets the keyboard answer through, and the comma in "Oat,s" is removed.
        QCOMPARE(editor.field[0]->text(), QString("Oats")); // a comma would split the crop file's row

        // The code is now held: no prompt, and the preset is the field's text.
        SettingsStore::authoCode_input = "";
        // Clearing authoCode_input makes the next click ask for the code again. When it is entered
        // there, the keypad in add mode opens with the preset "0".
        auto seen = std::make_shared<script::KeypadSeen>();
        script::code("secret");
        script::keypad("", seen); // Enter on "0" is refused by the lower limit
        editor.field[1]->click();
        QCOMPARE(seen->preset, QString("0"));

        // With the code now held, no code step is queued. The keypad opens with the field's text
        // as its preset, which is still empty after the refused "0".
        seen = std::make_shared<script::KeypadSeen>();
        script::keypad("4", seen);
        editor.field[1]->click();
        QCOMPARE(seen->preset, QString());
        QCOMPARE(editor.field[1]->text(), QString("4"));
    }
};

QTEST_MAIN(AddCropTest)
#include "tst_cropparametereditor.moc"
