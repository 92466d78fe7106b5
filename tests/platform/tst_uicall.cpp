#include "platform/UiCall.h"
#include "platform/Worker.h"
#include "platform/widgets/WorkerPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <atomic>

// Two operator actions on one screen; the first waits, as a handler that pauses for the card does.
class TwoActions : public QObject {
public:
    QPushButton first{"First"};
    QPushButton second{"Second"};
    QStringList ran;
    int waitMs = 200;
    void firstClicked() {
        ran << "first begins";
        ui::sleepMs(waitMs);
        ran << "first ends";
    }
    void secondClicked() { ran << "second"; }
    TwoActions() {
        ui::connectAction(&first, &QPushButton::clicked, this, &TwoActions::firstClicked);
        ui::connectAction(&second, &QPushButton::clicked, this, &TwoActions::secondClicked);
    }
};

class UiCallTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ui::setClosing(false); }

    void invoke_fromWorkerRunsOnInterfaceThreadAndWaits() {
        QThread* seen = nullptr;
        int value = 0;
        Worker w;
        w.start("invoker", [&] {
            ui::invoke([&] {
                seen = QThread::currentThread();
                value = 42;
            });
            QCOMPARE(value, 42); // the caller waited for the call
        });
        QVERIFY(w.join(5000));
        QCOMPARE(seen, qApp->thread());
    }

    // The interface thread joining a worker that is inside a hand-over must not deadlock.
    void join_servesHandOversOfTheJoinedWorker() {
        std::atomic<int> done{0};
        Worker w;
        w.start("updater", [&] {
            for (int i = 0; i < 50; ++i)
                ui::invoke([&] { ++done; });
        });
        QVERIFY(w.join(10000));
        QCOMPARE(done.load(), 50);
    }

    void invoke_whileClosingDropsCallsNotYetStarted() {
        ui::setClosing(true);
        std::atomic<bool> ran{false};
        std::atomic<bool> result{true};
        Worker w;
        w.start("late", [&] { result = ui::invoke([&] { ran = true; }); });
        // Block the interface thread without serving events until the worker gave up.
        QElapsedTimer t;
        t.start();
        while (w.running() && t.elapsed() < 5000)
            QThread::msleep(5);
        QVERIFY(!w.running());
        QVERIFY(!result);
        QCoreApplication::processEvents();
        QVERIFY(!ran);
        w.join();
    }

    void prompt_workerWaitsUntilAnotherThreadClosesIt() {
        WorkerPrompt prompt;
        std::atomic<int> result{-2};
        std::atomic<bool> closedCallback{false};
        Worker warning;
        warning.start("warning", [&] {
            result = prompt.run([] { return new QDialog; },
                                [&](QDialog*, int) { closedCallback = QThread::currentThread() == qApp->thread(); });
        });
        QVERIFY(ui::waitUntil([&] { return prompt.isOpen(); }, 5000));
        QVERIFY(warning.running());

        std::atomic<bool> closerBack{false};
        Worker closer;
        closer.start("closer", [&] {
            prompt.close();
            // Fclose returns only once the window has closed.
            closerBack = !prompt.isOpen();
        });
        QVERIFY(closer.join(5000));
        QVERIFY(closerBack);
        QVERIFY(warning.join(5000));
        QCOMPARE(result.load(), int(QDialog::Rejected));
        QVERIFY(closedCallback);
    }

    void prompt_closedBeforeItShowsNeverShows() {
        WorkerPrompt prompt;
        prompt.close();
        std::atomic<int> made{0};
        std::atomic<int> result{-2};
        Worker w;
        w.start("warning", [&] {
            result = prompt.run([&] {
                ++made;
                return new QDialog;
            });
        });
        QVERIFY(w.join(5000));
        QCOMPARE(made.load(), 0);
        QCOMPARE(result.load(), -1);
    }

    // A tap that arrives while an action waits (a second tap, a click from an accessibility client) is
    // not run inside it; once the action is over the buttons work again.
    void action_triggeredWhileAnotherWaitsIsNotNested() {
        TwoActions screen;
        QTimer::singleShot(50, &screen.second, [&] { screen.second.click(); });
        QTimer::singleShot(80, &screen.first, [&] { screen.first.click(); });
        screen.first.click();
        QCOMPARE(screen.ran, (QStringList{"first begins", "first ends"}));
        QVERIFY(!ui::actionRunning());
        screen.second.click();
        QCOMPARE(screen.ran.last(), QString("second"));
    }

    // A join that runs inside another join's wait (a second "Exit" on a screen with a read thread) must
    // not make the outer join fail or throw.
    void join_nestedInsideAnotherJoinIsHarmless() {
        Worker w;
        w.start("reader", [] { QThread::msleep(150); });
        bool innerJoined = false;
        QTimer::singleShot(20, qApp, [&] { innerJoined = w.join(5000); });
        QVERIFY(w.join(5000));
        QVERIFY(ui::waitUntil([&] { return innerJoined; }, 5000));
        QVERIFY(!w.started());
    }

    void prompt_operatorAnswerEndsTheWait() {
        WorkerPrompt prompt;
        std::atomic<int> result{-2};
        Worker w;
        w.start("warning", [&] { result = prompt.run([] { return new QDialog; }); });
        QVERIFY(ui::waitUntil([&] { return prompt.isOpen(); }, 5000));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<QDialog*>(top); dlg && dlg->isVisible())
                dlg->accept();
        QVERIFY(w.join(5000));
        QCOMPARE(result.load(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(UiCallTest)
#include "tst_uicall.moc"
