// zolt-station-sim: runs the station against a simulated seed counter machine in a sandbox folder.
// Its options are in kUsage below (--help prints them).
//
// ZOLT_SIM_HOME chooses the sandbox (default: a folder under /tmp); the user's own station folder is
// never used. The station's computer shutdown only prints (ZOLT_SHUTDOWN_COMMAND, unless set).
#include "sim/SimCard.h"
#include "sim/SimHost.h"
#include "sim/SimStation.h"
#include "sim/SimUps.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const char* const kUsage =
    "Usage: zolt-station-sim [OPTION]...\n"
    "Runs the station on a simulated seed counter machine (counter card on COM1, UPS monitor on COM2)\n"
    "in a sandbox station folder under /tmp ($ZOLT_SIM_HOME), never the user's own.\n"
    "\n"
    "  --card-only             run only the simulated card and UPS and print their devices\n"
    "  --no-ups                no UPS on COM2\n"
    "  --mains-cut-after S     pull the UPS's mains S seconds after the start\n"
    "  --mains-back-after S    restore it S seconds after the start\n"
    "  --host-script FILE      also serve COM3 with a simulated host computer running FILE\n"
    "                          (steps as for zolt-remote-host); then choose \"Remote Mode\"\n"
    "  --help                  print this text and exit\n"
    "\n"
    "While it runs, type c and Enter to pull the UPS's mains, m and Enter to restore it.\n"
    "Ctrl+C (or SIGTERM) closes the station the ordinary way, results written, then stops the\n"
    "simulator; a second Ctrl+C stops the station at once.\n";

// Options followed by a value.
const QStringList kValueOptions{"--mains-cut-after", "--mains-back-after", "--host-script"};
const QStringList kFlagOptions{"--card-only", "--no-ups"};

// The first argument that is no option of this program, empty when all are.
QString unknownArgument(const QStringList& args) {
    for (int i = 1; i < args.size(); ++i) {
        if (kValueOptions.contains(args[i])) {
            if (++i >= args.size())
                return args[i - 1] + " (its value is missing)";
        } else if (!kFlagOptions.contains(args[i])) {
            return args[i];
        }
    }
    return {};
}

std::atomic<int> g_stopSignals{0};

void onSignal(int) {
    g_stopSignals.fetch_add(1);
}

void say(const QString& line) {
    std::printf("zolt-station-sim: %s\n", qPrintable(line));
    std::fflush(stdout);
}

// The value after option in seconds, -1 when it is not given.
double secondsOption(const QStringList& args, const QString& option) {
    const int i = int(args.indexOf(option));
    if (i < 0 || i + 1 >= args.size())
        return -1;
    bool ok = false;
    const double v = args[i + 1].toDouble(&ok);
    return ok && v >= 0 ? v : -1;
}

} // namespace

int main(int argc, char** argv) {
    // Answered before anything starts, without a display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (const QString bad = unknownArgument(args); !bad.isEmpty()) {
        std::fprintf(stderr, "zolt-station-sim: unknown argument %s\n\n%s", qPrintable(bad), kUsage);
        return 2;
    }
    const bool cardOnly = args.contains("--card-only");
    const bool withUps = !args.contains("--no-ups");
    const double cutAfter = secondsOption(args, "--mains-cut-after");
    const double backAfter = secondsOption(args, "--mains-back-after");
    const int scriptAt = int(args.indexOf("--host-script"));
    std::vector<remotehost::Step> hostSteps;
    if (scriptAt >= 0) {
        QFile f(args.value(scriptAt + 1));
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

    SimUps ups;
    if (withUps) {
        if (!ups.start(&error) || !simstation::linkPort(station, "COM2", ups.devicePath(), &error)) {
            say("cannot start the simulated UPS: " + error);
            return 1;
        }
        say("simulated UPS on " + ups.devicePath() + ", linked as " + station + "/ports/COM2");
        say("type c and Enter to pull the UPS's mains, m and Enter to restore it");
    } else {
        QFile::remove(station + "/ports/COM2");
    }
    auto setMains = [&](bool on) {
        if (!withUps || ups.mains() == on)
            return;
        ups.setMains(on);
        say(on ? "mains restored" : "mains pulled: the UPS runs on its battery");
    };
    if (cutAfter >= 0)
        QTimer::singleShot(int(cutAfter * 1000), &app, [&] { setMains(false); });
    if (backAfter >= 0)
        QTimer::singleShot(int(backAfter * 1000), &app, [&] { setMains(true); });
    QSocketNotifier keys(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&keys, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            keys.setEnabled(false); // no more input: the options alone drive the mains
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == 'c' || buf[i] == 'C')
                setMains(false);
            else if (buf[i] == 'm' || buf[i] == 'M')
                setMains(true);
        }
    });
    SimHost host;
    if (scriptAt >= 0) {
        if (!host.start(&error) || !simstation::linkPort(station, "COM3", host.devicePath(), &error)) {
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
    std::signal(SIGHUP, onSignal); // the terminal closed: the station, in a group of its own, would stay
    std::size_t packetsSeen = 0;
    QTimer report;
    QProcess stationProcess;
    bool outputOffSeen = false;
    QObject::connect(&report, &QTimer::timeout, &app, [&] {
        const auto packets = card.machine().packets();
        for (; packetsSeen < packets.size(); ++packetsSeen)
            say(QString("packet %1 discharged: %2 seeds").arg(packetsSeen + 1).arg(packets[packetsSeen]));
        if (withUps && ups.outputOff() && !outputOffSeen) {
            outputOffSeen = true;
            say("the UPS's output is off: the station's computer has no power");
            if (stationProcess.state() != QProcess::NotRunning)
                stationProcess.kill(); // a power cut asks nobody
        }
    });
    report.start(500);

    const QString program = cardOnly ? QString() : simstation::findStationProgram(app.applicationDirPath());
    if (!cardOnly && program.isEmpty())
        say("zolt-seed-counter not found next to this program or on PATH: running the card alone");
    if (!program.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home);
        // A simulated power loss must never turn this computer off.
        if (env.value("ZOLT_SHUTDOWN_COMMAND").isEmpty()) {
            // As installed by the package, else from the source tree, else a program that does nothing.
            QString harmless = app.applicationDirPath() + "/../lib/zolt-seed-counter/demo-poweroff";
            if (!QFileInfo(harmless).isExecutable())
                harmless = QStringLiteral(ZOLT_DEMO_POWEROFF);
            if (!QFileInfo(harmless).isExecutable())
                harmless = QStringLiteral("true");
            env.insert("ZOLT_SHUTDOWN_COMMAND", harmless);
        }
        stationProcess.setProcessEnvironment(env);
        // A group of its own: Ctrl+C on the terminal reaches only this program, which then closes the
        // station once, the ordinary way, while the simulated card and UPS still answer it.
        stationProcess.setChildProcessModifier([] { ::setpgid(0, 0); });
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

    // A stop closes the station as its kiosk service would (SIGTERM: results and inventory written)
    // and waits for it with the card and UPS still running; a second stop, or a closing that hangs
    // past the kiosk's own limit, ends it at once.
    constexpr int kClosingLimitMs = 90000;
    int stopsSeen = 0;
    QTimer closingLimit;
    closingLimit.setSingleShot(true);
    QObject::connect(&closingLimit, &QTimer::timeout, &app, [&] {
        say("the station did not close within 90 s: stopping it");
        stationProcess.kill();
    });
    QTimer quitWatch;
    QObject::connect(&quitWatch, &QTimer::timeout, &app, [&] {
        const int stops = g_stopSignals.load();
        if (stops == stopsSeen)
            return;
        stopsSeen = stops;
        if (stationProcess.state() == QProcess::NotRunning) {
            app.quit();
        } else if (stops == 1) {
            say("closing the station (it writes its results first); Ctrl+C again stops it at once");
            stationProcess.terminate();
            closingLimit.start(kClosingLimitMs);
        } else {
            say("stopping the station at once");
            stationProcess.kill();
        }
    });
    quitWatch.start(100);

    const int rc = app.exec();
    if (stationProcess.state() != QProcess::NotRunning) {
        stationProcess.kill();
        stationProcess.waitForFinished(5000);
    }
    host.stop();
    card.stop();
    ups.stop();
    QFile::remove(station + "/ports/COM1"); // its terminal is gone
    if (withUps)
        QFile::remove(station + "/ports/COM2");
    if (scriptAt >= 0)
        QFile::remove(station + "/ports/COM3");
    return rc;
}
