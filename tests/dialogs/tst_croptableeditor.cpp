/*
 * Tests the crop table editor. It takes a copy of up to fifty crop rows through ReciverData (row
 * count, current index, table), shows the current row in lblValue and cbCrop, and adds, edits or
 * removes rows, setting iFlag once the table changes. Add and Edit open a CropParameterEditor
 * modally, so its answers are queued with driver::onModal before the button click. The last two
 * tests go through editSeedPara. After reading the crop file into the store, they check that OK
 * rewrites the store and the file, and that Cancel leaves both as they were. init sets both code
 * fields to the same value, so access checks pass without a prompt.
 */
#include "SetupScript.h"
#include "StoreTestFiles.h"
#include "app/SettingsMenu.h"
#include "dialogs/CropTableEditor.h"
#include "dialogs/SetupField.h"
#include "dialogs/CropParameterEditor.h"
#include "platform/UiCall.h"

#include <QComboBox>
#include <QtTest>

namespace {

CropTableEditor::Table table(const QStringList& names) {
    // A value-initialised Table leaves unused rows empty. Row i holds delay 100+i at index 3 and
    // an empty seventh value.
    CropTableEditor::Table t{};
    for (int i = 0; i < names.size(); ++i)
        t[i] = {names[i], "5", "40", QString::number(100 + i), "12", "13", ""};
    return t;
}

QStringList names(const QComboBox* box) {
    QStringList n;
    for (int i = 0; i < box->count(); ++i)
        n << box->itemText(i);
    return n;
}

// Fills a new crop in an add-mode editor and confirms it.
void cropParameterEditorScript(const QString& name) {
    // Answers the next add-mode editor. The name comes from the keyboard, then "4", "200", "9",
    // "8", "35" fill fields 1 to 5. The stored row becomes {name, "4", "35", "200", "9", "8", ""},
    // because field 6 is stored at index 2.
    driver::onModal<CropParameterEditor>([name](CropParameterEditor* editor) {
        script::keyboard(name);
        editor->field[0]->click();
        const QStringList values{"4", "200", "9", "8", "35"};
        for (int i = 0; i < values.size(); ++i) {
            script::keypad(values[i]);
            editor->field[i + 1]->click();
        }
        editor->btOK->click();
    });
}

} // namespace

class CropTableEditorTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        driver::resetTimeouts();
        SettingsStore::authoCode = "mopwhirly";
        SettingsStore::authoCode_input = "mopwhirly";
    }
    void cleanup() { driver::verifyAllStepsRanServingHandOvers(); }

    void receive_showsCurrentCropOnACopy() {
        SettingsStore store;
        CropTableEditor dlg(&store);
        // Row 2 ("C") is shown first: label 0 holds the name and label 3 the delay "102".
        // Activating combo item 1 makes row 1 current and refreshes the labels.
        dlg.ReciverData(3, 2, table({"A", "B", "C"}));
        QCOMPARE(names(dlg.cbCrop), (QStringList{"A", "B", "C"}));
        QCOMPARE(dlg.lblValue[0]->text(), QString("C"));
        QCOMPARE(dlg.lblValue[3]->text(), QString("102"));
        emit dlg.cbCrop->activated(1);
        QCOMPARE(dlg.iCurrent(), 1);
        QCOMPARE(dlg.lblValue[0]->text(), QString("B"));
        QCOMPARE(dlg.windowTitle(), QString("CropParafile"));
        QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    }

    void add_appendsCropAndMakesItCurrent() {
        StoreSandbox box;
        SettingsStore store;
        CropTableEditor dlg(&store);
        dlg.ReciverData(2, 0, table({"A", "B"}));
        cropParameterEditorScript("Rye");
        // The new crop is appended at index iSize (2) and becomes current. Its seventh value stays
        // empty because add mode keeps six values.
        dlg.btAdd->click();
        QCOMPARE(dlg.iSize(), 3);
        QCOMPARE(dlg.iCurrent(), 2);
        QVERIFY(dlg.iFlag);
        QCOMPARE(names(dlg.cbCrop), (QStringList{"A", "B", "Rye"}));
        const auto& row = dlg.cropPara[2];
        QCOMPARE(QStringList(row.begin(), row.end()), (QStringList{"Rye", "4", "35", "200", "9", "8", ""}));
    }

    void add_fullTableHasNoRoomForAnother() {
        SettingsStore store;
        QStringList fifty;
        for (int i = 0; i < 50; ++i)
            fifty << QString("C%1").arg(i);
        CropTableEditor dlg(&store);
        // Fifty rows fill the table, so Add is disabled before it can be clicked.
        dlg.ReciverData(50, 0, table(fifty));
        QVERIFY(!dlg.btAdd->isEnabled());
    }

    void edit_keepsNameAndChangesValues() {
        StoreSandbox box;
        SettingsStore store;
        CropTableEditor dlg(&store);
        dlg.ReciverData(2, 1, table({"A", "B"}));
        // Edit opens the current row in edit mode, with the name shown but not editable. The "77"
        // typed into field[5] lands at index 2 and in lblValue[2].
        driver::onModal<CropParameterEditor>([](CropParameterEditor* editor) {
            QCOMPARE(editor->windowTitle(), QString("Edit Crop"));
            QCOMPARE(editor->field[0]->text(), QString("B"));
            script::keypad("77");
            editor->field[5]->click();
            editor->btOK->click();
        });
        dlg.btEdit->click();
        QCOMPARE(dlg.cropPara[1][0], QString("B"));
        QCOMPARE(dlg.cropPara[1][2], QString("77"));
        QCOMPARE(dlg.lblValue[2]->text(), QString("77"));
        QVERIFY(dlg.iFlag);
    }

    void remove_asksAndMovesRowsUp() {
        StoreSandbox box;
        SettingsStore store;
        CropTableEditor dlg(&store);
        dlg.ReciverData(3, 1, table({"A", "B", "C"}));

        // The No answer leaves the size and iFlag unchanged, but the question is still shown with
        // the caption "Caution".
        box.boxes.box().answers = {DialogResult::No};
        dlg.btRemove->click();
        QCOMPARE(dlg.iSize(), 3);
        QVERIFY(!dlg.iFlag);
        QCOMPARE(box.boxes.box().shown.back().text, QString("Are you sure you want to Remove ?"));
        QCOMPARE(box.boxes.box().shown.back().caption, QString("Caution"));

        // Removing row 1 of three moves "C" up to index 1, clears index 2 and makes row 0 current.
        dlg.btRemove->click(); // Yes
        QCOMPARE(dlg.iSize(), 2);
        QCOMPARE(names(dlg.cbCrop), (QStringList{"A", "C"}));
        QCOMPARE(dlg.cropPara[1][0], QString("C"));
        QVERIFY(dlg.cropPara[2][0].isEmpty());
        QCOMPARE(dlg.iCurrent(), 0);
        QCOMPARE(dlg.lblValue[0]->text(), QString("A"));
        QVERIFY(dlg.iFlag);
    }

    void remove_lastCropIsRefused() {
        StoreSandbox box;
        SettingsStore store;
        CropTableEditor dlg(&store);
        dlg.ReciverData(1, 0, table({"A"}));
        // The only remaining row cannot be removed. Exactly one alert is shown instead of the
        // question, and the table and iFlag stay unchanged.
        dlg.btRemove->click();
        QCOMPARE(dlg.iSize(), 1);
        QCOMPARE(box.boxes.box().shown.size(), size_t(1));
        QCOMPARE(box.boxes.box().shown[0].text, QString("Last item can not be removed !"));
        QCOMPARE(box.boxes.box().shown[0].caption, QString("Alert"));
        QVERIFY(!dlg.iFlag);
    }

    void menuEditSeedPara_okAfterChange_rewritesCropFile() {
        StoreSandbox box;
        SettingsStore store;
        // The default file has five crops with Corn first. The delay "180" is set on row 3, which
        // becomes row 2 once Corn is removed.
        QVERIFY(store.readCropFile("SeedPara_TS.txt")); // the five default crops
        store.setiSelected(0);
        store.iDelaytime = 250;
        store.cropParam[3][3] = "180";
        driver::onModal<CropTableEditor>([](CropTableEditor* dlg) {
            dlg->btRemove->click();         // Corn goes; Soybean becomes current
            emit dlg->cbCrop->activated(2); // Wheat
            dlg->btOk->click();
        });
        // After OK the store keeps four crops, the selection moves to index 2, and that row's
        // delay 180 becomes iDelaytime. Row 4 is cleared and the file is rewritten without Corn.
        editSeedPara(store, nullptr);
        QCOMPARE(store.m_iSize, 4);
        QCOMPARE(store.iSelected(), 2);
        QCOMPARE(store.iDelaytime, 180);
        QVERIFY(store.cropParam[4][0].isEmpty());
        const QByteArray file = box.read("SeedPara_TS.txt");
        QVERIFY(!file.contains("Corn"));
        QVERIFY(file.contains("Soybean,5,40,250,12,12\r\nCanola"));
    }

    void menuEditSeedPara_cancelChangesNothing() {
        StoreSandbox box;
        SettingsStore store;
        QVERIFY(store.readCropFile("SeedPara_TS.txt"));
        const QByteArray before = box.read("SeedPara_TS.txt");
        store.setiSelected(1);
        driver::onModal<CropTableEditor>([](CropTableEditor* dlg) {
            // Cancel discards the removal. The store keeps five crops and its selection, and the
            // file's bytes do not change.
            dlg->btRemove->click();
            dlg->btCancel->click();
        });
        editSeedPara(store, nullptr);
        QCOMPARE(store.m_iSize, 5);
        QCOMPARE(store.iSelected(), 1);
        QCOMPARE(store.cropParam[0][0], QString("Corn"));
        QCOMPARE(box.read("SeedPara_TS.txt"), before);
    }
};

QTEST_MAIN(CropTableEditorTest)
#include "tst_croptableeditor.moc"
