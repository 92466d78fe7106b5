/*
 * Exercises the counter setup sheet against a settings store holding one crop row. It covers the
 * low feed speed derived from the high one, the totalize and batch layouts, keypad edits with
 * their limits and code prompt, and saving the row to "stored program.txt". Each test fills the
 * store with oneCrop, then calls setCropPara with 0 for the totalize sheet or 1 for batch. Keypad,
 * code and program-name answers are queued with the script helpers before the click that opens
 * each prompt, and cleanup checks that every queued step was used. StoreSandbox gives a test its
 * own files and records the message boxes shown.
 */
#include "SetupScript.h"
#include "StoreTestFiles.h"
#include "dialogs/SetupField.h"
#include "dialogs/CounterSetupSheet.h"
#include "platform/UiCall.h"

#include <QtTest>

namespace {

// Row 1 holds name, sensitivity, high speed, then three values the sheet shows unchanged, while
// row 0 stays empty. Both sheets in the layout test show row 1's values, so the row comes from
// setiSelected, whatever the second argument of setCropPara is.
void oneCrop(SettingsStore& store, const QString& speed) {
    store.m_iSize = 2;
    store.cropParam[1] = {"Wheat", "2", speed, "180", "5", "6", ""};
    store.setiSelected(1);
}

} // namespace

class SetupSheetTest : public QObject {
    Q_OBJECT
private slots:
    void init() { script::initWithCodeEntered(); }
    void cleanup() { driver::verifyAllStepsRanServingHandOvers(); }

    // Each row pairs a high speed with the low speed the sheet must derive when the row is loaded:
    // 30 gives 10 and 200 gives 66, while 10, 1 and a non-numeric text all give 4, and 11 gives 3
    // as its row name notes.
    void lowSpeedRule_data() {
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("low");
        QTest::newRow("30") << "30"
                            << "10";
        QTest::newRow("10") << "10"
                            << "4";
        QTest::newRow("11 falls below 4") << "11"
                                          << "3";
        QTest::newRow("1") << "1"
                           << "4";
        QTest::newRow("200") << "200"
                             << "66";
        QTest::newRow("not a number") << "fast"
                                      << "4";
    }
    void lowSpeedRule() {
        QFETCH(QString, high);
        QFETCH(QString, low);
        SettingsStore store;
        oneCrop(store, high);
        CounterSetupSheet sheet;
        sheet.setCropPara(&store, 1);
        QCOMPARE(sheet.FeedValue_h(), high);
        QCOMPARE(sheet.FeedValue_l(), low);
    }

    // Both sheets read the same store and differ only in mode. In totalize the low-speed button,
    // Save Setting and the High and Low labels are hidden, while gaps and sensitivity still come
    // from the row.
    void showsCropAndHidesBatchControlsInTotalize() {
        SettingsStore store;
        oneCrop(store, "30");
        CounterSetupSheet totalize, batch;
        totalize.setCropPara(&store, 0);
        batch.setCropPara(&store, 1);
        QCOMPARE(totalize.lblHoriGap->text(), QString("5"));
        QCOMPARE(totalize.lblVertGap->text(), QString("6"));
        QCOMPARE(totalize.SenValue(), QString("2"));
        for (QWidget* w : std::initializer_list<QWidget*>{totalize.tbFeedLow, totalize.btSaveSetting,
                                                          totalize.lblHigh, totalize.lblLow})
            QVERIFY(w->isHidden());
        QVERIFY(!batch.tbFeedLow->isHidden() && !batch.btSaveSetting->isHidden());
        QCOMPARE(totalize.windowTitle(), QString("Totalize Setting Dialog"));
    }

    // Walks one sheet through four keypad entries. The low speed derived from each accepted high
    // speed replaces whatever was set before.
    void highSpeed_okSetsLowAgain_otherEndKeepsHigh() {
        StoreSandbox box;
        SettingsStore store;
        oneCrop(store, "30");
        CounterSetupSheet sheet;
        sheet.setCropPara(&store, 1);

        // A low speed set by hand is replaced when the high speed changes.
        script::keypad("7");
        sheet.tbFeedLow->click();
        QCOMPARE(sheet.FeedValue_l(), QString("7"));

        // KeypadSeen records the prompt and the bounds the keypad was opened with: the lower bound
        // is the current low speed of 7, and the upper bound is 200.
        auto seen = std::make_shared<script::KeypadSeen>();
        script::keypad("90", seen);
        sheet.tbFeedHigh->click();
        QCOMPARE(seen->prompt, QString("Feed Speed High"));
        QCOMPARE(seen->low, 7);
        QCOMPARE(seen->up, 200);
        QCOMPARE(sheet.FeedValue_h(), QString("90"));
        // 90 gives a low speed of 30, just as 30 gives 10 in lowSpeedRule, and this replaces the 7
        // set by hand.
        QCOMPARE(sheet.FeedValue_l(), QString("30"));

        script::keypad("5"); // below the low speed: refused
        sheet.tbFeedHigh->click();
        QCOMPARE(sheet.FeedValue_h(), QString("90"));
        QCOMPARE(sheet.FeedValue_l(), QString("30"));

        // Above the upper bound the sheet shows a message box, with two spaces before the number,
        // and keeps 90.
        script::keypad("201");
        sheet.tbFeedHigh->click();
        QCOMPARE(box.boxes.box().shown.back().text, QString("Maximum value is  200"));
        QCOMPARE(sheet.FeedValue_h(), QString("90"));
    }

    // The low-speed keypad is bounded from 1 up to the current high speed of 30, so 31 is refused
    // and the derived 10 stays.
    void lowSpeed_limitedByHigh() {
        StoreSandbox box;
        SettingsStore store;
        oneCrop(store, "30");
        CounterSetupSheet sheet;
        sheet.setCropPara(&store, 1);
        auto seen = std::make_shared<script::KeypadSeen>();
        script::keypad("31", seen);
        sheet.tbFeedLow->click();
        QCOMPARE(seen->prompt, QString("Feed Speed Low"));
        QCOMPARE(seen->low, 1);
        QCOMPARE(seen->up, 30);
        QCOMPARE(sheet.FeedValue_l(), QString("10"));
    }

    // These are static members of SettingsStore, so each test that wants a code prompt sets them
    // itself.
    void speeds_wrongCodeChangesNothing() {
        StoreSandbox box;
        SettingsStore store;
        oneCrop(store, "30");
        SettingsStore::authoCode = "secret";
        SettingsStore::authoCode_input = "";
        SettingsStore::Operator_Name = "op";
        CounterSetupSheet sheet;
        sheet.setCropPara(&store, 1);
        auto seen = std::make_shared<QStringList>();
        script::code("nope");
        // frame collects the notices shown in frame windows. The wrong code yields exactly one
        // notice and leaves the high speed at 30.
        script::frame(seen);
        sheet.tbFeedHigh->click();
        QCOMPARE(*seen, QStringList{"Wrong Authorized Code !"});
        QCOMPARE(sheet.FeedValue_h(), QString("30"));
    }

    // The saved line is name, sensitivity, high, derived low, then the three shown values; the
    // row's seventh field is not written. With high 60 the low becomes 20, giving
    // "Crop-01,2,60,20,180,5,6" for an empty name. A new file begins with a comment header whose
    // last line ends in "//".
    void saveSetting_emptyNameStoresCrop01_onceOnly() {
        StoreSandbox box;
        SettingsStore store;
        oneCrop(store, "30");
        CounterSetupSheet sheet;
        sheet.setCropPara(&store, 1);
        script::keypad("60");
        sheet.tbFeedHigh->click();

        auto label = std::make_shared<QString>();
        script::inputForm("", true, label);
        sheet.btSaveSetting->click();
        QCOMPARE(*label, QString("Program Name:"));
        const QByteArray file = box.read("stored program.txt");
        QVERIFY(file.startsWith("//"));
        QVERIFY(file.endsWith("//\r\nCrop-01,2,60,20,180,5,6\r\n"));
        // Saved and disabled, the button cannot store the same program a second time until OK
        // resets it.
        QCOMPARE(sheet.btSaveSetting->text(), QString("Saved"));
        QVERIFY(!sheet.btSaveSetting->isEnabled());

        // "OK" gives the button back for the next showing.
        sheet.btOK->click();
        QCOMPARE(sheet.iFlag, QString("OK"));
        QCOMPARE(sheet.dialogResult(), DialogResult::OK);
        QCOMPARE(sheet.btSaveSetting->text(), QString("Save Setting"));
        QVERIFY(sheet.btSaveSetting->isEnabled());
    }

    // With a code set, the code prompt comes first, and the name prompt then reads " Program
    // Name:" with a leading space. The comma in "Wheat, late" is dropped so the name stays one
    // field, and the row is appended after the existing ones.
    void saveSetting_appendsNamedProgram_afterCodePrompt() {
        StoreSandbox box;
        box.write("stored program.txt", "// programs\r\nAlpha,3,60,20,150,7,8\r\n");
        SettingsStore store;
        oneCrop(store, "30");
        SettingsStore::authoCode = "secret";
        SettingsStore::authoCode_input = "";
        SettingsStore::Operator_Name = "op";
        CounterSetupSheet sheet;
        sheet.setCropPara(&store, 1);
        auto label = std::make_shared<QString>();
        script::code("secret");
        script::inputForm("Wheat, late", true, label);
        sheet.btSaveSetting->click();
        QCOMPARE(*label, QString(" Program Name:"));
        QCOMPARE(box.read("stored program.txt"),
                 QByteArray("// programs\r\nAlpha,3,60,20,150,7,8\r\nWheat late,2,30,10,180,5,6\r\n"));
    }

    // Without the settings folder the write fails. The sheet reports this in a message box and
    // leaves Save Setting enabled for another try.
    void saveSetting_failedWriteIsReported() {
        StoreSandbox box;
        box.removeSettingsFolder();
        SettingsStore store;
        oneCrop(store, "30");
        CounterSetupSheet sheet;
        sheet.setCropPara(&store, 1);
        script::inputForm("P1");
        sheet.btSaveSetting->click();
        QCOMPARE(box.boxes.box().shown.back().text, QString("Save setting is failed !"));
        QCOMPARE(sheet.btSaveSetting->text(), QString("Save Setting"));
        QVERIFY(sheet.btSaveSetting->isEnabled());
    }

    // A 51st program would make the reader stop and hide all of them; a name beginning with "/" would be
    // read back as a comment. Both are refused and the file stays as it was.
    void saveSetting_refusals_data() {
        QTest::addColumn<int>("programs");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice"); // empty: saved
        QTest::newRow("49 stored: the 50th is saved") << 49 << "P50" << "";
        QTest::newRow("50 stored: refused") << 50 << "P51" << "Stored programs are full (50) ! Delete one first.";
        QTest::newRow("name beginning with /") << 3 << "/late" << "A name cannot begin with \"/\" !";
    }
    // Builds a file of the given number of programs named P1, P2 and so on. A refused name leaves
    // the file byte for byte as written and the button unchanged. A saved name is read back to
    // show that the reader still accepts every row, now one more.
    void saveSetting_refusals() {
        QFETCH(int, programs);
        QFETCH(QString, name);
        QFETCH(QString, notice);
        StoreSandbox box;
        QByteArray file = "// programs\r\n";
        for (int i = 1; i <= programs; ++i)
            file += "P" + QByteArray::number(i) + ",3,60,20,150,7,8\r\n";
        box.write("stored program.txt", file);
        SettingsStore store;
        oneCrop(store, "30");
        CounterSetupSheet sheet;
        sheet.setCropPara(&store, 1);
        auto seen = std::make_shared<QStringList>();
        script::inputForm(name);
        // The "/" refusal appears as a frame notice and the full-list refusal in a message box, so
        // each is read from its own recorder.
        if (name.startsWith('/'))
            script::frame(seen);
        sheet.btSaveSetting->click();
        if (notice.isEmpty()) {
            QCOMPARE(box.read("stored program.txt"), file + name.toUtf8() + ",2,30,10,180,5,6\r\n");
            QCOMPARE(sheet.btSaveSetting->text(), QString("Saved"));
            SettingsStore back;
            QVERIFY(back.readStoredPrm("stored program.txt"));
            QCOMPARE(back.m_iSize, programs + 1);
            return;
        }
        QCOMPARE(box.read("stored program.txt"), file);
        QCOMPARE(sheet.btSaveSetting->text(), QString("Save Setting"));
        const QString shown = name.startsWith('/') ? seen->value(0) : box.boxes.box().shown.back().text;
        QCOMPARE(shown, notice);
    }

    // ShowDialog runs its own event loop, so the Back click is posted with a zero timer and fires
    // only once that loop runs. Back then ends the dialog with Cancel.
    void back_endsWithCancel() {
        SettingsStore store;
        oneCrop(store, "30");
        CounterSetupSheet sheet;
        sheet.setCropPara(&store, 0);
        QTimer::singleShot(0, sheet.btBack, &QPushButton::click);
        QCOMPARE(sheet.ShowDialog(), DialogResult::Cancel);
        QCOMPARE(sheet.iFlag, QString("Back"));
    }
};

QTEST_MAIN(SetupSheetTest)
#include "tst_setupsheet.moc"
