/*
 * Exercises the substitute prompt, which lists the substitute code file for the source being
 * counted and takes a substitute ID either from a touched row or from a scanned code. The Fixture
 * writes the file, sets the delimiter index and SourceID, and replaces the question hook with one
 * that records each question and returns a chosen answer. It then calls passPoint before
 * listSubID, so the store is in place when the list is read. MessageBoxScript records every
 * message box shown.
 */
#include "DialogDriver.h"
#include "ListDialogSteps.h"
#include "TestSupport.h"

#include "dialogs/SubstituteDialog.h"
#include "store/TextFile.h"
#include "store/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The prompt over a station whose substitute file holds entries; the source being counted is L1.
struct Fixture {
    TempStation station;
    MessageBoxScript boxes;
    SettingsStore data;
    SubstituteDialog dlg;
    QStringList questions;
    // The answer the question hook returns; tests change it before scanning.
    bool answerYes = true;

    explicit Fixture(const QStringList& entries, int delimiterIndex = 0) {
        station.makeStandardFolders();
        listdlg::writeSubstituteFile(entries);
        data.cDelimited = delimiterIndex;
        data.SourceID = "L1";
        // Title and text are kept as one "title|text" string so a test can compare whole
        // questions.
        dlg.question = [this](const QString& a, const QString& b) {
            questions << a + "|" + b;
            return answerYes;
        };
        dlg.passPoint(&data);
        dlg.listSubID();
    }
    QStringList column(int c) const { return listdlg::column(dlg.lstvSubID, c); }
    void scan(const QString& text) { listdlg::scan(dlg.tbSubCode, text); }
};

} // namespace

class SubstituteDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Delimiter index 0 splits on ";" and 1 on ",", at the first delimiter only, so "L2,S,2" keeps
    // "S,2" as its substitute. An entry without a delimiter is all source; one with a leading
    // delimiter is all substitute.
    void listing_data() {
        QTest::addColumn<int>("delimiter");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("substitutes");
        QTest::newRow("semicolon") << 0 << QStringList{"L1;S1", "L2;S2"} << QStringList{"L1", "L2"}
                                   << QStringList{"S1", "S2"};
        QTest::newRow("comma") << 1 << QStringList{"L1,S1", "L2,S,2"} << QStringList{"L1", "L2"}
                               << QStringList{"S1", "S,2"};
        QTest::newRow("without and with leading delimiter")
            << 0 << QStringList{"L1", ";S2"} << QStringList{"L1", ""} << QStringList{"", "S2"};
    }
    void listing() {
        QFETCH(int, delimiter);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, substitutes);
        Fixture f(entries, delimiter);
        QCOMPARE(f.dlg.windowTitle(), QString("Substitute"));
        QCOMPARE(f.dlg.lblSubCode->text(), QString("Substitute code:"));
        QCOMPARE(f.column(0), QStringList({"1", "2"}));
        QCOMPARE(f.column(1), sources);
        QCOMPARE(f.column(2), substitutes);
        QVERIFY(f.boxes.box().shown.empty());
    }

    // 51 entries make the read fail. The dialog then shows its own failure box, the second one
    // recorded, and lists nothing.
    void listing_failedReadShowsMessageBox() {
        QStringList entries;
        for (int i = 1; i <= 51; ++i)
            entries << QString("L%1;S%1").arg(i);
        Fixture f(entries);
        const auto& shown = f.boxes.box().shown;
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown[1].text, QString("Open Substitute code file failed !"));
        QCOMPARE(shown[1].caption, QString("Read File Frame"));
        QCOMPARE(f.dlg.lstvSubID->topLevelItemCount(), 0);
    }

    // A touch copies the row's substitute into the code box and selects the row. OK then takes
    // that ID without asking anything and leaves bFlag false.
    void touchOnRow_copiesSubstituteIdAndOkTakesIt() {
        Fixture f({"L1;S1", "L2;S2"});
        f.dlg.show();
        const QRect r = f.dlg.lstvSubID->visualItemRect(f.dlg.lstvSubID->topLevelItem(1));
        QTest::mouseClick(f.dlg.lstvSubID->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(f.dlg.tbSubCode->text(), QString("S2"));
        QCOMPARE(f.dlg.selectedRow(), 1);
        f.dlg.btOK->click();
        QCOMPARE(f.dlg.result(), int(QDialog::Accepted));
        QCOMPARE(f.dlg.subID, QString("S2"));
        QVERIFY(!f.dlg.bFlag);
        QVERIFY(f.questions.isEmpty());
    }

    // A scanned code is looked up in the substitute column, and there are three questions. One is
    // for a code found under the current source L1, one for a code found under another source, and
    // one for a code not found. Yes accepts the code and sets bFlag only when it was found; No
    // keeps the dialog open. "L1" is a source ID, not a substitute, so it counts as not listed.
    // With no entries, nothing is asked and the dialog is rejected.
    void scan_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question"); // first line; empty when none is asked
        QTest::addColumn<int>("result");       // -1: still open
        QTest::addColumn<bool>("bFlag");
        QTest::addColumn<int>("selected");
        const QStringList list{"L1;S1", "L2;S2"};
        const int ok = QDialog::Accepted;
        QTest::newRow("listed for this source, Yes")
            << list << "S1" << true << "Substitute ID is in the list" << ok << true << 0;
        QTest::newRow("listed under another source, Yes")
            << list << "S2" << true << "Substitute ID is in the list but not match" << ok << true << 1;
        QTest::newRow("listed, No") << list << "S1" << false << "Substitute ID is in the list" << -1 << false
                                    << 0;
        QTest::newRow("not listed, Yes")
            << list << "S9" << true << "Substitute ID is not in the list or not match" << ok << false << -1;
        QTest::newRow("not listed, No")
            << list << "L1" << false << "Substitute ID is not in the list or not match" << -1 << false << -1;
        QTest::newRow("no entries") << QStringList{} << "S1" << true << "" << int(QDialog::Rejected) << false
                                    << -1;
    }
    void scan() {
        QFETCH(QStringList, entries);
        QFETCH(QString, code);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(int, result);
        QFETCH(bool, bFlag);
        QFETCH(int, selected);
        Fixture f(entries);
        f.answerYes = yes;
        f.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.dlg));
        f.scan(code);

        QCOMPARE(f.questions, question.isEmpty() ? QStringList{}
                                                 : QStringList{question + "|Are you sure to use this ID ?"});
        QCOMPARE(f.dlg.bFlag, bFlag);
        QCOMPARE(f.dlg.selectedRow(), selected);
        // A refused code is cleared and the box refocused, so the next scan can follow at once.
        if (result < 0) {
            QVERIFY(f.dlg.isVisible());
            QVERIFY(f.dlg.tbSubCode->text().isEmpty());
            QVERIFY(f.dlg.tbSubCode->hasFocus());
        } else {
            QVERIFY(!f.dlg.isVisible());
            QCOMPARE(f.dlg.result(), result);
            if (result == QDialog::Accepted)
                QCOMPARE(f.dlg.subID, code);
        }
    }

    // A refused scan followed by a touch: the flag of the refused scan does not stick.
    void scanAnsweredNoThenTouch_flagStaysFalse() {
        Fixture f({"L1;S1", "L2;S2"});
        f.answerYes = false;
        f.dlg.show();
        f.scan("S1");
        // selectRow picks row 1 as a touch would, and OK takes its substitute.
        f.dlg.selectRow(1);
        f.dlg.btOK->click();
        QCOMPARE(f.dlg.subID, QString("S2"));
        QVERIFY(!f.dlg.bFlag);
    }

    void cancelAndEscape_endWithCancel_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }
    // Cancel and Escape both discard the typed code, so subID stays empty. A timeout count of 0
    // shows that the scripted step ran while the dialog was open.
    void cancelAndEscape_endWithCancel() {
        QFETCH(bool, escape);
        Fixture f({"L1;S1"});
        driver::onModal<SubstituteDialog>([escape](SubstituteDialog* d) {
            d->tbSubCode->setText("S1");
            if (escape)
                QTest::keyClick(d->tbSubCode, Qt::Key_Escape);
            else
                d->btCancel->click();
        });
        QCOMPARE(f.dlg.ShowDialog(), DialogResult::Cancel);
        QVERIFY(f.dlg.subID.isEmpty());
        QCOMPARE(driver::timeouts(), 0);
    }
};

QTEST_MAIN(SubstituteDialogTest)
#include "tst_substitutedialog.moc"
