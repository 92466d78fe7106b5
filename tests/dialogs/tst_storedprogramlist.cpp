/*
 * Exercises the stored program list in select mode, built with false, and edit mode, built with
 * true. It covers the buttons each mode shows, deleting and renumbering rows, editing a row
 * through the crop parameter editor, and confirming a selection. It also covers the editStoredPara
 * menu entry, which reads and rewrites "stored program.txt". setPara fills the list from a
 * settings store, and deletions and edits write straight into that store. driver::onModal
 * registers a callback that runs once a modal dialog of the named type opens, so it is set up
 * before the click or call that opens it.
 */
#include "SetupScript.h"
#include "StoreTestFiles.h"
#include "app/SettingsMenu.h"
#include "dialogs/SetupField.h"
#include "dialogs/CropParameterEditor.h"
#include "dialogs/StoredProgramList.h"
#include "platform/UiCall.h"

#include <QTreeWidget>
#include <QtTest>

namespace {

// Each row gets its name and the same six values, so rows can be told apart by name alone.
void fillPrograms(SettingsStore& store, const QStringList& names) {
    store.m_iSize = names.size();
    for (int i = 0; i < names.size(); ++i)
        store.cropParam[i] = {names[i], "5", "60", "20", "150", "7", "8"};
}

// Column 0 holds the row number counted from 0, and column 1 holds the program name.
QStringList column(const StoredProgramList& list, int col) {
    QStringList texts;
    for (int i = 0; i < list.lstvProgram->topLevelItemCount(); ++i)
        texts << list.lstvProgram->topLevelItem(i)->text(col);
    return texts;
}

// A comment line and two programs. The menu test checks that an untouched file is left byte for
// byte and that a deletion rewrites it.
const QByteArray kPrograms = "// programs\r\nAlpha,3,60,20,150,7,8\r\nBeta,9,90,30,120,11,12\r\n";

} // namespace

class StoredProgramTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        driver::resetTimeouts();
        SettingsStore::authoCode = "mopwhirly";
    }
    void cleanup() { driver::verifyAllStepsRanServingHandOvers(); }

    void modes_showTheirButtons() {
        StoredProgramList select(false), edit(true);
        QVERIFY(!select.btSelect->isHidden());
        QVERIFY(select.btEdit->isHidden() && select.btDelete->isHidden());
        QVERIFY(edit.btSelect->isHidden());
        QVERIFY(!edit.btEdit->isHidden() && !edit.btDelete->isHidden());
        QCOMPARE(edit.windowTitle(), QString("storedProgram"));
        QVERIFY(edit.windowFlags() & Qt::WindowStaysOnTopHint);
    }

    // Deleting row 1 of four does several things: later rows move up in both the list and the
    // store, rows renumber from 0, the freed store row is cleared, the selection resets to 0, and
    // iFlag is set to mark the store as changed.
    void delete_movesRowsUpAndRenumbers() {
        StoreSandbox box;
        SettingsStore store;
        fillPrograms(store, {"A", "B", "C", "D"});
        StoredProgramList list(true);
        list.setPara(&store);
        QCOMPARE(column(list, 0), (QStringList{"0", "1", "2", "3"}));
        list.lstvProgram->topLevelItem(1)->setSelected(true);
        // Emitting itemClicked by hand runs the list's click handler, which records the row in
        // iSelected.
        emit list.lstvProgram->itemClicked(list.lstvProgram->topLevelItem(1), 0);
        QCOMPARE(list.iSelected, 1);

        list.btDelete->click();
        QCOMPARE(column(list, 0), (QStringList{"0", "1", "2"}));
        QCOMPARE(column(list, 1), (QStringList{"A", "C", "D"}));
        QCOMPARE(store.m_iSize, 3);
        QCOMPARE(store.cropParam[1][0], QString("C"));
        QCOMPARE(store.cropParam[2][0], QString("D"));
        QVERIFY(store.cropParam[3][0].isEmpty()); // the freed row holds nothing stale
        QCOMPARE(list.iSelected, 0);
        QVERIFY(list.iFlag);
    }

    // Deleting the last program disables every action. A list opened over an empty store also
    // starts with Select disabled.
    void deleteLastProgram_disablesEveryAction() {
        StoreSandbox box;
        SettingsStore store;
        fillPrograms(store, {"Only"});
        StoredProgramList list(true);
        list.setPara(&store);
        QVERIFY(list.btDelete->isEnabled());
        list.btDelete->click();
        QCOMPARE(store.m_iSize, 0);
        QCOMPARE(list.lstvProgram->topLevelItemCount(), 0);
        QVERIFY(!list.btDelete->isEnabled());
        QVERIFY(!list.btEdit->isEnabled());
        QVERIFY(!list.btSelect->isEnabled());

        StoredProgramList empty(false);
        SettingsStore none;
        empty.setPara(&none);
        QVERIFY(!empty.btSelect->isEnabled());
    }

    // Edit opens the editor on row 0, since nothing was clicked. Cancel leaves the store and iFlag
    // untouched. OK writes the new sensitivity into column 1 while the locked name stays.
    void edit_confirmedChangesProgram_cancelledChangesNothing() {
        StoreSandbox box;
        SettingsStore store;
        fillPrograms(store, {"A", "B"});
        StoredProgramList list(true);
        list.setPara(&store);

        driver::onModal<CropParameterEditor>([](CropParameterEditor* editor) {
            QCOMPARE(editor->windowTitle(), QString("Edit Crop"));
            QCOMPARE(editor->field[6]->text(), QString("20")); // low speed in field 7
            QVERIFY(!editor->field[0]->isEnabled());           // the name is locked
            editor->btCancel->click();
        });
        list.btEdit->click();
        QVERIFY(!list.iFlag);
        QCOMPARE(store.cropParam[0][1], QString("5"));

        driver::onModal<CropParameterEditor>([](CropParameterEditor* editor) {
            script::keypad("8");
            editor->field[1]->click(); // sensitivity
            editor->btOK->click();
        });
        list.btEdit->click();
        QVERIFY(list.iFlag);
        QCOMPARE(store.cropParam[0][1], QString("8"));
        QCOMPARE(store.cropParam[0][0], QString("A"));
        QCOMPARE(list.dialogResult(), DialogResult::None); // stays open after "Edit"
    }

    // The inner onModal is registered before each Select click, so it answers the editor that
    // click opens. A cancelled editor keeps the list open; a confirmed one ends ShowDialog with
    // OK.
    void select_endsWithOkOnlyWhenConfirmed() {
        StoreSandbox box;
        SettingsStore store;
        fillPrograms(store, {"A", "B"});
        StoredProgramList list(false);
        list.setPara(&store);
        driver::onModal<StoredProgramList>([](StoredProgramList* l) {
            driver::onModal<CropParameterEditor>([](CropParameterEditor* editor) { editor->btCancel->click(); });
            l->btSelect->click(); // cancelled: still open
            QVERIFY(l->isVisible());
            driver::onModal<CropParameterEditor>([](CropParameterEditor* editor) { editor->btOK->click(); });
            l->btSelect->click();
        });
        QCOMPARE(list.ShowDialog(), DialogResult::OK);
        QCOMPARE(list.iSelected, 0);
    }

    // Without the file, the menu shows a notice and creates nothing. Leaving with Exit writes
    // nothing back, while a deletion rewrites the file with a fresh comment header followed by the
    // remaining program.
    void menuEditStoredPara_rewritesFileOnlyAfterChange() {
        StoreSandbox box;
        auto seen = std::make_shared<QStringList>();
        script::frame(seen);
        editStoredPara(nullptr);
        QCOMPARE(*seen, QStringList{"No Stored program !"});
        QVERIFY(!box.exists("stored program.txt"));

        box.write("stored program.txt", kPrograms);
        driver::onModal<StoredProgramList>([](StoredProgramList* l) { l->btExit->click(); });
        editStoredPara(nullptr);
        QCOMPARE(box.read("stored program.txt"), kPrograms);

        driver::onModal<StoredProgramList>([](StoredProgramList* l) {
            l->btDelete->click();
            l->btExit->click();
        });
        editStoredPara(nullptr);
        const QByteArray file = box.read("stored program.txt");
        QVERIFY(file.startsWith("//"));
        QVERIFY(!file.contains("Alpha"));
        QVERIFY(file.endsWith("//\r\nBeta,9,90,30,120,11,12\r\n"));
    }
};

QTEST_MAIN(StoredProgramTest)
#include "tst_storedprogramlist.moc"
