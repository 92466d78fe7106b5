// A whole remote count on the simulated machine: the real station window with its card over a
// pseudo-terminal, driven over its host port by the lab's own client program, zolt-remote-host, as the
// lab computer drives it in the field.
#include "PtyBridge.h"
#include "StationDriver.h"
#include "app/RemoteMode.h"
#include "dialogs/RemoteWaitDialog.h"
#include "platform/UiCall.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

QString clientProgram() {
    return QCoreApplication::applicationDirPath() + "/../host/zolt-remote-host";
}

// The client's record lines: what the station sent, in order, as "Data <count> <packet>" or the event's
// name.
QStringList stationFrames(const QByteArray& out) {
    QStringList frames;
    for (const QByteArray& line : out.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o["type"] == "data")
            frames << QString("Data %1 %2").arg(o["count"].toString()).arg(o["packet"].toInt());
        else if (o["type"] == "event")
            frames << o["name"].toString();
    }
    return frames;
}

// A waiting dialog still up, as the operator sees it.
QPushButton* waitingDialogCancel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<RemoteWaitDialog*>(w); dlg && dlg->isVisible())
            return dlg->button1;
    return nullptr;
}

} // namespace

class RemoteEndToEndTest : public QObject {
    Q_OBJECT
private slots:
    // Two rows of three packets of 10 seeds: the client sends the plan and "Start", waits for the row
    // change, the plan's end and the dump, then disconnects. Every discharge of the machine is an exact
    // packet, the host got "Full" for each and "BatchF" at each row's end in order, with the counts
    // before them, and the station is back on its start screen.
    void multipleBatch_wholePlanDrivenByTheClient() {
        const int n = 10;
        const int perRow = 3;
        StationDriver st(StationDriver::operatedMachine(2 * perRow * n + 40), StationDriver::Clock::Wall);
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        PtyBridge cable;
        QString error;
        QVERIFY2(cable.start(&error), qPrintable(error));
        QVERIFY(QFile::link(cable.devicePathA(), st.sandbox().station().folder() + "/ports/COM3"));

        QProcess client;
        client.start(clientProgram(), {"--port", cable.devicePathB(), "connect 60",
                                       QString("params Corn %1x%2,%1x%2 speed=40").arg(n).arg(perRow),
                                       "wait BatchF 300", "wait BatchF 300", "wait Dump 300", "command Disconnect"});
        QVERIFY2(client.waitForStarted(), qPrintable(client.errorString()));
        // A client that ends before the count is set up leaves the station waiting for it: the operator
        // cancels, so the test ends on its checks rather than hanging.
        bool settingUp = true;
        QObject::connect(&client, &QProcess::finished, &f, [&] {
            if (settingUp)
                if (QPushButton* cancel = waitingDialogCancel())
                    cancel->click();
        });
        f.remoteMode().remote_Click(); // until the first count is set up
        settingUp = false;
        QVERIFY2(f.state().fCountMode == CountMode::RemoteMultipleBatch,
                 qPrintable("the remote count did not start; client: " + client.readAllStandardOutput()));

        QVERIFY2(st.waitFor([&] { return client.state() == QProcess::NotRunning; }, 300'000, "the client to end"),
                 st.why());
        const QByteArray out = client.readAllStandardOutput();
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QVERIFY2(client.exitCode() == 0, out.constData());

        // The host's "Disconnect" takes the station back to its start screen.
        QVERIFY2(st.waitFor([&] { return !f.remoteMode().remoteThreadRunning(); }, 20'000, "the remote count to end"),
                 st.why());
        QCOMPARE(f.state().fCountMode.load(), CountMode::Idle);
        QVERIFY(!f.remoteMode().link());
        QVERIFY(button(f, "ID_btnRemote")->isVisible());
        QCOMPARE(st.machine().cardSpeed(), 0);

        // Every discharge since the station came up is one exact packet.
        QCOMPARE(packetsText(st.packets()), packetsText(std::vector<int>(size_t(2 * perRow), n)));

        const QStringList frames = stationFrames(out);
        const QString context = "\n  frames: " + frames.join(", ");
        QStringList events;
        for (const QString& e : frames)
            if (e == "Full" || e == "BatchF" || e == "Dump" || e == "Disconnect")
                events << e;
        const QString row = "Full Full Full BatchF";
        QVERIFY2(events.join(' ') == row + " " + row + " Dump", qPrintable(context));
        // The count the card closed on reached the host before each "Full"; no count passed a packet.
        for (qsizetype i = 0; i < frames.size(); ++i) {
            if (frames[i] == "Full")
                QVERIFY2(i > 0 && frames[i - 1].startsWith("Data "), qPrintable(context));
        }
        int dataFrames = 0;
        // The plan's counts: up to its last "BatchF" (the dump's counts follow, packet 1).
        for (qsizetype i = 0, end = frames.lastIndexOf("BatchF"); i < end; ++i) {
            if (!frames[i].startsWith("Data "))
                continue;
            ++dataFrames;
            const int count = frames[i].section(' ', 1, 1).toInt();
            const int packet = frames[i].section(' ', 2, 2).toInt();
            QVERIFY2(count >= 0 && count <= n, qPrintable(frames[i] + context));
            QVERIFY2(packet >= 1 && packet <= perRow + 1, qPrintable(frames[i] + context));
        }
        // The packets' counts went out as they changed: several per packet.
        QVERIFY2(dataFrames >= 2 * perRow * 2, qPrintable(context));
    }
};

QTEST_MAIN(RemoteEndToEndTest)
#include "tst_remoteendtoend.moc"
