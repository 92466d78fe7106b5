#include "TestSupport.h"
#include "platform/OperatorNotice.h"
#include "platform/widgets/Services.h"

#include <QApplication>
#include <QSemaphore>
#include <QThread>
#include <memory>
#include <QtTest>

// What the settings files tell the operator goes through the notice service; the station shows it in
// the plain message box.
class OperatorNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { operatornotice::setService(nullptr); }

    void shownWithOkInTheBoxInstalledWhenTold() {
        operatornotice::setService(services::messageBoxNotices());
        MessageBoxScript first;
        operatornotice::tell("Create authorized file failed", "Read File Dialogue Frame");
        {
            // A box installed after the service takes the next notice, as a test's script does.
            MessageBoxScript second;
            operatornotice::tell("line 1\nline 2", "File Open Dialogue Frame");
            QCOMPARE(int(second.box().shown.size()), 1);
            QCOMPARE(second.box().shown[0].text, QString("line 1\nline 2"));
            QCOMPARE(second.box().shown[0].caption, QString("File Open Dialogue Frame"));
            QCOMPARE(second.box().shown[0].buttons, IMessageBox::Buttons::Ok);
        }
        QCOMPARE(int(first.box().shown.size()), 1);
        QCOMPARE(first.box().shown[0].text, QString("Create authorized file failed"));
        QCOMPARE(first.box().shown[0].caption, QString("Read File Dialogue Frame"));
        QCOMPARE(first.box().shown[0].buttons, IMessageBox::Buttons::Ok);
    }

    // The service waits for the operator: meanwhile another thread may tell (a worker reading a file)
    // and replace the service, neither waiting for the notice that is up.
    void anotherThreadTellsWhileANoticeIsUp() {
        QMutex mutex;
        QStringList told;
        auto toldSoFar = [&] {
            QMutexLocker l(&mutex);
            return told;
        };
        QSemaphore answer;
        bool answered = false;
        operatornotice::setService([&](const QString& text, const QString&) {
            {
                QMutexLocker l(&mutex);
                told << text;
            }
            if (text == "up")
                answered = answer.tryAcquire(1, 5000);
        });
        std::unique_ptr<QThread> up(QThread::create([] { operatornotice::tell("up", "Caption"); }));
        up->start();
        QTRY_COMPARE_WITH_TIMEOUT(toldSoFar(), QStringList{"up"}, 5000);

        std::unique_ptr<QThread> worker(QThread::create([&] {
            operatornotice::tell("meanwhile", "Caption");
            operatornotice::setService([&](const QString& text, const QString&) {
                QMutexLocker l(&mutex);
                told << "replaced: " + text;
            });
            operatornotice::tell("after", "Caption");
        }));
        worker->start();
        const bool workerDone = worker->wait(3000);
        answer.release();
        QVERIFY(up->wait(10000));
        QVERIFY(worker->wait(10000));
        QVERIFY(workerDone);
        QVERIFY(answered);
        QCOMPARE(toldSoFar(), (QStringList{"up", "meanwhile", "replaced: after"}));
    }
};

QTEST_MAIN(OperatorNoticeTest)
#include "tst_operatornotice.moc"
