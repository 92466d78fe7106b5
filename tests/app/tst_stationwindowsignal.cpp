/*
 * Raises SIGTERM and SIGINT in the test process and checks that the SignalClose callback runs on
 * the application thread, where it closes the window through the usual closing path, including
 * writing the inventory file. A second signal during closing runs the callback again, and the
 * window stays in its closing state.
 */
#include "FormSandbox.h"
#include "app/StationWindow.h"
#include "app/StationLifecycle.h"
#include "app/SignalClose.h"
#include "store/SettingsStore.h"

#include <QFile>
#include <QtTest>
#include <csignal>

// A service stop (SIGTERM) or Ctrl+C (SIGINT) closes the window the ordinary way.
class SignalCloseTest : public QObject {
    Q_OBJECT
private slots:
    void signal_closesTheWindowOnTheInterfaceThread_data() {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void signal_closesTheWindowOnTheInterfaceThread() {
        QFETCH(int, sig);
        FormSandbox box;
        auto form = box.makeForm();
        form->show();
        QFile::remove(SettingsStore::filePath("Inventory_TS.txt"));
        QThread* calledOn = nullptr;
        SignalClose stop([&] {
            calledOn = QThread::currentThread();
            form->close();
        });
        QVERIFY(stop.installed());
        // std::raise returns 0 on success; QTRY then polls while events are processed, so a
        // callback delivered later is still seen.
        QCOMPARE(std::raise(sig), 0);
        QTRY_VERIFY(form->lifecycle().isClosing());
        QCOMPARE(calledOn, qApp->thread());
        QVERIFY(!form->isVisible());
        QVERIFY(QFile::exists(SettingsStore::filePath("Inventory_TS.txt"))); // the closing wrote it
    }

    void signal_secondOneWhileClosingIsHarmless() {
        FormSandbox box;
        auto form = box.makeForm();
        int calls = 0;
        SignalClose stop([&] {
            ++calls;
            form->close();
        });
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        // Each signal reaches the callback, including the one raised after the closing had
        // started.
        QTRY_COMPARE(calls, 2);
        QVERIFY(form->lifecycle().isClosing());
    }
};

QTEST_MAIN(SignalCloseTest)
#include "tst_stationwindowsignal.moc"
