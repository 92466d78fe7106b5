// The demo's program: --help answers without starting anything, an unknown argument is refused, and a
// stop (Ctrl+C, SIGTERM) closes the station the ordinary way before the simulator ends.
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

QString simProgram() {
    return QCoreApplication::applicationDirPath() + "/../sim/zolt-station-sim";
}

QProcessEnvironment sandboxEnv(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZOLT_SIM_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZOLT_SHUTDOWN_COMMAND", "/bin/true"); // never this computer's power-off
    env.remove("DISPLAY");
    return env;
}

} // namespace

class SimProgramTest : public QObject {
    Q_OBJECT

private slots:
    void arguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "--host-script FILE" << "";
        QTest::newRow("-h after options") << QStringList{"--no-ups", "-h"} << 0 << "Ctrl+C" << "";
        QTest::newRow("unknown") << QStringList{"--fullscreen"} << 2 << ""
                                 << "zolt-station-sim: unknown argument --fullscreen";
        QTest::newRow("value missing") << QStringList{"--mains-cut-after"} << 2 << ""
                                       << "--mains-cut-after (its value is missing)";
    }
    void arguments() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(sandboxEnv(home.path()));
        p.start(simProgram(), args);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        // Nothing started: no card, no station folder.
        QVERIFY2(!stdOut.contains("simulated counter card"), qPrintable(stdOut));
        QVERIFY(!QFileInfo::exists(home.path() + "/zolt-seed-counter"));
        if (exitCode != 0)
            QVERIFY(stdErr.contains("Usage:"));
    }

    // Ctrl+C reaches the simulator alone (the station runs in a group of its own): the simulator
    // closes the station once, keeps the card and UPS answering while it writes its files, and ends
    // after it, with the station's own status.
    void stop_closesTheStationTheOrdinaryWay() {
        QTemporaryDir home;
        QProcess p;
        p.setProcessEnvironment(sandboxEnv(home.path()));
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(simProgram(), {});
        QVERIFY(p.waitForStarted());
        QByteArray out;
        while (!out.contains("start screen up") && p.state() == QProcess::Running && p.waitForReadyRead(60000))
            out += p.readAll();
        QVERIFY2(out.contains("start screen up"), out.constData());
        const QString inventory =
            home.path() + "/zolt-seed-counter/drive_c/Ridev Uravav Eved Adivodi/Counter File/Inventory_TS.txt";
        const QDateTime before = QFileInfo(inventory).lastModified();
        QTest::qWait(1100); // file times have one-second steps on some file systems
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(120000));
        out += p.readAll();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(out.contains("closing the station"), out.constData());
        QVERIFY2(out.contains("station ended (0)"), out.constData());
        QCOMPARE(p.exitCode(), 0);
        // The closing wrote the inventory.
        QVERIFY2(QFileInfo(inventory).lastModified() > before, out.constData());
    }
};

QTEST_MAIN(SimProgramTest)
#include "tst_simprogram.moc"
