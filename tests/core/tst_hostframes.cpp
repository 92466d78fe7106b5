// The frames to the host paced to the serial line: counts coalesce to the latest, events are never lost
// and never overtake the count before them.
#include "core/HostFrames.h"

#include <QtTest>

class HostFramesTest : public QObject {
    Q_OBJECT
private slots:
    // A burst of counts at one moment: the first goes out, the rest wait as one frame with the latest
    // count, sent once the line has room.
    void burst_coalescesToTheLatestCount() {
        qint64 now = 0;
        QStringList sent;
        HostFrames frames([&](const QString& a, const QString& b, int v) { sent << QString("%1 %2 %3").arg(a, b).arg(v); },
                          [&] { return now; });
        for (int count = 1; count <= 100; ++count)
            frames.data(QString::number(count), 1);
        QCOMPARE(sent.size(), 2); // one on the line, one queued behind it
        QVERIFY(frames.pending());
        now += 1000;
        frames.flush();
        QCOMPARE(sent.last(), QString("Data 100 1"));
        QVERIFY(!frames.pending());
        QCOMPARE(frames.dataSent() + frames.coalesced(), 100);
    }

    // An event sends the waiting count first.
    void event_sendsTheWaitingCountFirst() {
        qint64 now = 0;
        QStringList sent;
        HostFrames frames([&](const QString& a, const QString& b, int v) { sent << (a == "Data" ? b + "/" + QString::number(v) : a); },
                          [&] { return now; });
        for (int count = 1; count <= 10; ++count)
            frames.data(QString::number(count), 2);
        frames.event("Full");
        frames.event("BatchF");
        QCOMPARE(sent.mid(sent.size() - 3), QStringList({"10/2", "Full", "BatchF"}));
        QVERIFY(!frames.pending());
    }

    // Counts that change no faster than the line carries all go out, each at once.
    void paced_everyCountGoesOut() {
        qint64 now = 0;
        int sent = 0;
        HostFrames frames([&](const QString&, const QString&, int) { ++sent; }, [&] { return now; });
        const qint64 frameMs = frames.wireMs("Data", "1000", 1);
        QVERIFY(frameMs > 0);
        for (int count = 1; count <= 1000; ++count) {
            frames.data(QString::number(count), 1);
            now += frameMs;
        }
        QCOMPARE(sent, 1000);
        QCOMPARE(frames.coalesced(), 0);
    }
};

QTEST_MAIN(HostFramesTest)
#include "tst_hostframes.moc"
