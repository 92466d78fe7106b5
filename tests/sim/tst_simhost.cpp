// The simulated host against the station's link, and the lab's command-line client against a station
// played by the test on a pseudo-terminal.
#include "TestSupport.h"
#include "devices/HostLink.h"
#include "platform/UiCall.h"
#include "sim/Pty.h"
#include "sim/SimHost.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <poll.h>
#include <unistd.h>

using namespace remoteprotocol;

namespace {

// Collects whatever the client writes to the slave side by reading the master side. It polls in 20
// ms slices so the deadline is checked between reads. It stops once the collected bytes contain
// `until` or `timeoutMs` has passed. The result can hold bytes read past the marker. It lacks the
// marker if time ran out, so callers test `contains` themselves.
QByteArray readMaster(const Pty& pty, const QByteArray& until, int timeoutMs = 5000) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    char buf[256];
    while (!got.contains(until) && t.elapsed() < timeoutMs) {
        pollfd p{pty.masterFd(), POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            const ssize_t n = ::read(pty.masterFd(), buf, sizeof buf);
            if (n > 0)
                got.append(buf, int(n));
        }
    }
    return got;
}

// Each non-empty stdout line is parsed on its own. A line that is not a JSON object becomes an
// empty QJsonObject, so that line then fails the caller's checks rather than being dropped.
QList<QJsonObject> jsonLines(const QByteArray& out) {
    QList<QJsonObject> lines;
    for (const QByteArray& l : out.split('\n'))
        if (!l.isEmpty())
            lines << QJsonDocument::fromJson(l).object();
    return lines;
}

// The client is found relative to the test binary's own folder, so the build tree must keep the
// test and host folders side by side.
QString clientProgram() {
    return QCoreApplication::applicationDirPath() + "/../host/zolt-remote-host";
}

} // namespace

class SimHostTest : public QObject {
    Q_OBJECT
private slots:
    // Seven lines give seven steps, so the trailing `# two` adds no step. A number after `wait` is
    // in seconds, and `listen` with no number gets a timeout of 0.
    void script_parsesEveryStepAndNamesBadLines() {
        QString error;
        const auto steps = remotehost::parseScript("connect 5\n"
                                                   "params Corn 50x10,25x4 speed=80 sens=7 command=Start # two\n"
                                                   "command M 60\n"
                                                   "wait BatchF 30\n"
                                                   "count 12\n"
                                                   "pause 250\n"
                                                   "listen\n",
                                                   &error);
        QVERIFY2(steps, qPrintable(error));
        QCOMPARE(steps->size(), size_t(7));
        // Index 1 is the params step. `50x10,25x4` gives two batches, the second of 25 seeds in 4
        // packets.
        const auto& p = (*steps)[1].params;
        QCOMPARE(p.crop, QString("Corn"));
        QCOMPARE(p.batches.size(), size_t(2));
        QCOMPARE(p.batches[1].seeds, 25);
        QCOMPARE(p.batches[1].packets, 4);
        QCOMPARE(p.speed, QString("80"));
        QCOMPARE(p.sensitivity, QString("7"));
        QCOMPARE((*steps)[2].text, QString("M 60"));
        QCOMPARE((*steps)[3].timeoutMs, 30000);
        QCOMPARE((*steps)[6].timeoutMs, 0);

        for (const char* bad : {"params Corn 50-10", "wait", "pause soon", "jump 3", "params Corn 1x1 colour=red"}) {
            QVERIFY2(!remotehost::parseScript(QString("connect\n") + bad, &error), bad);
            QVERIFY2(error.startsWith("line 2:"), qPrintable(error));
        }
    }

    // The symlink makes the host's device appear as COM3 in the station's ports folder. `InitCom`
    // must find it there before the script starts.
    void simHost_drivesTheStationLink() {
        TempStation station;
        station.makeStandardFolders();
        SimHost host;
        QVERIFY(host.start());
        QVERIFY(QFile::link(host.devicePath(), station.folder() + "/ports/COM3"));
        HostLink link;
        QVERIFY(link.InitCom());

        host.runScript(*remotehost::parseScript("connect 5\nparams W 50x10,25x4 speed=60 sens=7\nwait Full 10\n"
                                                "command Stop\n"),
                       {});
        // The script's params step names no command, yet once the parameters frame is parsed the
        // link reports Start. Its two batches give batchNo 2, and the host counts one ACK from the
        // link.
        QVERIFY(ui::waitUntil([&] { return link.Ping() && link.framesParsed() >= 1; }, 10000));
        const RemoteFields f = link.fields();
        QCOMPARE(f.batchNo, 2);
        QCOMPARE(f.eCommand, HostCommand::Start);
        QCOMPARE(host.acks(), 1);

        // The data is sent as count "17" in packet 3 and is recorded by the host as "17/3". The
        // Full event satisfies `wait Full`, and only then does the script send Stop and finish
        // with Done.
        QVERIFY(link.sendData("Data", "17", 3));
        QVERIFY(link.sendData("Full", "", 0));
        QVERIFY(ui::waitUntil([&] { return link.eCommand() == HostCommand::Stop; }, 10000));
        QVERIFY(ui::waitUntil([&] { return !host.scriptRunning(); }, 10000));
        QCOMPARE(host.scriptOutcome(), remotehost::Outcome::Done);
        QCOMPARE(host.data(), QStringList{"17/3"});
        QCOMPARE(host.events(), QStringList{"Full"});
    }

    // The test plays the station on the pseudo-terminal. It waits for the client's ENQ, answers
    // ACK, then reads up to the ETX that ends the parameters frame.
    void client_printsFramesAsJsonAndEndsOnDisconnect() {
        Pty pty;
        QVERIFY(pty.open());
        QProcess client;
        client.start(clientProgram(), {"--port", pty.slavePath(), "connect 5", "params Corn 50x1 speed=60",
                                       "wait Dump 20"});
        QVERIFY(client.waitForStarted());
        QVERIFY(readMaster(pty, QByteArray(1, ENQ)).contains(ENQ));
        QVERIFY(pty.write(QByteArray(1, ACK).constData(), 1));
        const QByteArray got = readMaster(pty, QByteArray(1, ETX));
        QVERIFY(got.startsWith(QByteArray(1, ACK)));
        // The params step gave no `sens=`, and the frame the client sends carries sensitivity "5".
        QVERIFY(got.contains(parametersFrame([] {
            Parameters p;
            p.crop = "Corn";
            p.batches = {{50, 1}};
            p.speed = "60";
            p.sensitivity = "5";
            return p;
        }())));
        // Disconnect ends the client with exit code 3 while `wait Dump` is still pending.
        const QByteArray station = dataFrame("17", 1) + eventFrame("Full") + eventFrame("Disconnect");
        QVERIFY(pty.write(station.constData(), int(station.size())));
        QVERIFY(client.waitForFinished(20000));
        QCOMPARE(client.exitCode(), 3);

        const QList<QJsonObject> lines = jsonLines(client.readAllStandardOutput());
        QStringList seen;
        for (const QJsonObject& o : lines) {
            QVERIFY(o.contains("t"));
            // Keys missing from a line read as empty strings, so each entry is the type followed
            // by whichever of count, name or what is present. For example, an ack line gives
            // "ack:" and a data line with count 17 gives "data:17".
            seen << o["type"].toString() + ":" + o["count"].toString() + o["name"].toString() + o["what"].toString();
        }
        QVERIFY2(seen.contains("ack:"), qPrintable(seen.join(' ')));
        QVERIFY(seen.contains("data:17"));
        QVERIFY(seen.contains("event:Full"));
        QVERIFY(seen.contains("event:Disconnect"));
        QCOMPARE(lines.last()["outcome"].toString(), QString("station disconnected"));
        // The earlier check for "data:17" guarantees a data line exists, so dereferencing the
        // result is valid here.
        const auto data = std::find_if(lines.begin(), lines.end(), [](const QJsonObject& o) { return o["type"] == "data"; });
        QCOMPARE((*data)["packet"].toInt(), 1);
    }

    // Nothing answers the ENQ within the one-second connect. The client exits with code 2 before
    // the command step can go out.
    void client_withoutStation_saysNoStationAnswered() {
        Pty pty;
        QVERIFY(pty.open());
        QProcess client;
        client.start(clientProgram(), {"--port", pty.slavePath(), "connect 1", "command Start"});
        QVERIFY(client.waitForFinished(20000));
        QCOMPARE(client.exitCode(), 2);
        const QList<QJsonObject> lines = jsonLines(client.readAllStandardOutput());
        QCOMPARE(lines.last()["outcome"].toString(), QString("no station answered"));
        // Nothing but ENQ went out: the command waits for a connection.
        QVERIFY(!readMaster(pty, QByteArray(1, STX), 50).contains(STX));
    }

    void client_refusesBadSteps() {
        QProcess client;
        client.start(clientProgram(), {"--port", "/dev/null", "params Corn"});
        QVERIFY(client.waitForFinished(20000));
        QCOMPARE(client.exitCode(), 1);
        QVERIFY(client.readAllStandardError().contains("line 1"));
    }
};

// The GUI-less main still creates a QCoreApplication, which `clientProgram` needs for
// `applicationDirPath`.
QTEST_GUILESS_MAIN(SimHostTest)
#include "tst_simhost.moc"
