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
    void cleanup() {
        operatornotice::setService(nullptr);
        services::setMessageBox(nullptr);
    }

    // The station installs the service once; the box is looked up at each notice, so a box a test
    // installs later answers it.
    void shownWithOkInTheBoxInstalledWhenTold() {
        operatornotice::setService(services::messageBoxNotices());
        auto owned = std::make_unique<ScriptedMessageBox>();
        ScriptedMessageBox* box = owned.get();
        services::setMessageBox(std::move(owned));

        operatornotice::tell("Create authorized file failed", "Read File Dialogue Frame");
        operatornotice::tell("line 1\nline 2", "File Open Dialogue Frame");

        QCOMPARE(int(box->shown.size()), 2);
        QCOMPARE(box->shown[0].text, QString("Create authorized file failed"));
        QCOMPARE(box->shown[0].caption, QString("Read File Dialogue Frame"));
        QCOMPARE(box->shown[1].text, QString("line 1\nline 2"));
        QCOMPARE(box->shown[1].caption, QString("File Open Dialogue Frame"));
        for (const ScriptedMessageBox::Shown& shown : box->shown)
            QCOMPARE(shown.buttons, IMessageBox::Buttons::Ok);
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
