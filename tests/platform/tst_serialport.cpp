// The Qt serial port on its I/O thread, against a raw pseudo-terminal.
#include "TestSupport.h"
#include "platform/QtSerialPort.h"
#include "sim/Pty.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <atomic>
#include <ctime>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Everything the master side has received within timeoutMs.
QByteArray readMaster(const Pty& pty, int expected, int timeoutMs = 1000) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    char buf[512];
    while (got.size() < expected && t.elapsed() < timeoutMs) {
        pollfd p{pty.masterFd(), POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            const ssize_t n = ::read(pty.masterFd(), buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
        }
    }
    return got;
}

} // namespace

class SerialPortTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempStation> station;
    std::unique_ptr<Pty> pty;

private slots:
    void init() {
        station = std::make_unique<TempStation>();
        station->makeStandardFolders();
        pty = std::make_unique<Pty>();
        QVERIFY(pty->open());
        QVERIFY(QFile::link(pty->slavePath(), station->folder() + "/ports/COM2"));
    }
    void cleanup() {
        QFile::remove(station->folder() + "/ports/COM2");
        pty.reset();
        station.reset();
    }

    void open_comNameGoesThroughStationPorts() {
        auto port = makeSerialPort();
        QString error;
        QVERIFY2(port->open("COM2", SerialSettings{}, &error), qPrintable(error));
        QVERIFY(port->isOpen());
        port->close();
        QVERIFY(!port->isOpen());
        QCOMPARE(port->bytesAvailable(), qint64(-1));
        QCOMPARE(port->write("x"), qint64(-1));
    }

    void open_missingDeviceFailsWithReason() {
        auto port = makeSerialPort();
        QString error;
        QVERIFY(!port->open(station->folder() + "/nothing", SerialSettings{}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!port->isOpen());
    }

    void open_sevenBitsOddParityIsAccepted() {
        auto port = makeSerialPort();
        QVERIFY(port->open("COM2", SerialSettings{9600, 7, 'O', 1}));
    }

    void everyByteValue_passesBothWays() {
        auto port = makeSerialPort();
        QVERIFY(port->open("COM2", SerialSettings{}));
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all += char(i);
        QCOMPARE(port->write(all), qint64(256));
        QCOMPARE(readMaster(*pty, 256), all);

        QVERIFY(pty->write(all.constData(), int(all.size())));
        QByteArray back;
        QElapsedTimer t;
        t.start();
        while (back.size() < 256 && t.elapsed() < 2000) {
            port->waitForBytes(200);
            back += port->readAvailable(4096);
        }
        QCOMPARE(back, all);
    }

    void bytesAvailable_seesBytesWithoutAnEventLoop() {
        auto port = makeSerialPort();
        QVERIFY(port->open("COM2", SerialSettings{}));
        QVERIFY(pty->write("\x04\x01\x00\xFB", 4));
        QTest::qSleep(50); // this thread runs no events meanwhile
        QCOMPARE(port->bytesAvailable(), qint64(4));
        QCOMPARE(port->readAvailable(2), QByteArray("\x04\x01", 2));
        QCOMPARE(port->readAvailable(), QByteArray("\x00\xFB", 2));
        QCOMPARE(port->bytesAvailable(), qint64(0));
    }

    void waitForBytes_wakesOnArrivalAndTimesOutWithoutSpinning() {
        auto port = makeSerialPort();
        QVERIFY(port->open("COM2", SerialSettings{}));
        QElapsedTimer t;
        t.start();
        const double cpu0 = processCpuMs();
        QVERIFY(!port->waitForBytes(400));
        const double cpu = processCpuMs() - cpu0;
        QVERIFY(t.elapsed() >= 390);
        QVERIFY2(cpu < 100, qPrintable(QString("CPU %1 ms while waiting").arg(cpu)));

        std::thread writer([&] {
            QTest::qSleep(100);
            pty->write("ab", 2);
        });
        t.restart();
        QVERIFY(port->waitForBytes(3000));
        QVERIFY(t.elapsed() < 1000);
        writer.join();
    }

    void closeFromAnotherThread_endsAWait() {
        auto port = makeSerialPort();
        QVERIFY(port->open("COM2", SerialSettings{}));
        std::thread closer([&] {
            QTest::qSleep(100);
            port->close();
        });
        QElapsedTimer t;
        t.start();
        QVERIFY(!port->waitForBytes(5000));
        QVERIFY(t.elapsed() < 2000);
        closer.join();
    }

    void readLine_waitsForTheWholeLine() {
        auto port = makeSerialPort();
        QVERIFY(port->open("COM2", SerialSettings{}));
        std::thread writer([&] {
            pty->write("$OK,", 4);
            QTest::qSleep(80);
            pty->write("1\r\n*Main", 8);
        });
        QCOMPARE(port->readLine(2000), QByteArray("$OK,1\r\n"));
        writer.join();
        QElapsedTimer t;
        t.start();
        QCOMPARE(port->readLine(200), QByteArray()); // "*Main" has no line end yet
        QVERIFY(t.elapsed() >= 190);
        QCOMPARE(port->readAvailable(), QByteArray("*Main"));
    }

    void dataArrivedHandler_runsOnTheIoThreadAndMayRead() {
        auto port = makeSerialPort();
        std::atomic<bool> offMainThread{false};
        std::atomic<int> calls{0};
        QByteArray got;
        std::mutex gotMutex;
        const auto mainThread = std::this_thread::get_id();
        ISerialPort* raw = port.get();
        port->setDataArrivedHandler([&] {
            offMainThread.store(std::this_thread::get_id() != mainThread);
            calls.fetch_add(1);
            const QByteArray b = raw->readAvailable(); // reading from the handler must not deadlock
            std::lock_guard lock(gotMutex);
            got += b;
        });
        QVERIFY(port->open("COM2", SerialSettings{}));
        QVERIFY(pty->write("\x05hello", 6));
        QTRY_VERIFY_WITH_TIMEOUT(calls.load() > 0, 2000);
        QVERIFY(offMainThread.load());
        const auto allRead = [&] {
            std::lock_guard lock(gotMutex);
            return got == QByteArray("\x05hello");
        };
        QTRY_VERIFY_WITH_TIMEOUT(allRead(), 2000);
    }

    // The read notifier firing when the bytes it announced were already taken (a read made through a
    // call got there first): Qt reports an error coded from a stale errno, EAGAIN giving
    // "ResourceError". The device is still there: the port stays open and keeps reading.
    void readNotificationWithoutBytes_isNoLoss() {
        QtSerialPort port;
        std::atomic<int> arrivals{0};
        port.setDataArrivedHandler([&] { arrivals.fetch_add(1); });
        QVERIFY(port.open("COM2", SerialSettings{}));
        for (int i = 0; i < 3; ++i)
            port.fireReadNotifierWithoutData();
        QVERIFY(port.isOpen());
        QVERIFY(!port.lost());
        QCOMPARE(port.write("ping"), qint64(4));
        QCOMPARE(readMaster(*pty, 4), QByteArray("ping"));
        // Bytes still wake the port's reader, not only a call that asks.
        QVERIFY(pty->write("pong", 4));
        QTRY_VERIFY_WITH_TIMEOUT(arrivals.load() > 0, 5000);
        QCOMPARE(port.readAvailable(), QByteArray("pong"));
    }

    // The device hangs up (unplugged; here the pseudo-terminal closes): the port is lost, fails every
    // operation at once, and opens the same name again by itself once a device is there.
    void hangUp_losesThePortUntilTheDeviceIsBack() {
        const QString link = station->folder() + "/ports/COM2";
        auto port = makeSerialPort();
        QVERIFY(port->open("COM2", SerialSettings{}));
        QVERIFY(!port->lost());
        // Unplugged: the link first, so nothing else can be found under the old name meanwhile.
        QVERIFY(QFile::remove(link));
        pty.reset();
        // Found by the port's watch even though nobody reads or writes.
        QTRY_VERIFY_WITH_TIMEOUT(port->lost(), 10000);
        QVERIFY(!port->isOpen());
        QCOMPARE(port->write("x"), qint64(-1));
        QCOMPARE(port->bytesAvailable(), qint64(-1));
        QCOMPARE(port->returns(), 0);
        // Plugged in again.
        pty = std::make_unique<Pty>();
        QVERIFY(pty->open());
        QVERIFY(QFile::link(pty->slavePath(), link));
        QTRY_VERIFY_WITH_TIMEOUT(port->isOpen(), 10000);
        QVERIFY(!port->lost());
        QCOMPARE(port->returns(), 1);
        QCOMPARE(port->write("back"), qint64(4));
        QCOMPARE(readMaster(*pty, 4), QByteArray("back"));
        QVERIFY(pty->write("ok", 2));
        QVERIFY(port->waitForBytes(5000));
        QCOMPARE(port->readAvailable(), QByteArray("ok"));
    }

    // Closed by its owner, a port is not lost and does not come back by itself.
    void closeByOwner_isNoLoss() {
        auto port = makeSerialPort();
        QVERIFY(port->open("COM2", SerialSettings{}));
        port->close();
        QVERIFY(!port->lost());
        QCOMPARE(port->returns(), 0);
    }

    void callsFromManyThreads_areSerialised() {
        auto port = makeSerialPort();
        QVERIFY(port->open("COM2", SerialSettings{}));
        std::vector<std::thread> writers;
        for (int w = 0; w < 4; ++w)
            writers.emplace_back([&, w] {
                for (int i = 0; i < 50; ++i)
                    port->write(QByteArray(1, char('a' + w)));
            });
        for (auto& t : writers)
            t.join();
        const QByteArray got = readMaster(*pty, 200);
        QCOMPARE(got.size(), 200);
        for (char c : {'a', 'b', 'c', 'd'})
            QCOMPARE(got.count(c), 50);
    }
};

QTEST_GUILESS_MAIN(SerialPortTest)
#include "tst_serialport.moc"
