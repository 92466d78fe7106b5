/*
 * Exercises the substitute list editor, which lists the substitute code file, finds entries by
 * scanned code, adds and deletes entries behind a code prompt, and on OK hands the rows back in
 * subIDList. It also covers the "Substitute" menu entry that runs the editor and writes the
 * result. The Fixture replaces the editor's notice, question, authorize and inputForm hooks with
 * recorders whose answers a test sets before acting. These hooks are installed before passPoint
 * and listSubID, so a notice raised while the file is read is recorded too. The menu tests pass
 * InventoryMenuHooks instead, whose run hook drives the editor the menu builds.
 */
#include "DialogDriver.h"
#include "ListDialogSteps.h"
#include "TestSupport.h"

#include "app/InventoryMenu.h"
#include "dialogs/SubstituteListEditor.h"
#include "store/TextFile.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The file is named relative to SettingsStore's folder, the same place the menu tests read the
// written result from.
QString substituteFile() {
    return SettingsStore::filePath("Substitute code.txt");
}

// Lines starting with "/" form the header and are skipped. Every other line loses everything up to
// its first "=". A line without "=" is kept whole, since indexOf returns -1 and mid(0) is the full
// line.
QStringList fileEntries() {
    QStringList out;
    for (const QString& line : textfile::readLines(substituteFile()).lines)
        if (!line.startsWith('/'))
            out << line.mid(line.indexOf('=') + 1);
    return out;
}

// Expected text of column 0, which numbers rows from 1.
QStringList numbered(int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QString::number(i);
    return out;
}

// A station with a substitute file, a store and the editor listing it; prompts are recorded.
struct Fixture {
    TempStation station;
    MessageBoxScript boxes;
    SettingsStore data;
    std::unique_ptr<SubstituteListEditor> dlg;
    QStringList notices;
    QStringList questions;
    QStringList codePrompts; // the wrong-code notice each prompt was given
    // answerYes, codeAccepted and inputOk are what the question, authorize and inputForm hooks
    // return. inputSource and inputSubstitute are what the form hands back.
    bool answerYes = true;
    bool codeAccepted = true;
    bool inputOk = true;
    QString inputSource;
    QString inputSubstitute;
    // Counts how often the form hook was called, showing whether Add stopped before reaching the
    // form.
    int inputForms = 0;

    explicit Fixture(const QStringList& entries, int delimiterIndex = 0) {
        station.makeStandardFolders();
        listdlg::writeSubstituteFile(entries);
        data.cDelimited = delimiterIndex;
        // The first two numbers are the item count of a scanned code and the position of the ID
        // among its items, as the layout column of scan_data shows. With {1, 1} the whole code is
        // the ID.
        data.SourceBarcode = {1, 1, 0, 0, 0};
        open();
    }
    void open() {
        dlg = std::make_unique<SubstituteListEditor>();
        dlg->notice = [this](const QString& t) { notices << t; };
        dlg->question = [this](const QString& a, const QString& b) {
            questions << a + "|" + b;
            return answerYes;
        };
        dlg->authorize = [this](const QString& wrongCode) {
            codePrompts << wrongCode;
            return codeAccepted;
        };
        dlg->inputForm = [this](QString& source, QString& substitute) {
            ++inputForms;
            source = inputSource;
            substitute = inputSubstitute;
            return inputOk;
        };
        dlg->passPoint(&data);
        // data.delimiter() turns cDelimited into the character used to split each entry, ";" for 0
        // and "," for 1.
        dlg->listSubID(data.delimiter());
    }
    QTreeWidget* list() const { return dlg->lstvSubID; }
    QStringList column(int c) const { return listdlg::column(list(), c); }
    QList<int> redRows() const { return listdlg::redRows(list()); }
    void scan(const QString& text) { listdlg::scan(dlg->tbSubID, text); }
    // The form hook fills in these values only if Add gets past its capacity check and code
    // prompt.
    void add(const QString& source, const QString& substitute) {
        inputSource = source;
        inputSubstitute = substitute;
        dlg->btAdd->click();
    }
};

} // namespace

class SubsIDlistTest : public QObject {
    Q_OBJECT
private slots:
    // Entries split at the first delimiter. An empty line still makes a row, "L3;" has an empty
    // substitute, and a file written with ";" but read with "," puts each whole entry in the
    // source column.
    void listing_data() {
        QTest::addColumn<int>("delimiter");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("substitutes");
        QTest::newRow("semicolon") << 0 << QStringList{"L1;S1", "L2;S2"} << QStringList{"L1", "L2"}
                                   << QStringList{"S1", "S2"};
        QTest::newRow("comma") << 1 << QStringList{"L1,S1", "L 2,S;2"} << QStringList{"L1", "L 2"}
                               << QStringList{"S1", "S;2"};
        QTest::newRow("split at the first delimiter only")
            << 0 << QStringList{"A;B;C"} << QStringList{"A"} << QStringList{"B;C"};
        QTest::newRow("without delimiter, leading delimiter, empty")
            << 0 << QStringList{"L1", ";S2", "L3;", ""} << QStringList{"L1", "", "L3", ""}
            << QStringList{"", "S2", "", ""};
        QTest::newRow("saved with another delimiter")
            << 1 << QStringList{"L1;S1"} << QStringList{"L1;S1"} << QStringList{""};
        QTest::newRow("empty file") << 0 << QStringList{} << QStringList{} << QStringList{};
    }
    void listing() {
        QFETCH(int, delimiter);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, substitutes);
        Fixture f(entries, delimiter);
        QCOMPARE(f.dlg->windowTitle(), QString("subsIDlist"));
        QTreeWidgetItem* header = f.list()->headerItem();
        QCOMPARE(QStringList({header->text(0), header->text(1), header->text(2)}),
                 QStringList({"No", "Source ID", "Substitute ID"}));
        QCOMPARE(f.column(0), numbered(entries.size()));
        QCOMPARE(f.column(1), sources);
        QCOMPARE(f.column(2), substitutes);
        QCOMPARE(f.dlg->substiIDNo(), entries.size());
        QVERIFY(f.notices.isEmpty());
        // Delete stays disabled until a row is selected.
        QVERIFY(!f.dlg->btDelete->isEnabled());
        // Untouched entries go back exactly as they were read.
        f.dlg->btOK->click();
        QCOMPARE(f.dlg->result(), int(QDialog::Accepted));
        QCOMPARE(f.dlg->subIDList, entries);
    }

    // An unreadable file must not be replaced by the empty list the dialog shows.
    void listing_failedReadLeavesOnlyCancel() {
        QStringList entries;
        for (int i = 1; i <= 51; ++i)
            entries << QString("L%1;S%1").arg(i);
        // Fifty-one entries make the read fail. The editor raises one notice through its hook, and
        // one message box is recorded. Cancel is the only button left enabled.
        Fixture f(entries);
        QCOMPARE(f.notices, QStringList{"Open Substitute code file failed !"});
        QCOMPARE(f.boxes.box().shown.size(), size_t(1));
        QCOMPARE(f.boxes.box().shown[0].caption, QString("File Open Dialogue Frame"));
        QCOMPARE(f.list()->topLevelItemCount(), 0);
        QVERIFY(!f.dlg->btOK->isEnabled());
        QVERIFY(!f.dlg->btAdd->isEnabled());
        QVERIFY(f.dlg->btCancel->isEnabled());
    }

    // Worked cases: with layout {4, 4}, "x;y;z;S2" splits into four items, and the fourth, S2,
    // matches row 1. With {4, 1}, "S1;y;z;w" takes the first item. Three cases give "Wrong Code
    // Format !": an item count other than the layout's, a layout of {0, 0}, or a delimiter inside
    // a one-item code. A position past the count, as in {2, 3}, falls back to the first item.
    // Matching is against the substitute column, and the first equal row wins.
    void scan_data() {
        QTest::addColumn<int>("delimiter");
        QTest::addColumn<QList<int>>("layout"); // items, SourceIDorder
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("notices");
        const QStringList two{"L1;S1", "L2;S2"};
        QTest::newRow("1 item: whole text") << 0 << QList<int>{1, 1} << two << "S2" << 1 << QStringList{};
        QTest::newRow("1 item: delimiter in code")
            << 0 << QList<int>{1, 1} << two << "S2;x" << -1 << QStringList{"Wrong Code Format !"};
        QTest::newRow("4 items, order 4") << 0 << QList<int>{4, 4} << two << "x;y;z;S2" << 1 << QStringList{};
        QTest::newRow("4 items, order 1") << 0 << QList<int>{4, 1} << two << "S1;y;z;w" << 0 << QStringList{};
        QTest::newRow("4 items, three given")
            << 0 << QList<int>{4, 4} << two << "x;y;S2" << -1 << QStringList{"Wrong Code Format !"};
        QTest::newRow("comma, 2 items, order 2")
            << 1 << QList<int>{2, 2} << QStringList{"L1,S1", "L2,S2"} << "x,S2" << 1 << QStringList{};
        QTest::newRow("order beyond the items: first item")
            << 0 << QList<int>{2, 3} << two << "S1;x" << 0 << QStringList{};
        QTest::newRow("no source code in layout")
            << 0 << QList<int>{0, 0} << two << "S1" << -1 << QStringList{"Wrong Code Format !"};
        QTest::newRow("not listed") << 0 << QList<int>{1, 1} << two << "L1" << -1
                                    << QStringList{"No Item in the list !"};
        QTest::newRow("empty list") << 0 << QList<int>{1, 1} << QStringList{} << "S1" << -1
                                    << QStringList{"No item in the list !"};
        QTest::newRow("first of two equal substitutes")
            << 0 << QList<int>{1, 1} << QStringList{"L1;S", "L2;S"} << "S" << 0 << QStringList{};
    }
    // A found row becomes the only red row and enables Delete; a format error or a miss leaves no
    // red row. Either way the box is cleared and keeps focus for the next scan.
    void scan() {
        QFETCH(int, delimiter);
        QFETCH(QList<int>, layout);
        QFETCH(QStringList, entries);
        QFETCH(QString, code);
        QFETCH(int, selected);
        QFETCH(QStringList, notices);
        Fixture f(entries, delimiter);
        f.data.SourceBarcode = {layout[0], layout[1], 0, 0, 0};
        f.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(f.dlg.get()));
        f.scan(code);
        QCOMPARE(f.notices, notices);
        QCOMPARE(f.dlg->selectedRow(), selected);
        QCOMPARE(f.redRows(), selected < 0 ? QList<int>{} : QList<int>{selected});
        QCOMPARE(f.dlg->btDelete->isEnabled(), selected >= 0);
        // Enter in the box is a scan, never "OK".
        QVERIFY(f.dlg->isVisible());
        QVERIFY(f.dlg->tbSubID->text().isEmpty());
        QVERIFY(f.dlg->tbSubID->hasFocus());
    }

    // A miss after a hit keeps the earlier row selected and red.
    void scan_missKeepsEarlierSelection() {
        Fixture f({"L1;S1", "L2;S2"});
        f.dlg->show();
        f.scan("S2");
        f.scan("S9");
        QCOMPARE(f.notices, QStringList{"No Item in the list !"});
        QCOMPARE(f.redRows(), QList<int>{1});
    }

    // The rows trace Add's checks in order. A list of 50 is full before any code is asked for, and
    // a refused code stops before the form. A cancelled form, or one with both source and
    // substitute empty, adds nothing and shows no notice. A source containing the delimiter is
    // refused with a notice. An empty substitute on its own is accepted.
    void add_data() {
        QTest::addColumn<int>("existing");
        QTest::addColumn<bool>("codeAccepted");
        QTest::addColumn<bool>("inputOk");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("substitute");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("added") << 2 << true << true << "L9"
                               << "S9" << true << QStringList{};
        QTest::newRow("empty substitute taken as entered") << 0 << true << true << "L9"
                                                           << "" << true << QStringList{};
        QTest::newRow("49 entries take one more") << 49 << true << true << "L9"
                                                  << "S9" << true << QStringList{};
        QTest::newRow("50 entries: full") << 50 << true << true << "L9"
                                          << "S9" << false << QStringList{"Substitute list is full !"};
        QTest::newRow("wrong code") << 2 << false << true << "L9"
                                    << "S9" << false << QStringList{};
        QTest::newRow("input cancelled") << 2 << true << false << "L9"
                                         << "S9" << false << QStringList{};
        QTest::newRow("nothing entered") << 2 << true << true << ""
                                         << "" << false << QStringList{};
        QTest::newRow("delimiter in source ID")
            << 2 << true << true << "L;9"
            << "S9" << false << QStringList{"Source ID may not contain \";\" !"};
    }
    void add() {
        QFETCH(int, existing);
        QFETCH(bool, codeAccepted);
        QFETCH(bool, inputOk);
        QFETCH(QString, source);
        QFETCH(QString, substitute);
        QFETCH(bool, added);
        QFETCH(QStringList, notices);
        QStringList entries;
        for (int i = 1; i <= existing; ++i)
            entries << QString("L%1;S%1").arg(i);
        Fixture f(entries);
        f.codeAccepted = codeAccepted;
        f.inputOk = inputOk;
        f.add(source, substitute);

        QCOMPARE(f.notices, notices);
        // Full: refused before the code is asked for.
        QCOMPARE(f.codePrompts, existing < 50 ? QStringList{"Wrong Authorized Code !"} : QStringList{});
        QCOMPARE(f.inputForms, existing < 50 && codeAccepted ? 1 : 0);
        const int n = existing + (added ? 1 : 0);
        QCOMPARE(f.dlg->substiIDNo(), n);
        QCOMPARE(f.column(0), numbered(n));
        // An added row goes last and is selected and red. OK hands it back joined with ";", as
        // delimiter index 0 sets.
        if (added) {
            QCOMPARE(f.column(1).last(), source);
            QCOMPARE(f.column(2).last(), substitute);
            QCOMPARE(f.dlg->selectedRow(), n - 1);
            QCOMPARE(f.redRows(), QList<int>{n - 1});
            QVERIFY(f.dlg->btDelete->isEnabled());
        }
        f.dlg->btOK->click();
        QCOMPARE(f.dlg->subIDList.size(), n);
        if (added)
            QCOMPARE(f.dlg->subIDList.last(), source + ";" + substitute);
    }

    // A No answer stops before the code prompt. Either No or a refused code leaves all three
    // entries.
    void deleteRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("codeAccepted");
        QTest::addColumn<QStringList>("remaining");
        const QStringList all{"L1;S1", "L2;S2", "L3;S3"};
        QTest::newRow("first row") << 0 << true << true << QStringList{"L2;S2", "L3;S3"};
        QTest::newRow("middle row") << 1 << true << true << QStringList{"L1;S1", "L3;S3"};
        QTest::newRow("last row") << 2 << true << true << QStringList{"L1;S1", "L2;S2"};
        QTest::newRow("answer No") << 1 << false << true << all;
        QTest::newRow("wrong code") << 1 << true << false << all;
    }
    void deleteRow() {
        QFETCH(int, row);
        QFETCH(bool, yes);
        QFETCH(bool, codeAccepted);
        QFETCH(QStringList, remaining);
        Fixture f({"L1;S1", "L2;S2", "L3;S3"});
        f.answerYes = yes;
        f.codeAccepted = codeAccepted;
        f.dlg->selectRow(row);
        QVERIFY(f.dlg->btDelete->isEnabled());
        // Whatever the outcome, the question comes first, and afterwards the selection is dropped
        // and Delete disabled. OK then returns the remaining entries in their original order.
        f.dlg->btDelete->click();

        QCOMPARE(f.questions, QStringList{"Are you sure |to delete this item ?"});
        QCOMPARE(f.codePrompts, yes ? QStringList{"Wrong Authorized Code!"} : QStringList{});
        QCOMPARE(f.column(0), numbered(remaining.size()));
        QCOMPARE(f.dlg->substiIDNo(), remaining.size());
        QVERIFY(!f.dlg->btDelete->isEnabled());
        QCOMPARE(f.dlg->selectedRow(), -1);
        QCOMPARE(f.redRows(), QList<int>{});
        f.dlg->btOK->click();
        QCOMPARE(f.dlg->subIDList, remaining);
    }

    // A real mouse click on row 1 selects it and enables Delete, just as a found scan does.
    void touchOnRow_selectsIt() {
        Fixture f({"L1;S1", "L2;S2"});
        f.dlg->show();
        const QRect r = f.list()->visualItemRect(f.list()->topLevelItem(1));
        QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(f.dlg->selectedRow(), 1);
        QVERIFY(f.dlg->btDelete->isEnabled());
    }

    void keys_enterOutsideBoxIsOkEscapeIsCancel_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    // With focus on Add, Enter accepts the dialog rather than pressing Add, as the untouched form
    // counter shows, and Escape rejects it. exec runs the modal loop in which the onModal step
    // sends the key.
    void keys_enterOutsideBoxIsOkEscapeIsCancel() {
        QFETCH(int, key);
        QFETCH(int, result);
        Fixture f({"L1;S1"});
        driver::onModal<SubstituteListEditor>([key](SubstituteListEditor* d) {
            d->btAdd->setFocus();
            QTest::keyClick(d->btAdd, Qt::Key(key));
        });
        QCOMPARE(f.dlg->exec(), result);
        QCOMPARE(f.inputForms, 0); // Enter on Add's focus did not press Add
        QCOMPARE(driver::timeouts(), 0);
    }

    // ---- the "Substitute" menu entry --------------------------------------------------------------

    void menu_okStoresAndWritesCancelKeepsFile_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    // The run hook stands in for showing the editor. It installs answering hooks, deletes row 0,
    // adds L4;S4, and then either presses OK or returns Cancel without it. On OK the file and the
    // store's substiID and substiIDNo hold the edited list in order; on Cancel both keep the three
    // original entries.
    void menu_okStoresAndWritesCancelKeepsFile() {
        QFETCH(bool, ok);
        TempStation station;
        station.makeStandardFolders();
        MessageBoxScript boxes;
        listdlg::writeSubstituteFile({"L1;S1", "L2;S2", "L3;S3"});
        SettingsStore data;
        data.cDelimited = 0;
        InventoryMenuHooks hooks;
        QStringList notices;
        hooks.notice = [&](const QString& t) { notices << t; };
        hooks.run = [&](QDialog& d) {
            auto& list = static_cast<SubstituteListEditor&>(d);
            list.question = [](const QString&, const QString&) { return true; };
            list.authorize = [](const QString&) { return true; };
            list.inputForm = [](QString& a, QString& b) {
                a = "L4";
                b = "S4";
                return true;
            };
            // A row must be selected first, since Delete stays disabled without a selection.
            list.selectRow(0);
            list.btDelete->click();
            list.btAdd->click();
            if (!ok)
                return DialogResult::Cancel;
            list.btOK->click();
            return DialogResult::OK;
        };
        menuSubstitute_Click(data, nullptr, hooks);
        QVERIFY(notices.isEmpty());
        const QStringList expected =
            ok ? QStringList{"L2;S2", "L3;S3", "L4;S4"} : QStringList{"L1;S1", "L2;S2", "L3;S3"};
        QCOMPARE(fileEntries(), expected);
        QCOMPARE(data.substiIDNo, expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(data.substiID[size_t(i)], expected[i]);

        // Reopened, the editor lists the file in the same order.
        SubstituteListEditor again;
        again.notice = [&](const QString& t) { notices << t; };
        again.passPoint(&data);
        again.listSubID(data.delimiter());
        QStringList listed;
        for (int r = 0; r < again.lstvSubID->topLevelItemCount(); ++r)
            listed << again.lstvSubID->topLevelItem(r)->text(1) + ";" +
                          again.lstvSubID->topLevelItem(r)->text(2);
        QCOMPARE(listed, expected);
        QCOMPARE(again.substiIDNo(), expected.size());
    }

    // With the folder gone the write fails. The menu raises one notice through its hook, and
    // exactly one message box is recorded.
    void menu_failedWriteIsReported() {
        TempStation station;
        station.makeStandardFolders();
        MessageBoxScript boxes;
        listdlg::writeSubstituteFile({"L1;S1"});
        SettingsStore data;
        InventoryMenuHooks hooks;
        QStringList notices;
        hooks.notice = [&](const QString& t) { notices << t; };
        hooks.run = [&](QDialog& d) {
            // The folder disappears while the dialog is open; writers never create it.
            QDir(SettingsStore::Path_File()).removeRecursively();
            static_cast<SubstituteListEditor&>(d).btOK->click();
            return DialogResult::OK;
        };
        menuSubstitute_Click(data, nullptr, hooks);
        QCOMPARE(notices, QStringList{"Failed to save Substitute code !"});
        QCOMPARE(boxes.box().shown.size(), size_t(1));
        QCOMPARE(boxes.box().shown[0].caption, QString("Write file Dialogue Frame"));
    }
};

QTEST_MAIN(SubsIDlistTest)
#include "tst_substitutelisteditor.moc"
