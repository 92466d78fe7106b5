// zolt-station-sim: runs the station against a simulated seed counter machine in a sandbox folder.
//
//   zolt-station-sim              start the station with the simulated card on its COM1
//   zolt-station-sim --card-only  run only the simulated card (prints its device path)
//   zolt-station-sim --host-script FILE
//                                 also serve COM3 with a simulated host computer running FILE (steps
//                                 as for zolt-remote-host); choose "Remote Mode" on the station
//
// ZOLT_SIM_HOME chooses the sandbox (default: a folder under /tmp); the user's own station folder is
// never used.
#include "sim/SimCard.h"
#include "sim/SimHost.h"
#include "sim/SimStation.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> g_quit{false};

void onSignal(int) {
    g_quit.store(true);
}

void say(const QString& line) {
    std::printf("zolt-station-sim: %s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool cardOnly = app.arguments().contains("--card-only");
    const int scriptAt = app.arguments().indexOf("--host-script");
    std::vector<remotehost::Step> hostSteps;
    if (scriptAt >= 0) {
        QFile f(app.arguments().value(scriptAt + 1));
        if (!f.open(QIODevice::ReadOnly)) {
            say("cannot read the host script " + f.fileName());
            return 1;
        }
        QString why;
        const auto steps = remotehost::parseScript(QString::fromUtf8(f.readAll()), &why);
        if (!steps) {
            say(f.fileName() + ": " + why);
            return 1;
        }
        hostSteps = *steps;
    }

    const QString home = simstation::sandboxHome();
    const QString station = simstation::stationFolderIn(home);
    if (simstation::isRealStationFolder(station)) {
        say("refusing to use " + station + ": it is a real station folder; set ZOLT_SIM_HOME elsewhere");
        return 2;
    }

    CardMachine::Config config;
    config.hopperSeeds = 3000;
    config.refillAfterMs = 8000; // the simulated operator tops the hopper up after a dump
    config.refillSeeds = 3000;
    SimCard card(config);
    QString error;
    if (!card.start(&error)) {
        say("cannot start the simulated card: " + error);
        return 1;
    }
    if (!simstation::prepare(station, "COM1", card.devicePath(), &error)) {
        say(error);
        return 1;
    }
    say("simulated counter card on " + card.devicePath() + ", linked as " + station + "/ports/COM1");

    SimHost host;
    if (scriptAt >= 0) {
        if (!host.start(&error) || !simstation::prepare(station, "COM3", host.devicePath(), &error)) {
            say("cannot start the simulated host: " + error);
            return 1;
        }
        say("simulated host on " + host.devicePath() + ", linked as " + station + "/ports/COM3");
        host.runScript(hostSteps, [](const remotehost::Record& r) {
            if (r.type == "data")
                say(QString("host: count %1 in packet %2").arg(r.text).arg(r.packet));
            else if (r.type == "sent")
                say("host: sent " + r.text);
            else if (r.type != "unknown")
                say("host: " + r.type + (r.text.isEmpty() ? QString() : " " + r.text));
        });
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer quitWatch;
    QObject::connect(&quitWatch, &QTimer::timeout, &app, [&] {
        if (g_quit.load())
            app.quit();
    });
    quitWatch.start(200);

    std::size_t packetsSeen = 0;
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, &app, [&] {
        const auto packets = card.machine().packets();
        for (; packetsSeen < packets.size(); ++packetsSeen)
            say(QString("packet %1 discharged: %2 seeds").arg(packetsSeen + 1).arg(packets[packetsSeen]));
    });
    report.start(500);

    QProcess stationProcess;
    const QString program = cardOnly ? QString() : simstation::findStationProgram(app.applicationDirPath());
    if (!cardOnly && program.isEmpty())
        say("zolt-seed-counter not found next to this program or on PATH: running the card alone");
    if (!program.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home);
        stationProcess.setProcessEnvironment(env);
        stationProcess.setProcessChannelMode(QProcess::ForwardedChannels);
        QObject::connect(&stationProcess, &QProcess::finished, &app, [&](int code) {
            say(QString("station ended (%1)").arg(code));
            app.quit();
        });
        QObject::connect(&stationProcess, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart) {
                say("cannot start " + program);
                app.exit(1);
            }
        });
        say("starting " + program + " with station folder " + station);
        stationProcess.start(program, {});
    } else {
        say("press Ctrl+C to stop");
    }

    const int rc = app.exec();
    if (stationProcess.state() != QProcess::NotRunning) {
        stationProcess.terminate();
        if (!stationProcess.waitForFinished(5000))
            stationProcess.kill();
    }
    host.stop();
    card.stop();
    QFile::remove(station + "/ports/COM1"); // its terminal is gone
    if (scriptAt >= 0)
        QFile::remove(station + "/ports/COM3");
    return rc;
}
