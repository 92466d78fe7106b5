/*
 * Tests the station window through a FormSandbox-built form: which menu items each count mode
 * disables, the menu order, the return to the start screen, the code check before "Exit to Desktop
 * ", and view setters called from worker threads. It also covers the sample and message prompts
 * opened and closed from the counting thread, and closing or destroying the window while a
 * counting thread started by startSendThread is still running. The closing tests check the order
 * of steps from inside that thread: the feeder is stopped and the files written before the thread
 * is told to end, and the card is closed afterwards. Each test builds its own sandbox and form,
 * and cleanup clears the global closing flag between tests.
 */
#include "CardFixture.h"
#include "FormSandbox.h"
#include "app/StationWindow.h"
#include "app/PlanRows.h"
#include "app/EnginePrompts.h"
#include "app/StationLifecycle.h"
#include "core/ResultTableModel.h"
#include "devices/CounterCard.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/SampleReadyPrompt.h"
#include "platform/UiCall.h"
#include "platform/Worker.h"
#include "platform/widgets/WorkerPrompt.h"
#include "store/CountRecords.h"
#include "store/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

// The main window's controller: menus, return to the start screen, "Exit to Desktop ", view updates
// from other threads, the prompt threads and closing.
class StationWindowTest : public QObject {
    Q_OBJECT

    template <class T> static T* visibleWindow() {
        // Returns the first visible top-level widget of type T, so a prompt that was hidden but
        // not yet deleted counts as gone.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
                return t;
        return nullptr;
    }

    static QString readFile(const QString& path) {
        QFile f(path);
        // A missing or unreadable file gives an empty string, so the contains() checks below fail
        // instead of stopping the test.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // QtTest calls cleanup after every test function; the closing tests set the global flag, and
    // this keeps it from carrying into the next test.
    void cleanup() { ui::setClosing(false); }

    void menus_enableRulesPerMode_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<QStringList>("disabled");
        // Disabled in every counting mode; after unlockMenus, all but exitToolStripMenuItem stay
        // disabled (see always_disabled).
        const QStringList always{"barcodeFormatToolStripMenuItem", "batchCountModeToolStripMenuItem",
                                 "exitToolStripMenuItem", "printToolStripMenuItem"};
        // Totalize also disables substitute, while the batch modes below disable the feed speed
        // box in its place.
        QTest::newRow("totalize") << '0'
                                  << always + QStringList{"substituteToolStripMenuItem",
                                                          "saveAsToolStripMenuItem",
                                                          "viewSampledDataToolStripMenuItem"};
        for (char m : {'1', '2', '3'})
            QTest::newRow(QByteArray("batch ") + m)
                << m
                << always + QStringList{"saveAsToolStripMenuItem", "viewSampledDataToolStripMenuItem",
                                        "tbFeedSpeed"};
        // In mode '6' only the common items are disabled.
        QTest::newRow("remote") << '6' << always;
    }
    void menus_enableRulesPerMode() {
        QFETCH(char, mode);
        QFETCH(QStringList, disabled);
        FormSandbox box;
        auto form = box.makeForm();
        const QStringList checked{"barcodeFormatToolStripMenuItem",
                                  "batchCountModeToolStripMenuItem",
                                  "exitToolStripMenuItem",
                                  "printToolStripMenuItem",
                                  "substituteToolStripMenuItem",
                                  "saveAsToolStripMenuItem",
                                  "viewSampledDataToolStripMenuItem",
                                  "valveDelayTimeToolStripMenuItem",
                                  "editSeedParaToolStripMenuItem",
                                  "tbFeedSpeed"};
        // Most names are menu actions; tbFeedSpeed is a line edit, so a name that is not an action
        // is looked up as a widget.
        auto enabled = [&](const QString& name) {
            if (auto* a = form->findChild<QAction*>(name))
                return a->isEnabled();
            return form->findChild<QWidget*>(name)->isEnabled();
        };
        form->state().fCountMode = countModeFromChar(mode).value();
        form->lockMenusForCount();
        for (const QString& name : checked)
            QVERIFY2(enabled(name) == !disabled.contains(name), qPrintable(name));

        // After unlocking, every checked item except always_disabled() is enabled, whatever mode
        // was counted.
        form->unlockMenus();
        for (const QString& name : checked)
            QVERIFY2(enabled(name) == !always_disabled().contains(name), qPrintable(name));
    }

    void menus_inTheirOrder() {
        FormSandbox box;
        auto form = box.makeForm();
        QStringList titles;
        for (QAction* a : form->menuBar()->actions())
            titles << a->text();
        // The menu bar also holds the counter and operator entries, and the texts are compared
        // exactly, spacing included.
        QCOMPARE(titles, QStringList({"&Option", "&Set Counter", "&Help", "Counter:  1", "Operator ID : "}));
        QStringList option;
        for (QAction* a : menu(*form, "optionMenu")->actions())
            option << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(option, QStringList({"View Sampled Data", "Save As", "Print", "-", "Edit Seed Para",
                                      "Edit stored Para", "-", "Exit to Desktop "}));
    }

    void backtoMainform_resetsTheCountAndShowsTheStartScreen() {
        FormSandbox box;
        auto form = box.makeForm();
        CountState& s = form->state();
        // Puts the window in the middle of a batch count: three rows with row 2 current, non-zero
        // counters, count not ended, send flag on, plan fields filled and menus locked.
        form->cpData().idMode = IdMode::PacketCodes;
        s.fCountMode = CountMode::MultipleBatch;
        form->hideStartButtons();
        form->layOutCountingScreen();
        form->lockMenusForCount();
        for (int r = 1; r <= 3; ++r)
            form->session().addRow(r, {"S", "P", "1", "5"});
        form->session().makeCurrent(2);
        s.rowCount = 3;
        s.iCurrentNo = 2;
        s.iBatchNo = 3;
        s.subBatchNo = 3;
        s.countEnded = false;
        s._sendContinue = true;
        form->cpData().Location = "L";
        form->cpData().Remark = "R";
        form->cpData().NoperPacket = "5";
        form->cpData().PacketNo = "1";
        label(*form, "lblCountMode")->setText("Batch Mode");

        form->lifecycle().backtoMainform();

        QCOMPARE(s.fCountMode.load(), CountMode::Idle);
        QVERIFY(s.countEnded);
        QVERIFY(!s._sendContinue);
        // The four counters are checked together; their sum is expected to be 0.
        QCOMPARE(s.rowCount.load() + s.iCurrentNo + s.iBatchNo + s.subBatchNo, 0);
        QCOMPARE(form->session().rowCount(), 0);
        QCOMPARE(form->list().model().rowCount(), 0);
        QVERIFY(!form->session().hasCurrentRow());
        QVERIFY(form->cpData().Location.isEmpty() && form->cpData().Remark.isEmpty());
        QVERIFY(form->cpData().NoperPacket.isEmpty() && form->cpData().PacketNo.isEmpty());
        // The mode label is rebuilt from idMode (PacketCodes), not kept from the "Batch Mode" text
        // set before.
        QCOMPARE(label(*form, "lblCountMode")->text(),
                 QString("Count Mode 2:Sample code input and check Packet code required"));
        QVERIFY(form->isOnScreen(button(*form, "ID_bnBATCH")) && form->isOnScreen(label(*form, "lblCountMode")));
        // "Counter State" comes back even after a failed card bring-up.
        QVERIFY(button(*form, "ID_bnCOUNTERSTATE")->isEnabled());
        QVERIFY(!form->isOnScreen(form->list().widget()) && !form->isOnScreen(lineEdit(*form, "tbIDinput")));
        // Both items were disabled by lockMenusForCount and must come back.
        QVERIFY(action(*form, "exitToolStripMenuItem")->isEnabled() && action(*form, "saveAsToolStripMenuItem")->isEnabled());
    }

    void exitToDesktop_needsTheAdministratorCode_data() {
        QTest::addColumn<int>("which"); // 0 administrator, 1 operator, 2 cancelled
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("wrongMessage");
        QTest::newRow("administrator") << 0 << true << false;
        QTest::newRow("operator") << 1 << false << true;
        QTest::newRow("cancelled") << 2 << false << false;
    }
    void exitToDesktop_needsTheAdministratorCode() {
        QFETCH(int, which);
        QFETCH(bool, closes);
        QFETCH(bool, wrongMessage);
        FormSandbox box;
        // makeForm receives the code the password request will answer; an empty optional stands
        // for the cancelled case.
        std::optional<QString> code;
        if (which == 0)
            code = SettingsStore::defaultAdminCode();
        else if (which == 1)
            code = SettingsStore::defaultOperatorCode();
        // Guards the operator row: if the two codes were equal, that row would test nothing.
        QVERIFY(SettingsStore::defaultAdminCode() != SettingsStore::defaultOperatorCode());
        auto form = box.makeForm(code);
        // Drops messages from building the form, so only those from exitToDesktop are counted.
        box.clearMessages();
        form->lifecycle().exitToDesktop();
        QCOMPARE(form->lifecycle().isClosing(), closes);
        QCOMPARE(form->state().ExittoDesk.load(), closes);
        // Each message is a list of lines; the wrong-code message is the single line shown here.
        QCOMPARE(box.messages().contains(QStringList{"Wrong password, try again !"}), wrongMessage);
    }

    void viewUpdates_fromAnotherThreadRunOnTheInterfaceThread() {
        FormSandbox box;
        auto form = box.makeForm();
        // "60" is the high feed speed that the box is reset to later in this test.
        form->cpData().idMode = IdMode::NoCodes;
        form->cpData().setfeedSpeed_h("60");
        Worker engine;
        // Every setter below is called off the interface thread, and the checks that follow read
        // the widgets and the state copies the setters keep.
        engine.start("Send Thread", [&] {
            form->setCounter("12");
            form->setPacketNo("3");
            form->setBatchNo("2");
            form->setFeedSpeed("40"); // the card is not there: its command fails at once
            form->setSampleState("Counting...", ResultList::green());
            form->setDone(true);
            form->setNextVH(true);
            form->setFeedSpeedenable(false);
        });
        // join waits up to 5000 ms and is false if the thread has not ended.
        QVERIFY(engine.join(5000));
        QCOMPARE(label(*form, "lblCountNo")->text(), QString("12"));
        // The setters update the label and also the state copy that the engine reads.
        QCOMPARE(form->state().counterText.get(), QString("12"));
        QCOMPARE(form->state().packetNoText.get(), QString("3"));
        QCOMPARE(form->state().batchNoText.get(), QString("2"));
        QCOMPARE(label(*form, "lblSampleState")->text(), QString("Counting..."));
        QCOMPARE(label(*form, "lblSampleState")->palette().color(QPalette::Window), ResultList::green());
        QVERIFY(button(*form, "btDone")->isEnabled());
        QCOMPARE(label(*form, "lblID")->text(), QString("Source Code"));
        QVERIFY(button(*form, "btNext")->isEnabled());
        // Enabling reset the box to the high speed, and the engine's copy follows.
        QCOMPARE(lineEdit(*form, "tbFeedSpeed")->text(), QString("60"));
        QCOMPARE(form->state().feedSpeedText.get(), QString("60"));
        QVERIFY(!lineEdit(*form, "tbFeedSpeed")->isEnabled());
    }

    void setClose_leavesTheCountAndShowsTheClosingLabel() {
        FormSandbox box;
        auto form = box.makeForm();
        form->state().fCountMode = CountMode::Totalize;
        form->hideStartButtons();
        form->layOutCountingScreen();
        form->session().addRow(1, {"S0001"});
        form->state().rowCount = 1;
        form->state().countEnded = false;
        Worker power;
        // The request comes from a thread other than the interface thread; join allows it 10 s.
        power.start("power", [&] { form->setClose(true); });
        QVERIFY(power.join(10000));
        QCOMPARE(form->state().fCountMode.load(), CountMode::Idle);
        QCOMPARE(form->session().rowCount(), 0);
        QVERIFY(form->isOnScreen(label(*form, "lblClosing")));
        // The start button is hidden and disabled, so no new count can be started while closing.
        QVERIFY(!form->isOnScreen(button(*form, "ID_bnTOTALIZE")));
        QVERIFY(!button(*form, "ID_bnTOTALIZE")->isEnabled());
    }

    void samplePrompt_closedFromAnotherThread_takesItsVerification_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("identified");
        // An empty name leaves nothing to verify, so closing the prompt marks the sample
        // identified; the verify text keeps bIDFlag false.
        QTest::newRow("nothing to verify") << "" << true;
        QTest::newRow("verify") << "Verify Packet Code !" << false;
    }
    void samplePrompt_closedFromAnotherThread_takesItsVerification() {
        QFETCH(QString, name);
        QFETCH(bool, identified);
        FormSandbox box;
        auto form = box.makeForm();
        form->state().fCountMode = CountMode::MultipleBatch;
        // bIDFlag starts false so that a change made by closing the prompt shows.
        form->state().bIDFlag = false;
        Worker engine;
        engine.start("Send Thread", [&] { form->prompts().showSampleReady(name); });
        QVERIFY(engine.join(5000)); // the engine does not wait for the prompt
        // sprdOpen is already true before the window is on screen, which is why the next check
        // waits.
        QVERIFY(form->prompts().sprdOpen());
        QTRY_VERIFY(visibleWindow<SampleReadyPrompt>() != nullptr);
        QVERIFY(QApplication::activeModalWidget() == nullptr); // the operator can still use the window
        QCOMPARE(visibleWindow<SampleReadyPrompt>()->lblPacketCode->isVisibleTo(visibleWindow<SampleReadyPrompt>()),
                 name == "Verify Packet Code !");

        // closeSprd is called from a worker; closedOnReturn shows the prompt is already marked
        // closed when the call returns.
        std::atomic<bool> closedOnReturn{false};
        Worker closer;
        closer.start("Send Thread", [&] {
            form->prompts().closeSprd();
            closedOnReturn = !form->prompts().sprdOpen();
        });
        QVERIFY(closer.join(5000));
        QVERIFY(closedOnReturn);
        // The prompt window is also gone without waiting.
        QVERIFY(visibleWindow<SampleReadyPrompt>() == nullptr);
        QCOMPARE(form->state().bIDFlag.load(), identified);
    }

    void warningPrompt_showsItsLinesUntilClosed() {
        FormSandbox box;
        auto form = box.makeForm();
        Worker engine;
        engine.start("Send Thread", [&] {
            // The first line goes to label1.
            form->prompts().showMessageFrame({"Warning", "Speed or feeding size of gates need for adjusting",
                          "Empty seed in bottom chamber"});
        });
        QVERIFY(engine.join(5000));
        QVERIFY(form->prompts().messFrameOpen());
        QTRY_VERIFY(visibleWindow<MessagePrompt>() != nullptr);
        QCOMPARE(visibleWindow<MessagePrompt>()->label1->text(), QString("Warning"));
        form->prompts().closeMessFrame();
        // Closing from the interface thread takes effect at once.
        QVERIFY(!form->prompts().messFrameOpen());
        QVERIFY(visibleWindow<MessagePrompt>() == nullptr);
        form->prompts().closeMessFrame(); // nothing up: nothing happens
    }

    void closing_stopsFeederThenWritesFilesThenEndsThreads() {
        FormSandbox box;
        CardFixture card;
        QVERIFY2(card.ok(), qPrintable(card.error()));
        auto form = box.makeForm();
        QVERIFY(form->counterCard().isOpen());
        CountState& s = form->state();

        // A finished batch row and a remainder to record.
        s.fCountMode = CountMode::MultipleBatch;
        // The row's cells after its number are source SRC, packet P1, 2 packets of 50, and
        // remainder 17 in the last cell; the id that addRow returns is used to check the row.
        form->session().setChecked(form->session().addRow(1, {"SRC", "P1", "2", "50", "", "", "", "17"}), true);
        s.rowCount = 1;
        form->cpData().Inventory = "17";
        form->cpData().storeRemainder("SRC", QDateTime::currentDateTime());
        const QString dataFile = SettingsStore::Path_Data() + "/" + records::kDataFileName;
        // Removed first, so any data found later was written by the closing.
        QFile::remove(dataFile);
        // SetSpeed returns the applied speed, so the feeder is running before the window closes.
        QCOMPARE(form->counterCard().SetSpeed("40"), 40);

        // What the counting thread sees when it is told to end.
        std::atomic<int> speedAtEnd{-2};
        std::atomic<bool> inventoryAtEnd{false};
        std::atomic<bool> dataAtEnd{false};
        std::atomic<int> updatesAfterEnd{0};
        s._sendContinue = true;
        form->lifecycle().startSendThread([&] {
            // The sample prompt is left up to show that closing takes it down too.
            form->prompts().showSampleReady(""); // a prompt still up when the window closes
            while (s._sendContinue) {
                form->setCounter("1");
                QThread::msleep(5);
            }
            // Read only after _sendContinue is cleared: a speed of 0 and the files already written
            // show both happened before the thread was told to end.
            speedAtEnd = form->counterCard().GetSpeed();
            inventoryAtEnd = readFile(SettingsStore::filePath("Inventory_TS.txt")).contains("SRC;17;");
            // Data rows are written as fields joined by ",\t".
            dataAtEnd = readFile(dataFile).contains("SRC,\tP1,\t2,\t50");
            // Screen changes asked for while the window waits for this thread must not hang it.
            for (int i = 0; i < 20; ++i) {
                form->setCounter("2");
                form->session().setRowColour(ResultList::red());
                form->session().makeCurrent(1);
                ++updatesAfterEnd;
            }
        });
        // Waits for the prompt so the window closes while the prompt is really on screen.
        QTRY_VERIFY(visibleWindow<SampleReadyPrompt>() != nullptr);

        // close() returns true when the close was accepted.
        QVERIFY(form->close());
        QVERIFY(form->lifecycle().isClosing());
        QCOMPARE(speedAtEnd.load(), 0);
        QVERIFY(inventoryAtEnd);
        QVERIFY(dataAtEnd);
        QCOMPARE(updatesAfterEnd.load(), 20);
        QVERIFY(!form->prompts().sprdOpen());
        QVERIFY(visibleWindow<SampleReadyPrompt>() == nullptr);
        QVERIFY(!form->counterCard().isOpen());
    }

    // A counting thread that sends a speed on its way out does not leave the feeder running: the
    // closing stops it once more after the thread has ended.
    void closing_stopsTheFeederAgainAfterTheCountingThreadEnded() {
        FormSandbox box;
        CardFixture card;
        QVERIFY2(card.ok(), qPrintable(card.error()));
        auto form = box.makeForm();
        CountState& s = form->state();
        // -2 sentinel: the thread sets this only after it has been told to end.
        std::atomic<int> sentAtEnd{-2};
        s._sendContinue = true;
        form->lifecycle().startSendThread([&] {
            while (s._sendContinue)
                QThread::msleep(5);
            sentAtEnd = form->counterCard().SetSpeed("40");
        });
        QVERIFY(form->close());
        // The thread's late speed command reached the card, yet the card ends at 0, so the closing
        // stopped the feeder again after joining the thread.
        QCOMPARE(sentAtEnd.load(), 40);
        QCOMPARE(card.machine().cardSpeed(), 0);
        QVERIFY(!form->counterCard().isOpen());
    }

    // One of the engine's own windows ("Adjust parameters", a notice) is up when the window closes:
    // closing takes it down, so the thread waiting for it ends and so does the closing.
    void closing_withAnEngineWindowUpFinishes() {
        FormSandbox box;
        auto form = box.makeForm();
        WorkerPrompt prompt;
        std::atomic<int> result{-2};
        form->state()._sendContinue = true;
        // The worker builds the dialog from the factory and blocks the counting thread until the
        // dialog is done.
        form->lifecycle().startSendThread([&] { result = prompt.run([] { return new QDialog; }); });
        QVERIFY(ui::waitUntil([&] { return prompt.isOpen(); }, 5000));
        QVERIFY(form->close());
        // Closing the window rejected the dialog, which let the waiting thread return.
        QCOMPARE(result.load(), int(QDialog::Rejected));
        QVERIFY(!prompt.isOpen());
    }

    void closing_duringADump_keepsTheFinishedRows() {
        FormSandbox box;
        auto form = box.makeForm();
        // During a dump, oldfCountMode decides how the finished rows are written.
        form->state().fCountMode = CountMode::Dumping;
        form->state().oldfCountMode = CountMode::MultipleBatch;
        form->session().setChecked(form->session().addRow(1, {"SRC", "P1", "2", "50", "", "", "", ""}), true);
        form->state().rowCount = 1;
        QVERIFY(form->close());
        QVERIFY(readFile(SettingsStore::Path_Data() + "/" + records::kDataFileName).contains("SRC,\tP1,\t2,\t50"));
    }

    void closing_whileTheEngineWaitsForAModalWindowDoesNotDeadlock() {
        FormSandbox box;
        auto form = box.makeForm();
        CountState& s = form->state();
        std::atomic<bool> modalReturned{false};
        s._sendContinue = true;
        form->lifecycle().startSendThread([&] {
            // The counting thread waits on the interface thread while a modal dialog runs its own
            // event loop, and the timer closes the window from inside that loop.
            ui::invoke([&] {
                QDialog dlg;
                dlg.setModal(true);
                // The window is the timer's context, so the timer is dropped if the window is
                // destroyed first.
                QTimer::singleShot(50, form.get(), [&] { form->close(); });
                dlg.exec();
            });
            modalReturned = true;
            while (s._sendContinue)
                QThread::msleep(5);
        });
        // Both the close and the modal's return have to happen; neither may wait forever on the
        // other.
        QTRY_VERIFY_WITH_TIMEOUT(form->lifecycle().isClosing() && modalReturned, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible() && !s._sendContinue, 10000);
        form.reset(); // joins whatever is left; must return
    }

    void closing_withACardThatStoppedAnswering_stillFinishes() {
        FormSandbox box;
        CardFixture card;
        QVERIFY2(card.ok(), qPrintable(card.error()));
        auto form = box.makeForm();
        QVERIFY(form->counterCard().isOpen());
        // From here on the card answers nothing, so every command waits for its own failure.
        CardFaults silent;
        silent.silent = true;
        card.sim().setFaults(silent);
        CountState& s = form->state();
        s._sendContinue = true;
        form->lifecycle().startSendThread([&] {
            while (s._sendContinue)
                form->setCounter(QString::number(form->counterCard().GetCount()));
        });
        // The whole close has to finish within 10 s even though every card command goes
        // unanswered.
        QElapsedTimer t;
        t.start();
        form->rows().selectRow(1); // no such row: reported, nothing sent
        QVERIFY(form->close());
        QVERIFY(t.elapsed() < 10000);
        QVERIFY(!form->counterCard().isOpen());
    }

    void destroyedWithoutClosing_endsItsThreads() {
        FormSandbox box;
        auto form = box.makeForm();
        std::atomic<bool> ended{false};
        StationWindow* f = form.get(); // reset() empties the pointer before the window goes
        f->state()._sendContinue = true;
        // Captures the raw pointer, because the thread still runs while reset() destroys the
        // window.
        f->lifecycle().startSendThread([&ended, f] {
            while (f->state()._sendContinue)
                f->setCounter("3");
            ended = true;
        });
        // Destroying without close() has to stop and join the counting thread before returning,
        // since ended is read straight after.
        form.reset();
        QVERIFY(ended);
    }

private:
    // The items that stay disabled after unlockMenus in every mode.
    static QStringList always_disabled() {
        return {"barcodeFormatToolStripMenuItem", "batchCountModeToolStripMenuItem",
                "printToolStripMenuItem"};
    }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(StationWindowTest)
#include "tst_stationwindow.moc"
