// The station's touch style: list rows, scroll bars and menu entries sized for a finger, in the lists
// and menus the station really builds.
#include "FormSandbox.h"
#include "dialogs/TouchStyle.h"

#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

class TouchStyleTest : public QObject {
    Q_OBJECT

    // Every entry of menu (separators aside) is at least a menu entry's height.
    static void checkMenu(QMenu* menu) {
        // Polishing applies the installed style before actionGeometry is measured.
        menu->ensurePolished();
        int entries = 0;
        for (QAction* a : menu->actions()) {
            const int h = menu->actionGeometry(a).height();
            if (a->isSeparator()) {
                QVERIFY2(h < touch::kMenuItem, "a separator stays thin");
                continue;
            }
            ++entries;
            QVERIFY2(h >= touch::kMenuItem, qPrintable(QString("%1: %2 px").arg(a->text()).arg(h)));
        }
        // A menu holding only separators, or no actions, fails here.
        QVERIFY(entries > 0);
    }

private slots:
    // Installed once, before any widget of the tests is built.
    void initTestCase() { touch::installTouchStyle(); }

    void listRowsAndScrollBars_fitAFinger() {
        QWidget window;
        window.resize(300, 200);
        auto* tree = new QTreeWidget(&window);
        tree->setHeaderLabels({"Source", "Count"});
        // The station's own row list is checked beside plain Qt views.
        auto* rowList = touch::makeRowList({"Crop"}, &window, [](int) {});
        auto* list = new QListWidget(&window);
        // Thirty rows in 200 px overflow the table, so its vertical bar must show although its
        // cells are empty.
        auto* table = new QTableWidget(30, 2, &window);
        for (int i = 0; i < 30; ++i) {
            new QTreeWidgetItem(tree, {QString("S%1").arg(i), QString::number(i)});
            new QTreeWidgetItem(rowList, {QString("Crop %1").arg(i)});
            list->addItem(QString("Row %1").arg(i));
        }
        // Wider than the view: the horizontal bar shows too.
        tree->setColumnWidth(0, 900);
        // All four views share one 300×200 rectangle, too small for 30 rows, so each needs a
        // vertical bar.
        tree->setGeometry(0, 0, 300, 200);
        rowList->setGeometry(0, 0, 300, 200);
        list->setGeometry(0, 0, 300, 200);
        table->setGeometry(0, 0, 300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        for (QTreeWidget* t : {tree, rowList})
            QVERIFY2(t->visualItemRect(t->topLevelItem(0)).height() >= touch::kFingerRow, qPrintable(t->objectName()));
        QVERIFY(list->visualItemRect(list->item(0)).height() >= touch::kFingerRow);
        QVERIFY(table->rowHeight(0) >= touch::kFingerRow);
        // The list is spelled out because a braced list of four different pointer types cannot be
        // deduced as one.
        for (QAbstractScrollArea* area : std::initializer_list<QAbstractScrollArea*>{tree, rowList, list, table}) {
            QVERIFY(area->verticalScrollBar()->isVisible());
            QVERIFY(area->verticalScrollBar()->width() >= touch::kFingerRow);
        }
        QVERIFY(tree->horizontalScrollBar()->isVisible());
        QVERIFY(tree->horizontalScrollBar()->height() >= touch::kFingerRow);
    }

    void stationMenus_entriesFitAFinger() {
        FormSandbox box;
        auto form = box.makeForm();
        const QList<QMenu*> menus = form->findChildren<QMenu*>();
        QVERIFY(!menus.isEmpty());
        for (QMenu* m : menus) {
            checkMenu(m);
            // A failed QVERIFY returns only from checkMenu, so the loop stops itself after the
            // first failing menu.
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_MAIN(TouchStyleTest)
#include "tst_touchstyle.moc"
