// The Debian package as a panel PC gets it: unpacked into a scratch root, its install step prepares a
// station folder, and its simulator starts its station offscreen on the simulated machine up to the
// start screen. Needs a package built from this build (scripts/package); skipped otherwise.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The package to test: $ZOLT_DEB, else the newest in the build's package folder when it is newer
// than the station program built here. Empty with *why when there is none.
QString packageUnderTest(QString* why) {
    const QString given = qEnvironmentVariable("ZOLT_DEB");
    if (!given.isEmpty())
        return given; // named on purpose: a missing file is a failure, not a skip
    const QFileInfoList debs =
        QDir(ZOLT_PACKAGE_DIR).entryInfoList({"zolt-seed-counter_*.deb"}, QDir::Files, QDir::Time);
    if (debs.isEmpty()) {
        *why = "no package built: run scripts/package";
        return QString();
    }
    const QFileInfo built(QString(ZOLT_BINARY_DIR) + "/app/zolt-seed-counter");
    if (built.exists() && built.lastModified() > debs.first().lastModified()) {
        *why = "no package built from the current build: run scripts/package";
        return QString();
    }
    return debs.first().absoluteFilePath();
}

// Runs program to its end; its exit code, or -1 when it did not end normally.
int run(const QString& program, const QStringList& args, const QProcessEnvironment& env, QByteArray* out) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class InstalledPackageTest : public QObject {
    Q_OBJECT

private slots:
    void installedStation_startsOnTheSimulatedMachine() {
        QString why;
        const QString deb = packageUnderTest(&why);
        if (deb.isEmpty())
            QSKIP(qPrintable(why));
        QVERIFY2(QFileInfo::exists(deb), qPrintable(deb));

        QTemporaryDir scratch;
        const QString root = scratch.path() + "/root";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QByteArray out;
        QCOMPARE(run("dpkg", {"-x", deb, root}, env, &out), 0);

        const QString usr = root + "/usr";
        for (const QString& f : {"bin/zolt-seed-counter", "bin/zolt-station-sim", "bin/zolt-remote-host",
                                 "bin/zolt-install-station", "lib/zolt-seed-counter/demo-poweroff"})
            QVERIFY2(QFileInfo(usr + "/" + f).isExecutable(), qPrintable(f));
        for (const QString& f : {"share/zolt-seed-counter/help/Seed Counter Help File.html",
                                 "share/applications/zolt-seed-counter.desktop",
                                 "lib/systemd/user/zolt-seed-counter.service"})
            QVERIFY2(QFileInfo(usr + "/" + f).isFile(), qPrintable(f));

        // The installed programs use their own folder only: no path of this build is in them.
        env.insert("XDG_DATA_HOME", scratch.path() + "/operator");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ZOLT_SHUTDOWN_COMMAND", "true"); // a simulated power loss turns nothing off
        env.remove("ZOLT_SIM_HOME");
        QCOMPARE(run(usr + "/bin/zolt-seed-counter", {"--version"}, env, &out), 0);
        QCOMPARE(QString::fromUtf8(out), QString("zolt-seed-counter " ZOLT_VERSION "\nstation folder: %1\n")
                                             .arg(scratch.path() + "/operator/zolt-seed-counter"));

        // The install step makes the operator's station folder with the guide from the package.
        QCOMPARE(run(usr + "/bin/zolt-install-station", {}, env, &out), 0);
        const QString station = scratch.path() + "/operator/zolt-seed-counter";
        const QString drive = station + "/drive_c/Ridev Uravav Eved Adivodi";
        for (const char* sub : {"Counter File", "Counter Data", "Prepared file"})
            QVERIFY2(QFileInfo(drive + "/" + sub).isDir(), sub);
        QVERIFY(QFileInfo(drive + "/Help File/Seed Counter Help File.html").size() > 0);

        // The installed simulator starts the installed station in a sandbox of its own. The start
        // screen comes up only after a clean start-up: each failed step would hold a warning up first.
        env.insert("ZOLT_SIM_HOME", scratch.path() + "/sim");
        QProcess sim;
        sim.setProcessEnvironment(env);
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(usr + "/bin/zolt-station-sim", {});
        QVERIFY(sim.waitForStarted());
        QByteArray log;
        QElapsedTimer waited;
        waited.start();
        // A whole start-up on two busy cores: the wait ends as soon as the line is there.
        while (!log.contains("start screen up") && sim.state() == QProcess::Running && waited.elapsed() < 300000) {
            sim.waitForReadyRead(1000);
            log += sim.readAll();
        }
        log += sim.readAll();
        const bool up = log.contains("start screen up");
        sim.terminate(); // as a kiosk stop would: the station closes the ordinary way
        const bool ended = sim.waitForFinished(120000);
        log += sim.readAll();
        if (!ended) {
            sim.kill();
            sim.waitForFinished();
        }
        QVERIFY2(up, log.constData());
        QVERIFY2(ended, log.constData());
        QVERIFY2(log.contains("starting " + QFile::encodeName(usr) + "/bin/zolt-seed-counter"), log.constData());
        QVERIFY2(log.contains("station folder " + QFile::encodeName(scratch.path()) + "/sim/zolt-seed-counter"),
                 log.constData());
        // The station ran in the simulator's sandbox: its settings files were made there from defaults,
        // and the guide came from the package.
        const QString simDrive = scratch.path() + "/sim/zolt-seed-counter/drive_c/Ridev Uravav Eved Adivodi";
        QVERIFY(QFileInfo::exists(simDrive + "/Counter File/barcode format.txt"));
        QVERIFY(QFileInfo(simDrive + "/Help File/Seed Counter Help File.html").size() > 0);
    }
};

QTEST_MAIN(InstalledPackageTest)
#include "tst_installed.moc"
