#include "app/FirstStart.h"
#include "app/StationWindow.h"
#include "app/SignalClose.h"
#include "app/StationLifecycle.h"
#include "app/StationTrace.h"
#include "dialogs/TouchFileChooser.h"
#include "dialogs/TouchStyle.h"
#include "platform/HostPaths.h"
#include "platform/OperatorNotice.h"
#include "platform/widgets/Services.h"
#include "platform/widgets/TapGuard.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

void printVersion(FILE* out) {
    std::fprintf(out, "zolt-seed-counter %s\nstation folder: %s\n", ZOLT_VERSION,
                 qPrintable(hostpaths::stationFolder()));
}

void printHelp(FILE* out) {
    std::fprintf(out,
                 "Usage: zolt-seed-counter [--version | --help]\n"
                 "Operator software of the seed-counting station. Without arguments it opens the station.\n"
                 "  --version   print the version and the station folder in use, and exit\n"
                 "  --help      print this text, and exit\n"
                 "The station folder is $XDG_DATA_HOME/zolt-seed-counter (~/.local/share/zolt-seed-counter);\n"
                 "zolt-install-station prepares it. Its ports/COM1..COM3 name the card, UPS and host devices.\n"
                 "ZOLT_FULLSCREEN=1 opens the station full screen (the kiosk start sets it);\n"
                 "ZOLT_SHUTDOWN_COMMAND names the program run instead of \"systemctl poweroff\".\n\n");
    printVersion(out);
}

} // namespace

int main(int argc, char** argv) {
    // Answered before the display is opened, so they work from a plain console.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        printVersion(stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printHelp(stdout);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "zolt-seed-counter: unknown argument %s\n\n", argv[1]);
        printHelp(stderr);
        return 2;
    }

    QApplication app(argc, argv);
    touch::installTouchStyle();
    // A tap just after the screen changed is taken for the second tap of the one that changed it.
    TapGuard tapGuard;
    tapGuard.install();
    services::setShutdown(services::systemShutdown());
    // What the settings files tell the operator shows in the plain message box.
    operatornotice::setService(services::messageBoxNotices());
    // "Save As", "Load File..." and "View Sampled Data" choose their files by touch.
    services::setFileDialogs(touchfiles::makeFileDialogs());
    // 3: a kiosk start does not start it again; the operator has to run the install step first.
    if (!firststart::checkStationFolder(QApplication::applicationDirPath()))
        return 3;
    stationtrace::start();
    StationWindow form;
    // A service stop closes the window the ordinary way, so the results and inventory are written.
    SignalClose stopSignals([&form] { form.close(); });
    form.showAsStation(qEnvironmentVariable("ZOLT_FULLSCREEN") == "1");
    // One line for the journal once the start screen is up (start-up warnings come before it).
    QTimer::singleShot(0, &form, [&form] {
        std::fprintf(stderr, "zolt-seed-counter %s: start screen up, station folder %s\n", ZOLT_VERSION,
                     qPrintable(hostpaths::stationFolder()));
        std::fflush(stderr);
        form.lifecycle().showStartNotices();
    });
    app.exec();
    return 0;
}
