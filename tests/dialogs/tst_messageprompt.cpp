/*
 * Drives MessagePrompt through Qt Test: how its texts are split over three labels, its buttons,
 * colour bands and alignment, its keys, and how it is closed from other threads. One text makes a
 * notice, two a question and three a warning. A test that needs the frame open registers a
 * callback with driver::onModal before ShowDialog; the callback runs while the modal frame is up
 * and must end it, or ShowDialog would not return. Worker runs code on another thread, and
 * WorkerPrompt carries a frame requested by a worker. cleanup waits up to 5000 ms for
 * driver::idle() so the next test starts with nothing pending.
 */
#include "DialogDriver.h"
#include "dialogs/MessagePrompt.h"
#include "platform/UiCall.h"
#include "platform/Worker.h"
#include "platform/widgets/WorkerPrompt.h"

#include <QLabel>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QtTest>
#include <atomic>
#include <memory>

// Lets DialogResult be a QFETCH column and be compared in the data-driven tests.
Q_DECLARE_METATYPE(DialogResult)

namespace {
// Builds n copies of c, e.g. chars(3) gives "xxx", so rows state lengths rather than long
// literals.
QString chars(int n, QChar c = 'x') {
    return QString(n, c);
}
// Returns the Window colour of a label's palette, which the tests treat as that label's band
// colour.
QColor band(QLabel* l) {
    return l->palette().color(QPalette::Window);
}
} // namespace

class MessagePromptTest : public QObject {
    Q_OBJECT
private slots:
    // Zeroes the driver's timeout count so keys() can require that none occurred in this test.
    void init() { driver::resetTimeouts(); }
    void cleanup() {
        QVERIFY(ui::waitUntil([] { return driver::idle(); }, 5000));
    }

    // Each row gives the texts passed to create() and the three label texts expected back.
    void lines_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("lines");
        // s36 is 35 'x' plus 'y' and s100 is 35 'x' plus 65 'z', so a split after the 35th
        // character shows in the letters.
        const QString s35 = chars(35), s36 = chars(35) + "y", s100 = chars(35) + chars(65, 'z');
        QTest::newRow("notice 35 is one line") << QStringList{s35} << QStringList{s35, "", ""};
        QTest::newRow("notice 36 wraps 1") << QStringList{s36} << QStringList{chars(35), "y", ""};
        QTest::newRow("notice 100 wraps 65, no third line")
            << QStringList{s100} << QStringList{chars(35), chars(65, 'z'), ""};
        QTest::newRow("question never wrapped") << QStringList{s100, s100} << QStringList{s100, s100, ""};
        QTest::newRow("warning typical 36 wraps")
            << QStringList{"Warning !", "Failed to Load Crop Parameter file !", " Please Exit Program !"}
            << QStringList{"Warning !", "Failed to Load Crop Parameter file ", "!.  Please Exit Program !"};
        // The five characters past 35 are joined to the third text with ". ": "abcde" + ". " +
        // "third".
        QTest::newRow("warning 40 wraps last 5 into line 3")
            << QStringList{"Warning !", chars(35) + "abcde", "third"}
            << QStringList{"Warning !", chars(35), "abcde. third"};
        // At exactly 35 characters nothing is carried over and the third text stays as given,
        // without the joiner.
        QTest::newRow("warning 35 stays on line 2")
            << QStringList{"W", chars(35), "third"} << QStringList{"W", chars(35), "third"};
    }
    void lines() {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, lines);
        // create() hands back a frame the caller owns; unique_ptr deletes it at the end of each
        // row.
        std::unique_ptr<MessagePrompt> f(MessagePrompt::create(texts));
        QCOMPARE(f->label1->text(), lines[0]);
        QCOMPARE(f->label2->text(), lines[1]);
        QCOMPARE(f->label3->text(), lines[2]);
    }

    // Builds one frame of each form with its constructor and checks the fixed look: title, close
    // control, type size, captions, band colours and centring.
    void forms_buttonsBandsAndWindow() {
        MessagePrompt notice("n");
        MessagePrompt question("q", "r");
        MessagePrompt warning("w", "x", "y");
        QCOMPARE(notice.windowTitle(), QString("MessageFrame"));
        for (MessagePrompt* f : {&notice, &question, &warning}) {
            // No close control in the title bar; the frame ends through its buttons or the program
            // (see close_onlyFromTheProgram).
            QVERIFY(!(f->windowFlags() & Qt::WindowCloseButtonHint));
            QVERIFY(f->label1->font().pointSize() >= 16); // large type, even at 800x600
        }
        // Notice and warning show a single button captioned Exit, which returns Yes (see keys).
        QCOMPARE(notice.btYes->text(), QString("Exit"));
        QCOMPARE(warning.btYes->text(), QString("Exit"));
        QCOMPARE(question.btYes->text(), QString("Yes"));
        QCOMPARE(question.btNo->text(), QString("No"));
        QVERIFY(notice.btNo->isHidden());
        QVERIFY(warning.btNo->isHidden());
        QVERIFY(!question.btNo->isHidden());

        // Only a warning's label1 is red; its label2 keeps the same colour as the other forms'
        // label1.
        const QColor blueViolet(0x8A, 0x2B, 0xE2);
        QCOMPARE(band(notice.label1), blueViolet);
        QCOMPARE(band(question.label1), blueViolet);
        QCOMPARE(band(warning.label1), QColor(Qt::red));
        QCOMPARE(band(warning.label2), blueViolet);

        // Notice and question centre their lines when built; a warning only through lbLocation().
        QVERIFY(notice.label2->alignment() & Qt::AlignHCenter);
        QVERIFY(question.label1->alignment() & Qt::AlignHCenter);
        QVERIFY(!(warning.label1->alignment() & Qt::AlignHCenter));
        // lbLocation() centres all three labels of a warning; worker_frameClosedFromThirdThread
        // checks it has run before a worker's frame shows.
        warning.lbLocation();
        for (QLabel* l : {warning.label1, warning.label2, warning.label3})
            QVERIFY(l->alignment() & Qt::AlignHCenter);
    }

    // Escape first, then Enter: Escape ends only a question (No); the others wait for Enter (Exit = Yes).
    void keys_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<DialogResult>("expected");
        QTest::addColumn<bool>("openAfterEscape");
        // openAfterEscape tells whether the frame must still be visible after Escape.
        QTest::newRow("notice") << QStringList{"n"} << DialogResult::Yes << true;
        QTest::newRow("warning") << QStringList{"w", "x", "y"} << DialogResult::Yes << true;
        QTest::newRow("question") << QStringList{"q", "r"} << DialogResult::No << false;
    }
    void keys() {
        QFETCH(QStringList, texts);
        QFETCH(DialogResult, expected);
        QFETCH(bool, openAfterEscape);
        std::unique_ptr<MessagePrompt> f(MessagePrompt::create(texts));
        bool stillOpen = false;
        // Runs while the frame is modal: Escape first, note whether the frame survived, and press
        // Return only if it did.
        driver::onModal<MessagePrompt>([&](MessagePrompt* w) {
            QTest::keyClick(w, Qt::Key_Escape);
            stillOpen = w->isVisible();
            if (stillOpen)
                QTest::keyClick(w, Qt::Key_Return);
        });
        // ShowDialog blocks until the callback's keys end the frame, then returns its result.
        QCOMPARE(f->ShowDialog(), expected);
        QCOMPARE(stillOpen, openAfterEscape);
        // Requires that the driver recorded no timeout while the frame was open.
        QCOMPARE(driver::timeouts(), 0);
    }

    // A keypad Enter gives Yes on a question, like the Yes button; driver::press picks a button by
    // its text.
    void question_enterAndButtons_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<DialogResult>("expected");
        QTest::newRow("Enter") << "enter" << DialogResult::Yes;
        QTest::newRow("Yes button") << "Yes" << DialogResult::Yes;
        QTest::newRow("No button") << "No" << DialogResult::No;
    }
    void question_enterAndButtons() {
        QFETCH(QString, action);
        QFETCH(DialogResult, expected);
        MessagePrompt f("Delete this item !", "Are you sure ?");
        driver::onModal<MessagePrompt>([&](MessagePrompt* w) {
            if (action == "enter")
                QTest::keyClick(w, Qt::Key_Enter);
            else
                QVERIFY(driver::press(w, action));
        });
        QCOMPARE(f.ShowDialog(), expected);
        // dialogResult() still holds the same value after ShowDialog has returned.
        QCOMPARE(f.dialogResult(), expected);
    }

    // Fclose from another thread takes down a frame shown modally on the interface thread and returns
    // only once it has closed.
    void fclose_fromAnotherThreadClosesModalFrame() {
        MessagePrompt f("Warning !", "Overfilled", "Please check");
        std::atomic<bool> finished{false};
        connect(&f, &QDialog::finished, this, [&] { finished = true; });
        std::atomic<bool> closedWhenBack{false};
        Worker closer;
        // The closer thread starts only once the frame is modal, so Fclose meets a frame that is
        // showing.
        driver::onModal<MessagePrompt>([&](MessagePrompt*) {
            closer.start("closer", [&] {
                // finished is set on the interface thread when the dialog ends, so reading it
                // right after Fclose checks that Fclose waited for the close; the flags are atomic
                // because two threads use them.
                f.Fclose();
                closedWhenBack = finished.load();
            });
        });
        // A frame closed by the program rather than a button reports None.
        QCOMPARE(f.ShowDialog(), DialogResult::None);
        QVERIFY(closer.join(5000));
        QVERIFY(closedWhenBack);
    }

    // The window system's close is refused (no close control); the program's close takes it down.
    void close_onlyFromTheProgram() {
        // Local subclass whose only job is to make the protected closeEvent callable from the
        // test.
        struct Frame : MessagePrompt {
            using MessagePrompt::closeEvent;
            using MessagePrompt::MessagePrompt;
        } f("Saved");
        bool refused = false;
        driver::onModal<MessagePrompt>([&](MessagePrompt*) {
            QCloseEvent systemClose;
            QSpontaneKeyEvent::setSpontaneous(&systemClose); // as the window system sends it
            f.closeEvent(&systemClose);
            // Refused means the frame is still showing and the event was left unaccepted.
            refused = f.isVisible() && !systemClose.isAccepted();
            // close() called by the program is not refused, which ends ShowDialog.
            f.close();
        });
        QCOMPARE(f.ShowDialog(), DialogResult::None);
        QVERIFY(refused);
    }

    void fclose_afterFrameIsGoneDoesNothing() {
        // Copies the Fclose delegate, then lets the frame be destroyed; calling the copy later
        // from a worker must still return within 5 s.
        MessagePrompt::closeFrameDelegate fclose;
        {
            MessagePrompt f("gone");
            fclose = f.Fclose;
        }
        Worker w;
        w.start("late closer", [&] { fclose(); });
        QVERIFY(w.join(5000));
    }

    // A worker's frame: the worker waits in showFromWorker until a third thread takes it down.
    void worker_frameClosedFromThirdThread() {
        // showFromWorker blocks the worker thread while the frame is up; prompt.isOpen() tells the
        // interface thread when it is.
        WorkerPrompt prompt;
        std::atomic<int> result{-1};
        Worker warning;
        warning.start("warning", [&] {
            result = int(MessagePrompt::showFromWorker(prompt, {"Warning !", chars(40), "third"}));
        });
        QVERIFY(ui::waitUntil([&] { return prompt.isOpen(); }, 5000));
        MessagePrompt* frame = nullptr;
        // The frame is made inside showFromWorker, so the test finds it as the visible
        // MessagePrompt among top-level windows.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<MessagePrompt*>(w); m && m->isVisible())
                frame = m;
        QVERIFY(frame);
        QVERIFY(frame->label1->alignment() & Qt::AlignHCenter); // lbLocation ran before showing
        QCOMPARE(frame->label3->text(), QString("xxxxx. third"));
        // The worker is still blocked inside showFromWorker.
        QVERIFY(warning.running());

        std::atomic<bool> closedWhenBack{false};
        Worker closer;
        closer.start("closer", [&] {
            // prompt.close() from a third thread must return only after the frame has closed, so
            // isOpen() is already false here.
            prompt.close();
            closedWhenBack = !prompt.isOpen();
        });
        QVERIFY(closer.join(5000));
        QVERIFY(closedWhenBack);
        QVERIFY(warning.join(5000));
        // Closing without a button leaves the worker's result None.
        QCOMPARE(DialogResult(result.load()), DialogResult::None);
    }

    void worker_operatorAnswerReachesWorker() {
        WorkerPrompt prompt;
        std::atomic<int> result{-1};
        Worker asker;
        asker.start("asker", [&] {
            result = int(MessagePrompt::showFromWorker(prompt, {"Go on ?", "Sure ?"}));
        });
        QVERIFY(ui::waitUntil([&] { return prompt.isOpen(); }, 5000));
        // Clicks No on the interface thread; that answer must reach the worker blocked in
        // showFromWorker.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<MessagePrompt*>(w); m && m->isVisible())
                m->btNo->click();
        QVERIFY(asker.join(5000));
        QCOMPARE(DialogResult(result.load()), DialogResult::No);
    }

    void showModal_fromWorkerWaitsForAnswer() {
        std::atomic<int> result{-1};
        // Registered before the worker starts, so the callback is ready when showModal raises the
        // frame.
        driver::onModal<MessagePrompt>([](MessagePrompt* w) { QVERIFY(driver::press(w, "Yes")); });
        Worker asker;
        // showModal called from a worker thread still waits for the operator's answer and returns
        // it.
        asker.start("asker", [&] { result = int(MessagePrompt::showModal({"Save ?", "Now ?"})); });
        QVERIFY(asker.join(5000));
        QCOMPARE(DialogResult(result.load()), DialogResult::Yes);
    }
};

QTEST_MAIN(MessagePromptTest)
#include "tst_messageprompt.moc"
