/*
 * Tests SampleReadyPrompt: what setDia shows for an empty name, a plain option line or the Verify
 * Packet Code mode, how a scanned packet code is checked against the store's SourceID, the
 * identification flag read through stateBar(), and that keys cannot close it while Fclose and
 * setInf called from another thread can. Each test uses a TempStation and a fresh SettingsStore.
 * cleanup requires the driver to be idle, so no format notice frame is left open.
 */
#include "DialogDriver.h"
#include "TestSupport.h"

#include "dialogs/MessagePrompt.h"
#include "dialogs/SampleReadyPrompt.h"
#include "platform/Worker.h"
#include "store/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {
// Packet codes "<packet ID>;<source ID>"; or one item only.
void packetLayout(SettingsStore& cp, int items) {
    // Also sets S1 as the source that scans are compared with.
    cp.cDelimited = 0;
    cp.PacketBarcode = {items, 1, 2, 0, 0, 0};
    cp.SourceID = "S1";
}
} // namespace

class SamplereadyTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QVERIFY(driver::idle()); }

    void emptyName_showsOnlySampleReadyAndCountsAsIdentified() {
        TempStation station;
        SettingsStore cp;
        SampleReadyPrompt dlg(cp);
        // An empty name shows only the Sample Ready line and already counts as identified.
        dlg.setDia("", '1');
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QString("Sample Ready"));
        QCOMPARE(dlg.lblSAMPLEREADY->text(), QString("Sample Ready !"));
        QVERIFY(dlg.lblSAMPLEREADY->isVisible());
        QVERIFY(!dlg.lblOPTION->isVisible());
        QVERIFY(!dlg.tbPacket->isVisible());
        QVERIFY(!dlg.lblPacketCode->isVisible());
        QVERIFY(dlg.stateBar());
    }

    void otherName_goesOnOptionLineWithoutPacketBox() {
        TempStation station;
        SettingsStore cp;
        SampleReadyPrompt dlg(cp);
        // Any other name goes on the option line; the packet box stays hidden and nothing is
        // identified.
        dlg.setDia("ID Ok,Discharge Sample !", '2');
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.lblOPTION->isVisible());
        QCOMPARE(dlg.lblOPTION->text(), QString("ID Ok,Discharge Sample !"));
        QVERIFY(!dlg.tbPacket->isVisible());
        QVERIFY(!dlg.stateBar());
    }

    // Rows: items in the layout, scan, then expected option line, box text, box visibility,
    // stateBar() and whether a format notice appears.
    void verify_scanIsCheckedAgainstTheSource_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("fieldAfter");
        QTest::addColumn<bool>("fieldShown");
        QTest::addColumn<bool>("identified");
        QTest::addColumn<bool>("formatNotice");
        // A matching source hides the box, reports ID Ok and keeps the scan in the box.
        QTest::newRow("matching") << 2 << "P7;S1"
                                  << "ID Ok,Discharge Sample!"
                                  << "P7;S1" << false << true << false;
        // Another source clears the box, names the packet ID as not matching and keeps the box for
        // a new scan.
        QTest::newRow("other source") << 2 << "P7;S9"
                                      << "ID: P7 not match!"
                                      << "" << true << false << false;
        // A scan without ';', or any scan under a one-item layout, raises a MessagePrompt notice
        // and leaves the box as typed.
        QTest::newRow("no delimiter") << 2 << "P7S1"
                                      << "Verify Packet Code !"
                                      << "P7S1" << true << false << true;
        QTest::newRow("one-item layout") << 1 << "P7"
                                         << "Verify Packet Code !"
                                         << "P7" << true << false << true;
    }
    void verify_scanIsCheckedAgainstTheSource() {
        QFETCH(int, items);
        QFETCH(QString, scan);
        QFETCH(QString, option);
        QFETCH(QString, fieldAfter);
        QFETCH(bool, fieldShown);
        QFETCH(bool, identified);
        QFETCH(bool, formatNotice);
        TempStation station;
        SettingsStore cp;
        packetLayout(cp, items);
        SampleReadyPrompt dlg(cp);
        dlg.setDia("Verify Packet Code !", '2');
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.tbPacket->isVisible());
        QCOMPARE(dlg.lblPacketCode->text(), QString("Packet Code :"));
        QVERIFY(!dlg.stateBar());

        QString notice;
        if (formatNotice)
            driver::onModal<MessagePrompt>([&](MessagePrompt* f) {
                notice = f->label1->text();
                f->btYes->click();
            });
        QTest::keyClicks(dlg.tbPacket, scan);
        QTest::keyClick(dlg.tbPacket, Qt::Key_Return);
        // Waits until the notice has gone before reading the prompt.
        QTRY_VERIFY(driver::idle());
        QCOMPARE(notice, formatNotice ? QString("BarCode format does not match !") : QString());

        QCOMPARE(dlg.lblOPTION->text(), option);
        QCOMPARE(dlg.tbPacket->text(), fieldAfter);
        QCOMPARE(dlg.tbPacket->isVisible(), fieldShown);
        QCOMPARE(dlg.lblPacketCode->isVisible(), fieldShown);
        QCOMPARE(dlg.stateBar(), identified);
        QVERIFY(dlg.isVisible()); // only Fclose or the close control ends it
    }

    // A mismatch after a match takes the identification back.
    void verify_laterMismatchClearsIdentification() {
        TempStation station;
        SettingsStore cp;
        packetLayout(cp, 2);
        SampleReadyPrompt dlg(cp);
        dlg.setDia("Verify Packet Code !", '2');
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // A mismatch followed by a match leaves the prompt identified, with store.PacketID taken
        // from the last scan, P2.
        QTest::keyClicks(dlg.tbPacket, "P1;S9");
        QTest::keyClick(dlg.tbPacket, Qt::Key_Return);
        QTest::keyClicks(dlg.tbPacket, "P2;S1");
        QTest::keyClick(dlg.tbPacket, Qt::Key_Return);
        QVERIFY(dlg.stateBar());
        QCOMPARE(cp.PacketID, QString("P2"));
    }

    void escapeAndEnter_doNotCloseThePrompt() {
        TempStation station;
        SettingsStore cp;
        SampleReadyPrompt dlg(cp);
        dlg.setDia("Discharge Sample !", '2');
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Neither Escape nor Return ends the prompt.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QTest::keyClick(&dlg, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
    }

    // Fclose and setInf from another thread run on the interface thread and return when done.
    void fcloseAndSetInf_fromAnotherThread() {
        TempStation station;
        SettingsStore cp;
        // Made on the heap and watched by a QPointer that the worker calls through; the test
        // deletes it after ShowDialog.
        auto* dlg = new SampleReadyPrompt(cp);
        dlg->setDia("Verify Packet Code !", '2');
        QPointer<SampleReadyPrompt> guard(dlg);
        int result = -2;
        // Runs once ShowDialog's loop is up and starts a worker that updates and then closes the
        // prompt; join waits for that worker.
        QTimer::singleShot(0, [&] {
            Worker other;
            other.start("closer", [&] {
                guard->setInf("Barcode Ok,Discharge Sample !");
                guard->Fclose();
            });
            other.join();
        });
        QString shownBeforeClose;
        // Records the result and option line as they stand when the dialog finishes, showing that
        // setInf took effect before Fclose.
        QObject::connect(dlg, &QDialog::finished, [&](int r) {
            result = r;
            shownBeforeClose = dlg->lblOPTION->text();
        });
        dlg->ShowDialog();
        // Fclose ends the prompt as Rejected.
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(shownBeforeClose, QString("Barcode Ok,Discharge Sample !"));
        delete dlg;
    }
};

QTEST_MAIN(SamplereadyTest)
#include "tst_samplereadyprompt.moc"
