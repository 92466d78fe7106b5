/*
 * Tests PacketEntryForm with a SettingsStore handed over by passPt: how a scanned packet code is
 * split according to the store's PacketBarcode layout and checked against the form's source ID,
 * the numeric checks on the count fields, the Ok/Next/Cancel results and their defaults, focus
 * moving from field to field, and the keypad opened by tapping a count field. Notices are caught
 * by script::frame or MessageBoxScript and keypad input is supplied by script::keypad, so no test
 * waits for an operator. Most tests show the form non-modally through ShownForm;
 * buttons_defaultsAndResults runs it modally with ShowDialog.
 */
#include "SetupScript.h"
#include "StoreTestFiles.h"
#include "dialogs/PacketEntryForm.h"
#include "platform/UiCall.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using Layout = std::array<int, 6>;
// Registers the six-entry barcode layout so it can be a QFETCH column.
Q_DECLARE_METATYPE(Layout)

namespace {

// The form shown (not modal) and active, so that focus moves can be checked.
struct ShownForm {
    // Shows the form non-modally, makes it the active window and puts focus in the packet ID box,
    // since focusWidget() checks need an active window; the source defaults to L7, which the scan
    // rows treat as matching.
    explicit ShownForm(SettingsStore& store, const QString& source = "L7") {
        form.passPt(&store);
        form.setSourceID(source);
        form.show();
        QApplication::setActiveWindow(&form);
        form.tbPacketID->setFocus();
    }
    // Types the code into the packet ID box and presses Return, as a scanner would, which starts
    // the form's scan handling.
    void scan(const QString& code) {
        QTest::keyClicks(form.tbPacketID, code);
        QTest::keyClick(form.tbPacketID, Qt::Key_Return);
    }
    PacketEntryForm form;
};

} // namespace

class PacketEntryFormTest : public QObject {
    Q_OBJECT
private slots:
    void init() { driver::resetTimeouts(); }
    void cleanup() { driver::verifyAllStepsRanServingHandOvers(); }

    // The rows expect an empty string to count as a number and a sign, blank, letter or non-ASCII
    // digit not to.
    void isNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("digits") << "0123" << true;
        QTest::newRow("letter") << "12a" << false;
        QTest::newRow("minus") << "-1" << false;
        QTest::newRow("blank") << "1 2" << false;
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("\u0663") << false;
    }
    void isNumber() {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(PacketEntryForm::isNumber(text), number);
    }

    // An empty expected packet ID means the scan was refused.
    void scan_data() {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("packetId");  // field after the scan ("" when refused)
        QTest::addColumn<QString>("seeds");     // "4.Seed No./Packet"
        QTest::addColumn<QString>("message");   // notice shown, if any
        QTest::addColumn<QString>("packetSid"); // store's PacketSID afterwards
        // The first entry of each layout matches the number of ';'-separated items its accepted
        // scans carry.
        const Layout one{1, 1, 0, 0, 0, 0};
        const Layout threeItems{3, 1, 2, 4, 0, 0};
        QTest::newRow("one item, whole scan") << one << "P12"
                                              << "P12"
                                              << ""
                                              << ""
                                              << "";
        // Even with a one-item layout, text before the first ';' becomes the packet ID and the
        // text after it lands in PacketSID.
        QTest::newRow("one item, delimiter still splits") << one << "P12;X9"
                                                          << "P12"
                                                          << ""
                                                          << ""
                                                          << "X9";
        // A leading ';' does not split here: the whole ";P12" is kept as the packet ID.
        QTest::newRow("one item, delimiter first is kept") << one << ";P12"
                                                           << ";P12"
                                                           << ""
                                                           << ""
                                                           << "";
        QTest::newRow("two items, source first") << Layout{2, 2, 1, 0, 0, 0} << "L7;P5"
                                                 << "P5"
                                                 << ""
                                                 << ""
                                                 << "L7";
        // L8 differs from the form's source L7, so the scan is refused with a notice, yet
        // PacketSID still takes L8.
        QTest::newRow("two items, other source") << Layout{2, 1, 2, 0, 0, 0} << "P5;L8"
                                                 << ""
                                                 << ""
                                                 << "SourceID not Match !"
                                                 << "L8";
        QTest::newRow("three items") << threeItems << "P12;L7;50"
                                     << "P12"
                                     << "50"
                                     << ""
                                     << "L7";
        QTest::newRow("three items, other source") << threeItems << "P12;L8;50"
                                                   << ""
                                                   << ""
                                                   << "SourceID not Match !"
                                                   << "L8";
        // Three items expected but no delimiter: refused, and nothing reaches PacketSID.
        QTest::newRow("three items, no delimiter") << threeItems << "P12"
                                                   << ""
                                                   << ""
                                                   << "Illegal PacketID Barcode !"
                                                   << "";
        QTest::newRow("three items, delimiter first") << threeItems << ";P12;L7"
                                                      << ""
                                                      << ""
                                                      << "Illegal PacketID Barcode !"
                                                      << "";
        QTest::newRow("three items, two given") << threeItems << "P12;L7"
                                                << ""
                                                << ""
                                                << "Illegal PacketID Barcode !"
                                                << "";
        // The packet ID and seeds are taken from fixed positions, not from scan order: here P9,
        // the second item, and 120, the fifth.
        QTest::newRow("five items in another order") << Layout{5, 2, 1, 5, 6, 4} << "L7;P9;Row3;late;120"
                                                     << "P9"
                                                     << "120"
                                                     << ""
                                                     << "L7";
        // Items the layout does not pick, such as the sixth, are ignored.
        QTest::newRow("six items, sixth unused") << Layout{6, 1, 2, 4, 0, 0} << "P9;L7;80;a;b;c"
                                                 << "P9"
                                                 << "80"
                                                 << ""
                                                 << "L7";
    }
    void scan() {
        QFETCH(Layout, layout);
        QFETCH(QString, code);
        QFETCH(QString, packetId);
        QFETCH(QString, seeds);
        QFETCH(QString, message);
        QFETCH(QString, packetSid);
        SettingsStore store;
        store.PacketBarcode = layout;
        ShownForm f(store);
        auto seen = std::make_shared<QStringList>();
        // The catcher is installed only when a notice is expected; otherwise seen stays empty and
        // must equal "".
        if (!message.isEmpty())
            script::frame(seen);
        f.scan(code);
        QCOMPARE(seen->join(""), message);
        QCOMPARE(f.form.PacketID(), packetId);
        QCOMPARE(f.form.NoPacket(), seeds);
        QCOMPARE(store.PacketSID, packetSid);
        // A refused scan leaves the packet ID box editable with focus in it; an accepted one
        // copies the ID to store.PacketID, locks the box and moves focus to the packet count box.
        if (packetId.isEmpty()) {
            QVERIFY(!f.form.tbPacketID->isReadOnly());
            QCOMPARE(f.form.focusWidget(), f.form.tbPacketID);
        } else {
            QCOMPARE(store.PacketID, packetId);
            QVERIFY(f.form.tbPacketID->isReadOnly());
            QCOMPARE(f.form.focusWidget(), f.form.tbPacketNo);
        }
    }

    // Under this layout Row3 and late, the third and fourth items, fill Location and Remark.
    void scan_fiveItems_fillLocationAndRemark() {
        SettingsStore store;
        store.PacketBarcode = {5, 2, 1, 5, 6, 4};
        ShownForm f(store);
        f.scan("L7;P9;Row3;late;120");
        QCOMPARE(f.form.Location(), QString("Row3"));
        QCOMPARE(f.form.Remark(), QString("late"));
    }

    void scan_emptyOrNoLayout_doesNothing() {
        SettingsStore store;
        store.PacketBarcode = {1, 1, 0, 0, 0, 0};
        ShownForm f(store);
        f.scan("");
        QVERIFY(!f.form.tbPacketID->isReadOnly());
        QCOMPARE(f.form.focusWidget(), f.form.tbPacketID);

        // The form reads the layout through the store pointer at scan time, so changing it here
        // affects the next scan.
        store.PacketBarcode = {0, 0, 0, 0, 0, 0};
        f.scan("P1");
        QVERIFY(!f.form.tbPacketID->isReadOnly());
        QCOMPARE(f.form.dialogResult(), DialogResult::None); // Enter never reaches "Ok"
    }

    // store.myPackAl holds IDs already in the batch; packetidScan reports whether an ID is among
    // them.
    void duplicateScan_isClearedAndShown_untilNextKey() {
        SettingsStore store;
        store.PacketBarcode = {1, 1, 0, 0, 0, 0};
        store.myPackAl << "P01"
                       << "P02";
        ShownForm f(store);
        QVERIFY(f.form.packetidScan("P02"));
        QVERIFY(!f.form.packetidScan("P03"));
        // Scanning a listed ID clears the box and shows the duplicate label, which the next key
        // press hides again.
        f.scan("P02");
        QVERIFY(!f.form.lblDupScan->isHidden());
        QCOMPARE(f.form.lblDupScan->text(), QString("Duplicate Scan ! Try Again"));
        QVERIFY(f.form.tbPacketID->text().isEmpty());
        QTest::keyClick(f.form.tbPacketID, Qt::Key_P);
        QVERIFY(f.form.lblDupScan->isHidden());
    }

    // The letter is reported when the next key arrives, not when it is typed, and the field keeps
    // every typed character.
    void countField_letterNoticedAtNextKey() {
        SettingsStore store;
        ShownForm f(store);
        auto seen = std::make_shared<QStringList>();
        QTest::keyClick(f.form.tbPacketNo, Qt::Key_1);
        QTest::keyClick(f.form.tbPacketNo, Qt::Key_A);
        QVERIFY(seen->isEmpty());
        script::frame(seen);
        QTest::keyClick(f.form.tbPacketNo, Qt::Key_2);
        QCOMPARE(*seen, QStringList{"Only number allowed !"});
        QCOMPARE(f.form.PacketNo(), QString("1a2")); // typed as usual
    }

    // Ok with a non-numeric seeds count shows a notice, keeps the form open and puts focus back in
    // that field.
    void okOrNext_refuseTextLeftInACountField() {
        SettingsStore store;
        ShownForm f(store);
        f.form.tbNoPacket->setText("5O");
        auto seen = std::make_shared<QStringList>();
        script::frame(seen);
        f.form.btOk->click();
        QCOMPARE(*seen, QStringList{"Only number allowed !"});
        QCOMPARE(f.form.dialogResult(), DialogResult::None);
        QCOMPARE(f.form.focusWidget(), f.form.tbNoPacket);

        // A value over the 6500 maximum is reported through a message box, not a frame; its text,
        // with two spaces, is compared exactly.
        MessageBoxScript boxes;
        f.form.tbNoPacket->setText("99999999999");
        f.form.btNext->click();
        QCOMPARE(boxes.box().shown.back().text, QString("Maximum value is  6500"));
        QCOMPARE(f.form.dialogResult(), DialogResult::None);
    }

    // Rows: button, count texts before, expected result, expected iNext, and count texts after.
    void buttons_defaultsAndResults_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("packets");
        QTest::addColumn<QString>("seeds");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("packetsAfter");
        QTest::addColumn<QString>("seedsAfter");
        // Ok with an empty or zero count fills the defaults 1 packet and 50 seeds; "00" also
        // counts as zero.
        QTest::newRow("Ok, empty") << "Ok"
                                   << ""
                                   << "" << int(DialogResult::OK) << false << "1"
                                   << "50";
        QTest::newRow("Ok, zero") << "Ok"
                                  << "0"
                                  << "00" << int(DialogResult::OK) << false << "1"
                                  << "50";
        QTest::newRow("Ok, given") << "Ok"
                                   << "3"
                                   << "120" << int(DialogResult::OK) << false << "3"
                                   << "120";
        // Next also fills defaults and returns Cancel with iNext true; Cancel itself leaves iNext
        // false and the empty fields untouched.
        QTest::newRow("Next, empty") << "Next"
                                     << ""
                                     << "" << int(DialogResult::Cancel) << true << "1"
                                     << "50";
        QTest::newRow("Cancel") << "Cancel"
                                << ""
                                << "" << int(DialogResult::Cancel) << false << ""
                                << "";
    }
    void buttons_defaultsAndResults() {
        QFETCH(QString, button);
        QFETCH(QString, packets);
        QFETCH(QString, seeds);
        QFETCH(int, result);
        QFETCH(bool, next);
        QFETCH(QString, packetsAfter);
        QFETCH(QString, seedsAfter);
        SettingsStore store;
        PacketEntryForm form;
        form.passPt(&store);
        form.tbPacketNo->setText(packets);
        form.tbNoPacket->setText(seeds);
        // iNext starts opposite to the expected value, so the test sees the button actually set
        // it.
        form.iNext = !next;
        // A zero timer queues the press until ShowDialog's modal loop is running.
        QTimer::singleShot(0, &form, [&form, button] { QVERIFY(driver::press(&form, button)); });
        QCOMPARE(int(form.ShowDialog()), result);
        QCOMPARE(form.iNext, next);
        QCOMPARE(form.PacketNo(), packetsAfter);
        QCOMPARE(form.NoPacket(), seedsAfter);
    }

    // Next unlocks the packet ID box so the next packet can be scanned.
    void next_unlocksPacketIdForTheNextPacket() {
        SettingsStore store;
        store.PacketBarcode = {1, 1, 0, 0, 0, 0};
        ShownForm f(store);
        f.scan("P01");
        QVERIFY(f.form.tbPacketID->isReadOnly());
        f.form.btNext->click();
        QVERIFY(!f.form.tbPacketID->isReadOnly());
    }

    // After a scan, Return moves focus through packet count, seeds, location and remark to the
    // Next button, where Return acts as Next.
    void scannerDrivenEntry_goesFieldByFieldToNext() {
        SettingsStore store;
        store.PacketBarcode = {1, 1, 0, 0, 0, 0};
        ShownForm f(store);
        f.scan("P01");
        for (QLineEdit* box : {f.form.tbPacketNo, f.form.tbNoPacket, f.form.tbLocation, f.form.tbRemark}) {
            QCOMPARE(f.form.focusWidget(), box);
            QTest::keyClicks(box, box == f.form.tbLocation ? "Row3" : box == f.form.tbRemark ? "dry" : "2");
            QTest::keyClick(box, Qt::Key_Return);
        }
        QCOMPARE(f.form.focusWidget(), f.form.btNext);
        QTest::keyClick(f.form.btNext, Qt::Key_Return);
        QVERIFY(f.form.iNext);
        QCOMPARE(f.form.dialogResult(), DialogResult::Cancel);
        QCOMPARE(f.form.Location(), QString("Row3"));
        QCOMPARE(f.form.Remark(), QString("dry"));
    }

    // Tapping a count field opens the keypad with that field's prompt and limits (packets 0 to
    // 200, seeds 5 to 6500), writes the value back and moves focus on.
    void countTap_opensKeptKeypadWithLimits() {
        StoreSandbox box;
        SettingsStore store;
        ShownForm f(store);
        auto seen = std::make_shared<script::KeypadSeen>();
        script::keypad("12", seen);
        QTest::mouseClick(f.form.tbPacketNo, Qt::LeftButton);
        QCOMPARE(seen->prompt, QString("3. No. of Packet"));
        QCOMPARE(seen->low, 0);
        QCOMPARE(seen->up, 200);
        QCOMPARE(seen->preset, QString());
        QCOMPARE(f.form.PacketNo(), QString("12"));
        QCOMPARE(f.form.focusWidget(), f.form.tbNoPacket);

        script::keypad("4", seen); // below 5 seeds: refused
        QTest::mouseClick(f.form.tbNoPacket, Qt::LeftButton);
        QCOMPARE(seen->low, 5);
        QCOMPARE(seen->up, 6500);
        // A refused keypad value leaves the seeds field empty.
        QVERIFY(f.form.NoPacket().isEmpty());
    }

    // Destroying a form set up with passPt empties the store's batch list.
    void disposal_emptiesTheBatchList() {
        SettingsStore store;
        store.myPackAl << "P01";
        {
            PacketEntryForm form;
            form.passPt(&store);
        }
        QVERIFY(store.myPackAl.isEmpty());
    }

    // setPacketID and setSourceID lock their boxes; the ID keeps its inner blank.
    void writtenFieldsAreLocked() {
        PacketEntryForm form;
        form.setPacketID("P0 3");
        form.setSourceID("B02");
        QVERIFY(form.tbPacketID->isReadOnly());
        QVERIFY(form.tbSourceID->isReadOnly());
        QCOMPARE(form.PacketID(), QString("P0 3"));
        QCOMPARE(form.windowTitle(), QString("Single Batch Form"));
        QVERIFY(form.btOk->isDefault());
    }
};

QTEST_MAIN(PacketEntryFormTest)
#include "tst_packetentryform.moc"
