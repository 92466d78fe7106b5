/*
 * Tests the crop picker, which shows the store's crops as buttons, six to a page, with next and
 * previous page buttons. Clicking a crop button selects that crop in the store and closes the
 * picker with iFlag "Next". Batch mode (1) also shows a run-stored-setting button. It opens the
 * stored program list, confirms the chosen program in a parameter editor, copies it into the store
 * and rewrites the program file; mode 0 hides that button. Each test fills the store with
 * fillCrops, hands it over with setCropPara and clicks buttons. Nested modal dialogs are answered
 * by handlers queued with driver::onModal before the click that opens them.
 */
#include "SetupScript.h"
#include "StoreTestFiles.h"
#include "dialogs/CropPicker.h"
#include "dialogs/CropParameterEditor.h"
#include "dialogs/StoredProgramList.h"
#include "platform/UiCall.h"

#include <QTreeWidget>
#include <QtTest>

namespace {

void fillCrops(SettingsStore& store, int n) {
    // Crop i is named Crop<i+1> and has delay 100+i at index 3, so the delay copied into the store
    // shows which crop was picked (for example, 110 for the eleventh crop).
    store.m_iSize = n;
    for (int i = 0; i < n; ++i)
        store.cropParam[i] = {
            QString("Crop%1").arg(i + 1), "5", "40", QString::number(100 + i), "12", "13", ""};
}

QStringList visibleButtons(const CropPicker& list) {
    // Counts only buttons that are both shown and enabled, which are the crop buttons in use on
    // the current page.
    QStringList names;
    for (QPushButton* b : list.sButton)
        if (!b->isHidden() && b->isEnabled())
            names << b->text();
    return names;
}

// Two header lines followed by two seven-value rows, all ending in CRLF. Comparing the whole byte
// array later proves whether the file was rewritten.
const QByteArray kPrograms = "//----//\r\n// stored programs\r\n"
                             "Alpha,3,60,20,150,7,8\r\n"
                             "Beta,9,90,30,120,11,12\r\n";

} // namespace

class CropPickerTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        driver::resetTimeouts();
        SettingsStore::authoCode = "mopwhirly";
    }
    void cleanup() { driver::verifyAllStepsRanServingHandOvers(); }

    void pages_data() {
        // The expected pages are crops/6 rounded up, and onLastPage is crops - 6*(pages-1). For
        // example, 50 crops give 9 pages with 2 crops on the last; 0 crops give no pages.
        QTest::addColumn<int>("crops");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("onLastPage");
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("six: one page") << 6 << 1 << 6;
        QTest::newRow("seven: second page has one") << 7 << 2 << 1;
        QTest::newRow("twelve: two full pages") << 12 << 2 << 6;
        QTest::newRow("fifty") << 50 << 9 << 2;
    }
    void pages() {
        QFETCH(int, crops);
        QFETCH(int, pages);
        QFETCH(int, onLastPage);
        StoreSandbox box;
        SettingsStore store;
        fillCrops(store, crops);
        CropPicker list(1);
        list.setCropPara(&store);
        QCOMPARE(list.iPageMax, pages);
        QVERIFY(list.btPrevPage->isHidden());
        QCOMPARE(!list.btNextPage->isHidden(), pages > 1);
        QCOMPARE(visibleButtons(list).size(), qMin(crops, 6));

        // Pages are counted from 0: after p clicks on next, the picker is on page p. Next
        // disappears on the last page, and previous is shown from page 1 onward.
        for (int p = 1; p < pages; ++p) {
            list.btNextPage->click();
            QCOMPARE(list.iCurrent_Page, p);
            QVERIFY(!list.btPrevPage->isHidden());
            QCOMPARE(list.btNextPage->isHidden(), p == pages - 1);
        }
        if (pages > 0) {
            const QStringList shown = visibleButtons(list);
            QCOMPARE(shown.size(), onLastPage);
            // The last page starts with crop 6*(pages-1)+1, for example Crop49 when there are
            // fifty crops.
            QCOMPARE(shown.first(), QString("Crop%1").arg(6 * (pages - 1) + 1));
        }
        // Walking back to page 0 hides previous again, and every page before the last shows all
        // six buttons.
        for (int p = pages - 2; p >= 0; --p) {
            list.btPrevPage->click();
            QCOMPARE(list.iCurrent_Page, p);
            QVERIFY(!list.btNextPage->isHidden());
            QCOMPARE(list.btPrevPage->isHidden(), p == 0);
        }
        if (pages > 1)
            QCOMPARE(visibleButtons(list).size(), 6);
    }

    void cropButton_onSecondPage_selectsThatCrop() {
        StoreSandbox box;
        SettingsStore store;
        fillCrops(store, 12);
        // On page 1, button 4 is crop index 6+4 = 10 (Crop11). Its delay "175" is copied into
        // store.iDelaytime. The picker reports Cancel, while iFlag "Next" marks the crop choice.
        store.cropParam[10][3] = "175";
        CropPicker list(0);
        list.setCropPara(&store);
        list.btNextPage->click();
        list.sButton[4]->click(); // the eleventh crop
        QCOMPARE(store.iSelected(), 10);
        QCOMPARE(store.Cropname, QString("Crop11"));
        QCOMPARE(store.iDelaytime, 175);
        QCOMPARE(list.iFlag, QString("Next"));
        QCOMPARE(list.dialogResult(), DialogResult::Cancel);
    }

    void cropButton_delayNotANumber_keepsDelayInForce() {
        StoreSandbox box;
        SettingsStore store;
        fillCrops(store, 2);
        // "fast" is not a number, so iDelaytime keeps 250 while the selection still moves to crop
        // 1.
        store.cropParam[1][3] = "fast";
        store.iDelaytime = 250;
        CropPicker list(0);
        list.setCropPara(&store);
        list.sButton[1]->click();
        QCOMPARE(store.iSelected(), 1);
        QCOMPARE(store.iDelaytime, 250);
    }

    void previousPage_endsWithRetryAndBack() {
        StoreSandbox box;
        SettingsStore store;
        fillCrops(store, 3);
        CropPicker list(1);
        list.setCropPara(&store);
        QVERIFY(list.btPrevious->isDefault());
        // ShowDialog runs its own event loop, so the click is posted with a zero timer that fires
        // inside that loop. Previous ends the dialog with Retry and iFlag "Back".
        QTimer::singleShot(0, list.btPrevious, &QPushButton::click);
        QCOMPARE(list.ShowDialog(), DialogResult::Retry);
        QCOMPARE(list.iFlag, QString("Back"));
    }

    void runStoredSetting_onlyInBatchMode() {
        StoreSandbox box;
        SettingsStore store;
        fillCrops(store, 3);
        CropPicker totalize(0), batch(1);
        totalize.setCropPara(&store);
        batch.setCropPara(&store);
        // Only batch mode shows the run-stored-setting button. The window has no close button.
        QVERIFY(totalize.btRunStored->isHidden());
        QVERIFY(!batch.btRunStored->isHidden());
        QCOMPARE(totalize.windowTitle(), QString("Croplist"));
        QVERIFY(!(totalize.windowFlags() & Qt::WindowCloseButtonHint));
    }

    void runStoredSetting_appliesProgramButNotGaps_andRewritesFile() {
        StoreSandbox box;
        box.write("stored program.txt", kPrograms);
        SettingsStore store;
        fillCrops(store, 3);
        // iSelected 2 and iDelaytime 250 are set first, so the test can show which values the
        // stored program replaces and which it leaves alone.
        store.setiSelected(2);
        store.iDelaytime = 250;
        CropPicker list(1);
        list.setCropPara(&store);

        // The editor handler is queued inside the list handler, so it is waiting just before
        // Select opens the editor. The editor is confirmed without changes.
        driver::onModal<StoredProgramList>([](StoredProgramList* p) {
            p->lstvProgram->setCurrentItem(p->lstvProgram->topLevelItem(1));
            p->iSelected = 1;
            driver::onModal<CropParameterEditor>([](CropParameterEditor* editor) { editor->btOK->click(); });
            p->btSelect->click();
        });
        list.btRunStored->click();

        // The Beta row gives the name, sensitivity 9, speeds 90 and 30, and delay 120. The crop
        // selection (index 2) is not replaced.
        QCOMPARE(store.Cropname, QString("Beta"));
        QCOMPARE(store.Sensi(), QString("9"));
        QCOMPARE(store.feedSpeed_h(), QString("90"));
        QCOMPARE(store.feedSpeed_l(), QString("30"));
        QCOMPARE(store.iDelaytime, 120);
        QCOMPARE(store.iSelected(), 2); // the crop choice and its gaps stay
        QCOMPARE(list.iFlag, QString("storePrm"));
        QCOMPARE(list.dialogResult(), DialogResult::Cancel);
        // Rewritten with the store's own header and both programs.
        const QByteArray file = box.read("stored program.txt");
        // The file is rewritten with the store's own header followed by both program rows, each
        // ending in CRLF.
        QVERIFY(file.contains("Vostrelan Inc"));
        QVERIFY(file.contains("Alpha,3,60,20,150,7,8\r\nBeta,9,90,30,120,11,12\r\n"));
    }

    void runStoredSetting_exitOrNoFile_listStaysOpen() {
        StoreSandbox box;
        SettingsStore store;
        fillCrops(store, 3);
        store.Cropname = "Crop1";
        CropPicker list(1);
        list.setCropPara(&store);

        // Without the program file, only the notice "No Stored program !" appears. The picker
        // stays open (result None), although iFlag already reads "storePrm".
        auto seen = std::make_shared<QStringList>();
        script::frame(seen);
        list.btRunStored->click();
        QCOMPARE(*seen, QStringList{"No Stored program !"});
        QCOMPARE(list.dialogResult(), DialogResult::None);
        QCOMPARE(list.iFlag, QString("storePrm"));

        // With the file present, Exit on the list leaves the crop name and the file's bytes
        // unchanged, and the picker stays open.
        box.write("stored program.txt", kPrograms);
        driver::onModal<StoredProgramList>([](StoredProgramList* p) { p->btExit->click(); });
        list.btRunStored->click();
        QCOMPARE(list.dialogResult(), DialogResult::None);
        QCOMPARE(store.Cropname, QString("Crop1"));
        QCOMPARE(box.read("stored program.txt"), kPrograms);
    }
};

QTEST_MAIN(CropPickerTest)
#include "tst_croppicker.moc"
