// The station program's command line: --version and --help answer without a display, anything else
// is refused, and a panel PC without its station folder gets the set-up notice on stderr.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The station program is looked up in the `app` folder next to the test binary's folder.
QString stationProgram() {
    return QCoreApplication::applicationDirPath() + "/../app/zolt-seed-counter";
}

// Points XDG_DATA_HOME at the test's own folder, so the station folder resolves to `<that
// folder>/zolt-seed-counter`. The offscreen platform lets a run that does open windows work
// without a screen.
QProcessEnvironment envWithData(const QString& xdgData) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", xdgData);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY"); // the answers need no display
    return env;
}

} // namespace

class StationProgramTest : public QObject {
    Q_OBJECT

private slots:
    // Answers exit with 0 and refused calls with 2. In `out`, "XDG" stands for the temporary
    // folder and is replaced before comparing. For example, with `/tmp/x` the version line expects
    // "station folder: /tmp/x/zolt-seed-counter".
    void arguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--version") << QStringList{"--version"} << 0
                                   << "zolt-seed-counter " ZOLT_VERSION "\nstation folder: XDG/zolt-seed-counter\n"
                                   << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: zolt-seed-counter [--version | --help]"
                                << "";
        QTest::newRow("unknown option") << QStringList{"--fullscreen"} << 2 << ""
                                        << "zolt-seed-counter: unknown argument --fullscreen";
        // A known option followed by anything more is refused as a whole.
        QTest::newRow("--version with more") << QStringList{"--version", "extra"} << 2 << ""
                                             << "unknown argument --version";
    }
    void arguments() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir xdg;
        QProcess p;
        p.setProcessEnvironment(envWithData(xdg.path()));
        p.start(stationProgram(), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
        out.replace("XDG", xdg.path());
        // Only the bare `--version` output is compared in full. The other rows only need to
        // contain their text.
        if (args == QStringList{"--version"})
            QCOMPARE(stdOut, out);
        else
            QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        if (args.first() == "--help")
            QVERIFY(stdOut.contains("station folder: " + xdg.path() + "/zolt-seed-counter\n"));
        if (exitCode != 0)
            QVERIFY(stdErr.contains("Usage:")); // a refused call shows how to call
    }

    // The temporary XDG folder starts empty, so the station folder is missing.
    void noStationFolder_tellsTheOperatorTheInstallStep() {
        QTemporaryDir xdg;
        QProcess p;
        p.setProcessEnvironment(envWithData(xdg.path()));
        p.setReadChannel(QProcess::StandardError); // what waitForReadyRead waits for
        p.start(stationProgram(), {});
        QVERIFY(p.waitForStarted());
        // The same notice is up in a message box, waiting for the operator: read stderr, then stop it.
        QByteArray err;
        // Reads stderr until the notice's last sentence arrives, the process ends, or 30 s pass
        // with no output.
        while (!err.contains("then start the station again.") && p.state() == QProcess::Running &&
               p.waitForReadyRead(30000))
            err += p.readAllStandardError();
        // The program would otherwise wait on its message box, so it is stopped, and whatever it
        // wrote before exiting is read too.
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
        err += p.readAllStandardError();
        QVERIFY2(err.contains("This station is not set up yet: the station folder " + QFile::encodeName(xdg.path()) +
                              "/zolt-seed-counter is missing"),
                 err.constData());
        QVERIFY2(err.contains("install-station"), err.constData());
        // The program must stop at the notice and never reach the start screen.
        QVERIFY2(!err.contains("start screen up"), err.constData());
        // Nothing was created in the folder's place.
        QVERIFY(!QFileInfo::exists(xdg.path() + "/zolt-seed-counter"));
    }
};

QTEST_MAIN(StationProgramTest)
#include "tst_stationprogram.moc"
