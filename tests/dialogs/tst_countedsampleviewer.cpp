/*
 * Tests the dialog that lists counted samples: which columns it builds for each count mode, which
 * column each row's cells land in, that only its Ok button ends it, and how the help menu fills it
 * from a count's results. It also tests the About box. The helpers build ResultRows with the row
 * number as their first cell, and read header titles and row texts back from the QTreeWidget.
 */
#include "DialogDriver.h"
#include "TestSupport.h"

#include "core/CountState.h"
#include "app/HelpGuide.h"
#include "dialogs/AboutBox.h"
#include "dialogs/CountedSampleViewer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The number becomes the first cell. checked marks the row as finished, and the colour is left
// unset.
ResultRow row(int number, const QStringList& cells, bool checked = true) {
    return ResultRow{QStringList{QString::number(number)} + cells, checked, QColor()};
}

// A hidden header reads as no columns, which is what the idle row expects.
QStringList titles(const QTreeWidget* list) {
    QStringList out;
    if (list->isHeaderHidden())
        return out;
    for (int c = 0; c < list->columnCount(); ++c)
        out << list->headerItem()->text(c);
    return out;
}

// The index must name an existing top-level item; the item is not checked for null.
QStringList rowTexts(const QTreeWidget* list, int index) {
    QStringList out;
    const QTreeWidgetItem* item = list->topLevelItem(index);
    for (int c = 0; c < list->columnCount(); ++c)
        out << item->text(c);
    return out;
}

// The totalize layout has 6 columns and the batch layout 9.
const QStringList kTotalize = {"No", "SourceID", "Seed", "Location", "Count", "Remarks"};
const QStringList kBatch = {"No",       "SourceID", "PacketID",     "Packet No", "No/Packet",
                            "Location", "Remarks",  "SubstituteID", "Remainder"};

} // namespace

class TestViewCountSample : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(driver::idle()); }

    // Modes are the characters '0' to '8'. Modes 0 and 5 get the totalize columns, 1 to 4 and 6 to
    // 7 the batch columns, and 8 no columns.
    void listControl_columnsPerCountMode_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("totalize") << '0' << kTotalize;
        QTest::newRow("single batch") << '1' << kBatch;
        QTest::newRow("multiple batch") << '2' << kBatch;
        QTest::newRow("prepared file") << '3' << kBatch;
        QTest::newRow("dumping") << '4' << kBatch;
        QTest::newRow("remote totalize") << '5' << kTotalize;
        QTest::newRow("remote single batch") << '6' << kBatch;
        QTest::newRow("remote multiple batch") << '7' << kBatch;
        QTest::newRow("idle") << '8' << QStringList();
    }
    void listControl_columnsPerCountMode() {
        QFETCH(char, mode);
        QFETCH(QStringList, columns);
        CountedSampleViewer viewer(mode);
        viewer.listControl();
        QCOMPARE(titles(viewer.lstvSample), columns);
        QCOMPARE(viewer.windowTitle(), "viewcountSample");
        QCOMPARE(viewer.lblTitle->text(), "List itemes have been counted");
    }

    // Each row's cells land under the column of the same meaning, whatever the mode's cell order.
    void itemList_cellsUnderTheirColumns_data() {
        // In "remote totalize" the four cells fill SourceID, Seed, Count and Remarks, with
        // Location left blank. In "remote batch", "3" goes under Packet No, "25" under No/Packet
        // and "Empty" under Remainder. The totalize row's sixth cell is not shown, and a short row
        // is padded with blanks.
        QTest::addColumn<char>("mode");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("totalize, remainder cell not shown")
            << '0' << QStringList{"S0001", "Corn", "A1", "250", "ok", "12"}
            << QStringList{"4", "S0001", "Corn", "A1", "250", "ok"};
        QTest::newRow("batch") << '2'
                               << QStringList{"SRC", "P03", "2| 2", "50", "L2", "short", "SUB9", "Empty"}
                               << QStringList{"4",  "SRC",   "P03",  "2| 2", "50",
                                              "L2", "short", "SUB9", "Empty"};
        QTest::newRow("remote totalize") << '5' << QStringList{"T001", "Corn", "812", "done"}
                                         << QStringList{"4", "T001", "Corn", "", "812", "done"};
        QTest::newRow("remote batch") << '7' << QStringList{"B04", "3", "25", "Empty", "late"}
                                      << QStringList{"4", "B04", "", "3", "25", "", "late", "", "Empty"};
        QTest::newRow("short row") << '2' << QStringList{"SRC"}
                                   << QStringList{"4", "SRC", "", "", "", "", "", "", ""};
    }
    void itemList_cellsUnderTheirColumns() {
        QFETCH(char, mode);
        QFETCH(QStringList, cells);
        QFETCH(QStringList, shown);
        CountedSampleViewer viewer(mode);
        viewer.listControl();
        // The number 4 given to itemList is what appears in column 0.
        viewer.itemList(4, row(4, cells));
        QCOMPARE(viewer.lstvSample->topLevelItemCount(), 1);
        QCOMPARE(rowTexts(viewer.lstvSample, 0), shown);
    }

    // Escape and a close request both leave the dialog visible, and only Ok ends it with OK. Ok is
    // the default button, and the window has no close button.
    void onlyOkEndsTheViewer() {
        CountedSampleViewer viewer('0');
        viewer.listControl();
        driver::onModal<CountedSampleViewer>([](CountedSampleViewer* v) {
            QTest::keyClick(v, Qt::Key_Escape);
            QVERIFY(v->isVisible());
            v->close();
            QVERIFY(v->isVisible());
            QVERIFY(driver::press(v, "Ok"));
        });
        QCOMPARE(viewer.ShowDialog(), DialogResult::OK);
        QVERIFY(viewer.btOk->isDefault());
        QVERIFY(!(viewer.windowFlags() & Qt::WindowCloseButtonHint));
    }

    // Finished rows only, under their own numbers (gaps kept), in the layout of the count being run.
    void viewCountedSample_showsFinishedRowsWithTheirNumbers() {
        TempStation station;
        CountState state;
        // Four rows, of which only 1 and 3 are checked. With resultsSaved false the test still
        // expects no notice.
        state.fCountMode = CountMode::MultipleBatch;
        state.rowCount = 4;
        state.resultsSaved = false;
        const ResultRows rows = {row(1, {"SRC1", "P01", "5| 5", "20", "", "", "", "120"}),
                                 row(2, {"SRC1", "P02", "5", "20", "", "", "", ""}, false),
                                 row(3, {"SRC2", "P03", "2| 2", "50", "", "", "SUB9", "Empty"}),
                                 row(4, {"SRC2", "P04", "2", "50", "", "", "", ""}, false)};
        QStringList seenTitles, numbers, sources;
        driver::onModal<CountedSampleViewer>([&](CountedSampleViewer* v) {
            seenTitles = titles(v->lstvSample);
            for (int i = 0; i < v->lstvSample->topLevelItemCount(); ++i) {
                numbers << v->lstvSample->topLevelItem(i)->text(0);
                sources << v->lstvSample->topLevelItem(i)->text(1);
            }
            driver::press(v, "Ok");
        });
        QStringList notices;
        results::Prompts prompts;
        prompts.notice = [&](const QString& t) { notices << t; };
        helpmenu::viewCountedSample(rows, state, nullptr, prompts);
        QVERIFY(notices.isEmpty());
        QCOMPARE(seenTitles, kBatch);
        QCOMPARE(numbers, (QStringList{"1", "3"}));
        QCOMPARE(sources, (QStringList{"SRC1", "SRC2"}));
    }

    // The three labels together must contain the title, version and date constants. The box has no
    // push buttons, so a close request is what ends it here.
    void about_showsTitleVersionAndDate() {
        About box;
        const QString text = box.lblTitle->text() + " " + box.lblVersion->text() + " " + box.lblDate->text();
        QVERIFY(text.contains(About::kTitle));
        QVERIFY(text.contains(About::kVersion));
        QVERIFY(text.contains(About::kDate));
        QVERIFY(box.findChildren<QPushButton*>().isEmpty());
        driver::onModal<About>([](About* a) { a->close(); });
        box.ShowDialog();
        QVERIFY(!box.isVisible());
    }
};

QTEST_MAIN(TestViewCountSample)
#include "tst_countedsampleviewer.moc"
