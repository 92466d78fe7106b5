#include "TestSupport.h"
#include "platform/widgets/Services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The real shutdown service runs a program without a shell: systemctl poweroff, or the one that
// ZOLT_SHUTDOWN_COMMAND names, with no arguments. These tests only ever run a harmless script of
// their own, and run nothing until the command it resolves to is that script.
class ShutdownTest : public QObject {
    Q_OBJECT

    struct EnvGuard {
        QByteArray old = qgetenv("ZOLT_SHUTDOWN_COMMAND");
        bool had = qEnvironmentVariableIsSet("ZOLT_SHUTDOWN_COMMAND");
        ~EnvGuard() {
            if (had)
                qputenv("ZOLT_SHUTDOWN_COMMAND", old);
            else
                qunsetenv("ZOLT_SHUTDOWN_COMMAND");
        }
    };

private slots:
    void command_isSystemctlPoweroffUnlessNamed_data() {
        QTest::addColumn<QString>("env");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unset") << QString() << "systemctl" << QStringList{"poweroff"};
        QTest::newRow("a program") << "/opt/kiosk/off" << "/opt/kiosk/off" << QStringList{};
        QTest::newRow("words stay one name") << "/bin/echo now; reboot" << "/bin/echo now; reboot" << QStringList{};
    }
    void command_isSystemctlPoweroffUnlessNamed() {
        QFETCH(QString, env);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        EnvGuard guard;
        if (env.isEmpty())
            qunsetenv("ZOLT_SHUTDOWN_COMMAND");
        else
            qputenv("ZOLT_SHUTDOWN_COMMAND", env.toUtf8());
        const services::ShutdownCommand c = services::shutdownCommand();
        QCOMPARE(c.program, program);
        QCOMPARE(c.arguments, arguments);
    }

    void powerOff_runsTheNamedProgramWithoutArgumentsOrShell() {
        EnvGuard guard;
        QTemporaryDir dir;
        const QString marker = dir.filePath("ran");
        const QString script = dir.filePath("off");
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QString("#!/bin/sh\necho \"$#\" > '%1'\n").arg(marker).toUtf8());
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("ZOLT_SHUTDOWN_COMMAND", script.toUtf8());
        QCOMPARE(services::shutdownCommand().program, script); // nothing else may run below
        QVERIFY(services::systemShutdown()->powerOff());
        QTRY_VERIFY(QFile::exists(marker) && QFile(marker).size() > 0);
        QFile f(marker);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().trimmed(), QByteArray("0"));

        // A command line is not split or handed to a shell: no such program, nothing runs.
        const QString other = dir.filePath("other");
        qputenv("ZOLT_SHUTDOWN_COMMAND", QString("touch %1").arg(other).toUtf8());
        QCOMPARE(services::shutdownCommand().arguments, QStringList{});
        QVERIFY(!services::systemShutdown()->powerOff());
        QVERIFY(!QFile::exists(other));
    }

    void saveDialog_closesItselfAfterItsTimeout() {
        TempStation station;
        FileDialogRequest r;
        r.title = "Save As";
        r.startFolder = station.folder();
        r.defaultName = "Zolt_1000";
        r.defaultExt = "xlsx";
        r.filter = "Excel file |*.xlsx|Text files (*.txt)|*.txt";
        r.timeoutMs = 100;
        const FileDialogResult result = services::fileDialogs().saveFile(r); // returns: nobody answered
        QVERIFY(!result.accepted);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(ShutdownTest)
#include "tst_shutdown.moc"
