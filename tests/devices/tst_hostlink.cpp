// The host link over a pseudo-terminal: the host side is the terminal's master.
#include "TestSupport.h"
#include "devices/HostLink.h"
#include "platform/UiCall.h"
#include "sim/Pty.h"

#include <QFile>
#include <QtTest>
#include <atomic>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace remoteprotocol;

namespace {

// Bytes the station sent, until `expected` came or the wait ran out.
QByteArray readMaster(const Pty& pty, int expected, int timeoutMs = 2000) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    char buf[256];
    while (got.size() < expected && t.elapsed() < timeoutMs) {
        pollfd p{pty.masterFd(), POLLIN, 0};
        // The 20 ms poll bounds each wait, so the deadline is checked again even when the station
        // sends nothing. A single read may return more bytes than expected.
        if (::poll(&p, 1, 20) > 0) {
            const ssize_t n = ::read(pty.masterFd(), buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
        }
    }
    return got;
}

// Collects whatever the station has written so far and returns once read yields no bytes or fails.
// An empty result means nothing was pending.
QByteArray drainMaster(const Pty& pty) {
    QByteArray got;
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(pty.masterFd(), buf, sizeof buf);
        if (n <= 0)
            return got;
        got.append(buf, int(n));
    }
}

} // namespace

class HostLinkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempStation> station;
    std::unique_ptr<Pty> pty;
    std::unique_ptr<HostLink> link;

    void host(const QByteArray& bytes) { QVERIFY(pty->write(bytes.constData(), int(bytes.size()))); }

    // framesParsed counts frames over the link's whole life, so callers pass a running total, not
    // a count for one call.
    bool waitFrames(int n) {
        return ui::waitUntil([&] { return link->framesParsed() >= n; }, 5000);
    }

    // Runs the handshake from the host side. The ENQ must be answered by exactly one ACK, then the
    // host's own ACK connects the link, and Ping turning true shows the link has taken it.
    bool connect() {
        host(QByteArray(1, ENQ));
        if (readMaster(*pty, 1) != QByteArray(1, ACK))
            return false;
        host(QByteArray(1, ACK));
        return ui::waitUntil([&] { return link->Ping(); }, 5000);
    }

private slots:
    void init() {
        station = std::make_unique<TempStation>();
        station->makeStandardFolders();
        pty = std::make_unique<Pty>();
        QVERIFY(pty->open());
        // Gives the station's ports folder a COM3 entry that points at the terminal's slave side,
        // so the link's InitCom below reaches the pseudo-terminal through it.
        QVERIFY(QFile::link(pty->slavePath(), station->folder() + "/ports/COM3"));
        link = std::make_unique<HostLink>();
        QVERIFY(link->InitCom());
    }
    void cleanup() {
        // Teardown runs in reverse order of creation, so the link is gone before the terminal it
        // reads is closed.
        link.reset();
        pty.reset();
        station.reset();
    }

    void handshake_enqAnsweredOnlyUntilConnected() {
        QVERIFY(!link->Ping());
        QVERIFY(connect());
        // An ENQ now goes unanswered: once the frame after it is parsed, nothing came back for it.
        host(QByteArray(1, ENQ) + commandFrame("Zero"));
        QVERIFY(waitFrames(1));
        QCOMPARE(link->eCommand(), HostCommand::Zero);
        QCOMPARE(drainMaster(*pty), QByteArray());
    }

    void frameInPieces_isParsedWhenItsEtxArrives() {
        QVERIFY(connect());
        Parameters p;
        p.crop = "Corn";
        p.batches = {{50, 10}};
        p.speed = "60";
        p.sensitivity = "5";
        const QByteArray frame = parametersFrame(p);
        // The first seven bytes end right after "Corn<US>", before any ETX, so nothing can be
        // parsed yet.
        host(frame.left(7));
        QCOMPARE(link->framesParsed(), 0);
        host(frame.mid(7));
        QVERIFY(waitFrames(1));
        const RemoteFields f = link->fields();
        QCOMPARE(f.cropName, QString("Corn"));
        QCOMPARE(f.batchNo, 1);
        QCOMPARE(f.Amount, std::vector<int>{50});
        QCOMPARE(f.packetNo, std::vector<int>{10});
        QCOMPARE(f.speed, QString("60"));
        // No command was set in the parameters, yet the frame still yields Start.
        QCOMPARE(f.eCommand, HostCommand::Start);

        link->clearData();
        // Clearing leaves a single zero in each array, not empty arrays.
        QCOMPARE(link->fields().packetNo, std::vector<int>{0});
        QCOMPARE(link->fields().Amount, std::vector<int>{0});
    }

    void sendData_writesStationFrames() {
        // Sending needs no handshake: both frames reach the host even though connect was never
        // run.
        QVERIFY(link->sendData("Data", "17", 3));
        QVERIFY(link->sendData("Full", "", 0));
        const QByteArray want = dataFrame("17", 3) + eventFrame("Full");
        QCOMPARE(readMaster(*pty, int(want.size())), want);
    }

    void sendData_onClosedPort_isFalse() {
        link.reset();
        // This link is built without InitCom, so it never opens its port and sending reports
        // failure.
        HostLink closed(makeSerialPort(), "COM3");
        QVERIFY(!closed.sendData("Full", "", 0));
    }

    void missingPort_raisesError() {
        QFile::remove(station->folder() + "/ports/COM3");
        HostLink other(makeSerialPort(), station->folder() + "/ports/none");
        QVERIFY_THROWS_EXCEPTION(RemotePortError, other.InitCom());
    }

    void clearCommand_keepsANewerFrame() {
        QVERIFY(connect());
        host(commandFrame("Start"));
        QVERIFY(waitFrames(1));
        const HostLink::Command seen = link->pendingCommand();
        QCOMPARE(seen.command, HostCommand::Start);
        host(commandFrame("Start")); // the host repeats itself before the first was handled
        QVERIFY(waitFrames(2));
        // The serial belongs to the first frame. A second frame has arrived since, so this clear
        // leaves that frame's Start pending.
        link->clearCommand(seen.serial);
        QCOMPARE(link->eCommand(), HostCommand::Start);
        QCOMPARE(link->takeCommand(), HostCommand::Start);
        QCOMPARE(link->eCommand(), HostCommand::None);
    }

    void readersSeeWholeParameterFrames() {
        // A reader polling while frames arrive never sees a batch count that disagrees with the arrays.
        QVERIFY(connect());
        std::atomic<bool> stop{false};
        std::atomic<int> torn{0};
        std::thread reader([&] {
            while (!stop.load()) {
                // fields returns a copy, so the count and both arrays checked below all come from
                // one call.
                const RemoteFields f = link->fields();
                if (f.hasPlan && (f.packetNo.size() != size_t(f.batchNo) || f.Amount.size() != size_t(f.batchNo)))
                    torn.fetch_add(1);
                std::this_thread::yield();
            }
        });
        for (int i = 1; i <= 40; ++i) {
            Parameters p;
            p.crop = "C";
            // i % 7 cycles the batch count through 0 to 6, so successive frames both grow and
            // shrink the arrays while the reader polls.
            for (int k = 0; k < i % 7; ++k)
                p.batches.push_back({k + 1, k + 2});
            host(parametersFrame(p));
            QVERIFY(waitFrames(i));
        }
        stop.store(true);
        reader.join();
        QCOMPARE(torn.load(), 0);
    }

    void overlongInput_isDroppedAndLinkGoesOn() {
        QVERIFY(connect());
        QByteArray flood(1, STX);
        // Three times the gathering limit after a single STX forces at least one drop.
        flood += QByteArray(3 * kMaxGather, 'x');
        host(flood);
        QVERIFY(ui::waitUntil([&] { return link->gatheringsDropped() >= 1; }, 5000));
        host(commandFrame("Stop"));
        // The flood produced no frame, so the Stop frame is the first one parsed.
        QVERIFY(waitFrames(1));
        QCOMPARE(link->eCommand(), HostCommand::Stop);
    }
};

// QTEST_GUILESS_MAIN gives these tests a QCoreApplication without any widgets.
QTEST_GUILESS_MAIN(HostLinkTest)
#include "tst_hostlink.moc"
