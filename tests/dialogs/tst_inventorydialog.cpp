/*
 * Exercises the inventory dialog and the Check Inventory menu entry against a store seeded with
 * three sources. Each dialog test builds a Fixture, which swaps the dialog's warning, question,
 * authorize and keyboard callbacks for lambdas that record what was asked and return scripted
 * answers, so no prompt is ever shown. Search, tap and touch tests check which row ends up
 * selected and painted red and whether Delete is enabled. Deletion tests check the store, the
 * renumbered rows and the prompts. Menu tests run checkInventory in a temporary station with hooks
 * standing in for the notice and for running the dialog, then read back the written file.
 */
#include "DialogDriver.h"
#include "ListDialogSteps.h"
#include "TestSupport.h"

#include "app/InventoryMenu.h"
#include "dialogs/InventoryDialog.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Base time for the entries; B is five hours and C one day after it, so the Store Time column
// shows three distinct, predictable values.
const QDateTime kTime(QDate(2026, 7, 3), QTime(9, 5, 7));

// A store with the sources A, B, C (remainders 10, Empty, 30) in that order.
void fillInventory(SettingsStore& data) {
    data.myInventory.insert("A", InventoryEntry("10", kTime));
    // The remainder is text, so a non-numeric value such as Empty is stored and listed as is.
    data.myInventory.insert("B", InventoryEntry("Empty", kTime.addSecs(3600 * 5)));
    data.myInventory.insert("C", InventoryEntry("30", kTime.addDays(1)));
}

// The dialog with its prompts recorded instead of shown.
struct Fixture {
    SettingsStore data;
    // Declared after data, so data is built first and destroyed last, outliving the dialog that
    // changes it; the pointer lets the store be filled before the dialog is made.
    std::unique_ptr<InventoryDialog> form;
    QStringList warnings;  // first lines
    QStringList questions; // "line1|line2"
    // Scripted answer to the delete question; false checks that No leaves the store untouched and
    // never reaches the code prompt.
    bool answerYes = true;
    // Scripted result of the authorization prompt, whose calls codePrompts counts; false stands
    // for a wrong code.
    bool codeAccepted = true;
    int codePrompts = 0;
    // keyboardPrompt records what the dialog asked for; keyboardText is what the fake keyboard
    // hands back.
    QString keyboardPrompt;
    QString keyboardText;

    Fixture() {
        fillInventory(data);
        form = std::make_unique<InventoryDialog>(data);
        // All three parts are joined with | so each warning compares as one string, e.g. a miss on
        // Z records Source ID: Z| not in the list of inventory !|Try Again .
        form->warning = [this](const QString& a, const QString& b, const QString& c) {
            warnings << a + "|" + b + "|" + c;
        };
        form->question = [this](const QString& a, const QString& b) {
            questions << a + "|" + b;
            return answerYes;
        };
        form->authorize = [this] {
            ++codePrompts;
            return codeAccepted;
        };
        // Always reports success, so the dialog takes keyboardText as typed; a cancelled keyboard
        // is not simulated here.
        form->keyboard = [this](const QString& prompt, QString& text) {
            keyboardPrompt = prompt;
            text = keyboardText;
            return true;
        };
    }
    QTreeWidget* list() const { return form->lstvInventory; }
    QStringList column(int c) const { return listdlg::column(list(), c); }
    QList<int> redRows() const { return listdlg::redRows(list()); }
    void scan(const QString& text) { listdlg::scan(form->tbSourceID, text); }
};

} // namespace

class InventoryFrmTest : public QObject {
    Q_OBJECT
private slots:
    // Rows are numbered from 0 in the order the store yields its keys, here A, B, C; nothing
    // starts selected, so selectedRow is -1 and Delete is disabled.
    void listing_rowsNumberedFromZeroInMapOrder() {
        Fixture f;
        QCOMPARE(f.form->windowTitle(), QString("Inventory Form"));
        QTreeWidgetItem* header = f.list()->headerItem();
        QCOMPARE(header->text(0), QString("No"));
        QCOMPARE(header->text(1), QString("SourceID"));
        QCOMPARE(header->text(2), QString("Remainder"));
        // The header has two spaces between Store and Time, and the comparison is exact.
        QCOMPARE(header->text(3), QString("Store  Time"));
        QCOMPARE(f.column(0), QStringList({"0", "1", "2"}));
        QCOMPARE(f.column(1), QStringList({"A", "B", "C"}));
        QCOMPARE(f.column(2), QStringList({"10", "Empty", "30"}));
        // Times are shown month/day/year with a 12-hour clock and seconds, so B, five hours after
        // A's morning time, reads 2:05:07 PM.
        QCOMPARE(f.column(3),
                 QStringList({"7/3/2026 9:05:07 AM", "7/3/2026 2:05:07 PM", "7/4/2026 9:05:07 AM"}));
        QVERIFY(!f.form->btDelete->isEnabled());
        QCOMPARE(f.form->selectedRow(), -1);
    }

    // Each row gives the scans in order, the row expected selected after them and the warnings
    // recorded. A miss warns and leaves any earlier selection in place; the lower-case b misses,
    // so matching is case-sensitive.
    void search_data() {
        QTest::addColumn<QStringList>("scans");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("hit") << QStringList{"B"} << 1 << QStringList{};
        QTest::newRow("miss keeps the earlier selection")
            << QStringList{"B", "Z"} << 1
            << QStringList{"Source ID: Z| not in the list of inventory !|Try Again "};
        QTest::newRow("miss without selection")
            << QStringList{"b"} << -1
            << QStringList{"Source ID: b| not in the list of inventory !|Try Again "};
        QTest::newRow("second hit moves the red row") << QStringList{"B", "C"} << 2 << QStringList{};
        QTest::newRow("same hit twice") << QStringList{"A", "A"} << 0 << QStringList{};
    }
    void search() {
        QFETCH(QStringList, scans);
        QFETCH(int, selected);
        QFETCH(QStringList, warnings);
        Fixture f;
        f.form->show();
        // Shown and made active so the focus check at the end means something.
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        for (const QString& s : scans)
            f.scan(s);
        QCOMPARE(f.warnings, warnings);
        QCOMPARE(f.form->selectedRow(), selected);
        // Exactly one row is red when something is selected, none otherwise.
        QCOMPARE(f.redRows(), selected < 0 ? QList<int>{} : QList<int>{selected});
        QCOMPARE(f.form->btDelete->isEnabled(), selected >= 0);
        // The scanner's Enter neither closes the dialog nor leaves text behind.
        QVERIFY(f.form->isVisible());
        QVERIFY(f.form->tbSourceID->text().isEmpty());
        QVERIFY(f.form->tbSourceID->hasFocus());
    }

    // Clicking the box opens the keyboard with the prompt SourceID; the fixture types C into it,
    // which selects row 2 just as a scan of C would.
    void tapOnBox_searchesWithKeyboardText() {
        Fixture f;
        f.form->show();
        f.keyboardText = "C";
        QTest::mouseClick(f.form->tbSourceID, Qt::LeftButton);
        QCOMPARE(f.keyboardPrompt, QString("SourceID"));
        QCOMPARE(f.form->selectedRow(), 2);
        QVERIFY(f.form->btDelete->isEnabled());
    }

    void touchOnRow_selectsIt() {
        Fixture f;
        f.form->show();
        QTreeWidget* list = f.list();
        // The click goes to the viewport at the centre of row 1's rectangle, since the tree's
        // items are drawn in and clicked on its viewport.
        const QRect r = list->visualItemRect(list->topLevelItem(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(f.form->selectedRow(), 1);
        QCOMPARE(f.redRows(), QList<int>{1});
        QVERIFY(f.form->btDelete->isEnabled());
    }

    // iDel is 1 whenever the question is answered Yes, even when the code is then refused, and
    // stays 0 on No.
    void deleteRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("codeAccepted");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<int>("iDel");
        QTest::newRow("row 0 of three") << 0 << true << true << QStringList{"B", "C"} << 1;
        QTest::newRow("middle row") << 1 << true << true << QStringList{"A", "C"} << 1;
        QTest::newRow("last row") << 2 << true << true << QStringList{"A", "B"} << 1;
        QTest::newRow("answer No") << 0 << false << true << QStringList{"A", "B", "C"} << 0;
        QTest::newRow("wrong code") << 0 << true << false << QStringList{"A", "B", "C"} << 1;
    }
    // The question comes on every click and the code prompt only after Yes. After a removal the
    // rows renumber from 0 and the selection clears, disabling Delete; when nothing is removed the
    // chosen row stays selected and red.
    void deleteRow() {
        QFETCH(int, row);
        QFETCH(bool, yes);
        QFETCH(bool, codeAccepted);
        QFETCH(QStringList, remaining);
        QFETCH(int, iDel);
        Fixture f;
        f.answerYes = yes;
        f.codeAccepted = codeAccepted;
        f.form->show();
        f.form->selectRow(row);
        f.form->btDelete->click();

        QCOMPARE(f.questions, QStringList{"Delete this item ?|Are you sure"});
        QCOMPARE(f.codePrompts, yes ? 1 : 0);
        QCOMPARE(f.form->iDel, iDel);
        QCOMPARE(f.data.myInventory.keys(), remaining);
        QCOMPARE(f.column(1), remaining);
        QStringList numbers;
        for (int i = 0; i < remaining.size(); ++i)
            numbers << QString::number(i);
        QCOMPARE(f.column(0), numbers);
        // Three sources went in, so fewer than three left means a row was removed.
        const bool removed = remaining.size() < 3;
        QCOMPARE(f.form->selectedRow(), removed ? -1 : row);
        QCOMPARE(f.redRows(), removed ? QList<int>{} : QList<int>{row});
        QCOMPARE(f.form->btDelete->isEnabled(), !removed);
    }

    // After a deletion the rows are found by their new place: searching still hits the right one.
    void deleteThenSearch_findsRenumberedRow() {
        // Deleting A makes B row 0 and C row 1, so scanning C must select row 1; the second
        // Delete, with the default Yes and accepted code, then removes C and leaves only B.
        Fixture f;
        f.form->show();
        f.form->selectRow(0);
        f.form->btDelete->click();
        f.scan("C");
        QCOMPARE(f.form->selectedRow(), 1);
        QCOMPARE(f.redRows(), QList<int>{1});
        f.form->btDelete->click();
        QCOMPARE(f.data.myInventory.keys(), QStringList{"B"});
    }

    void closeAndEscape_endWithOk_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Close") << false;
        QTest::newRow("Escape") << true;
    }
    // Both the Close button and Escape end exec with Accepted; the step is queued with onModal
    // before exec, and afterwards driver::idle must hold and no driver timeouts may have occurred.
    void closeAndEscape_endWithOk() {
        QFETCH(bool, escape);
        Fixture f;
        driver::onModal<InventoryDialog>([escape](InventoryDialog* d) {
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->btClose->click();
        });
        QCOMPARE(f.form->exec(), int(QDialog::Accepted));
        QVERIFY(driver::idle());
        QCOMPARE(driver::timeouts(), 0);
    }

    // ---- the "Check Inventory" menu entry --------------------------------------------------------

    void menu_emptyInventoryOnlyShowsNotice() {
        TempStation station;
        // makeStandardFolders creates the folders the inventory file is written into; the
        // failed-write test leaves them out.
        station.makeStandardFolders();
        SettingsStore data;
        QStringList notices;
        bool shown = false;
        InventoryMenuHooks hooks;
        hooks.notice = [&](const QString& t) { notices << t; };
        hooks.run = [&](QDialog&) {
            shown = true;
            return DialogResult::OK;
        };
        // With an empty store checkInventory only posts the notice and never calls run, so no
        // dialog is shown.
        checkInventory(data, nullptr, hooks);
        QCOMPARE(notices, QStringList{"No Inventory Data !"});
        QVERIFY(!shown);
    }

    void menu_writesFileOnlyAfterDeletion_data() {
        QTest::addColumn<bool>("deleteRow");
        QTest::newRow("deletion") << true;
        QTest::newRow("no deletion") << false;
    }
    // The file is written only when the dialog deleted something, so without a deletion it must
    // not exist afterwards; when written, reading it back gives B and C with C's remainder intact.
    void menu_writesFileOnlyAfterDeletion() {
        QFETCH(bool, deleteRow);
        TempStation station;
        station.makeStandardFolders();
        SettingsStore data;
        fillInventory(data);
        InventoryMenuHooks hooks;
        QStringList notices;
        hooks.notice = [&](const QString& t) { notices << t; };
        hooks.run = [&](QDialog& d) {
            // run receives the dialog as a QDialog; the cast reaches its callbacks and buttons,
            // which are replaced before Delete is clicked so no real prompt appears.
            auto& form = static_cast<InventoryDialog&>(d);
            form.question = [](const QString&, const QString&) { return true; };
            form.authorize = [] { return true; };
            if (deleteRow) {
                form.selectRow(0);
                form.btDelete->click();
            }
            return DialogResult::OK;
        };
        checkInventory(data, nullptr, hooks);
        QVERIFY(notices.isEmpty());
        const QString file = SettingsStore::filePath("Inventory_TS.txt");
        QCOMPARE(QFile::exists(file), deleteRow);
        if (deleteRow) {
            SettingsStore reread;
            QVERIFY(reread.readInventory());
            QCOMPARE(reread.myInventory.keys(), QStringList({"B", "C"}));
            QCOMPARE(reread.myInventory.value("C").getRemainder(), QString("30"));
        }
    }

    // Without the folders the write after deleting B fails: the menu reports it by notice, yet the
    // in-memory store keeps the deletion.
    void menu_failedWriteIsReported() {
        TempStation station; // no folders: the file cannot be written
        SettingsStore data;
        fillInventory(data);
        QStringList notices;
        InventoryMenuHooks hooks;
        hooks.notice = [&](const QString& t) { notices << t; };
        hooks.run = [](QDialog& d) {
            auto& form = static_cast<InventoryDialog&>(d);
            form.question = [](const QString&, const QString&) { return true; };
            form.authorize = [] { return true; };
            form.selectRow(1);
            form.btDelete->click();
            return DialogResult::OK;
        };
        checkInventory(data, nullptr, hooks);
        QCOMPARE(notices, QStringList{"Failed to save Inventory data !"});
        QCOMPARE(data.myInventory.keys(), QStringList({"A", "C"}));
    }

    // A source deleted and another recorded later: the file and the next dialog list the same order.
    void deletionThenNewRemainder_fileAndDialogKeepOneOrder() {
        // A is deleted through the menu, then a new remainder is stored for it; A now comes after
        // B and C in the store and, after a write and re-read, in a fresh dialog, so the store
        // keeps insertion order rather than sorting keys.
        TempStation station;
        station.makeStandardFolders();
        SettingsStore data;
        fillInventory(data);
        InventoryMenuHooks hooks;
        hooks.run = [](QDialog& d) {
            auto& form = static_cast<InventoryDialog&>(d);
            form.question = [](const QString&, const QString&) { return true; };
            form.authorize = [] { return true; };
            form.selectRow(0);
            form.btDelete->click();
            return DialogResult::OK;
        };
        checkInventory(data, nullptr, hooks);
        data.Inventory = "7";
        data.storeRemainder("A", kTime);
        QVERIFY(data.writeInventory(SettingsStore::filePath("Inventory_TS.txt")));

        SettingsStore reread;
        QVERIFY(reread.readInventory());
        // Built from the re-read store and never shown; the rows are read straight from the tree.
        InventoryDialog form(reread);
        QStringList listed;
        for (int r = 0; r < form.lstvInventory->topLevelItemCount(); ++r)
            listed << form.lstvInventory->topLevelItem(r)->text(1);
        QCOMPARE(listed, QStringList({"B", "C", "A"}));
        QCOMPARE(data.myInventory.keys(), listed);
    }
};

// Generates main, which runs every private slot as a test.
QTEST_MAIN(InventoryFrmTest)
#include "tst_inventorydialog.moc"
