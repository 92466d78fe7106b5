// The lab database's shipping: rows shipped per second to a PostgreSQL server of the benchmark's own, and
// the card exchange's time while the station ships against without, measured in one run, alternating.
//
//   bench_lab [rows] [exchanges]   (default 20000 rows, 100 exchanges per phase)
#include "PgServer.h"
#include "bench/ForkedSimCard.h"
#include "devices/CounterCard.h"
#include "lab/Shipper.h"
#include "sim/SimCard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

journal::Entry row(quint64 countId, quint64 seq) {
    journal::Entry e;
    e.countId = countId;
    e.seq = seq;
    e.mode = '2';
    e.time = QDateTime::currentDateTime();
    e.operatorName = QStringLiteral("001");
    e.row.checked = true;
    e.row.cells = {QString::number(seq), QStringLiteral("SRC-%1").arg(seq), QStringLiteral("PK-%1").arg(seq),
                   "10| 10", "250", "Shelf 4", "", "", "37"};
    return e;
}

double meanExchangeMs(CounterCard& card, int exchanges) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < exchanges; ++i)
        card.GetCount();
    return t.nsecsElapsed() / 1e6 / exchanges;
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 20000;
    const int exchanges = argc > 2 ? std::max(20, std::atoi(argv[2])) : 100;

    pid_t child = 0;
    const QString device = forkSimulatedCard(&child);
    if (device.isEmpty())
        return 1;

    QCoreApplication app(argc, argv);
    PgServer server;
    QString error;
    if (!server.start(&error) || !server.createDatabase("bench", &error)) {
        std::fprintf(stderr, "bench_lab: %s\n", qPrintable(error));
        ::kill(child, SIGTERM);
        return 1;
    }
    std::printf("bench_lab: PostgreSQL on a private socket (fsync off), Qt SQL's driver, batches of 500\n\n");

    // 1. Throughput: a backlog (a database back after a long absence), then rows as they come.
    {
        QTemporaryDir folder;
        lab::Shipper shipper(server.settings("Bench 1", "bench"), folder.path());
        for (int i = 1; i <= rows; ++i)
            shipper.add(row(1, quint64(i)));
        QElapsedTimer t;
        t.start();
        shipper.start();
        shipper.waitUntilShipped(600s);
        const double s = t.nsecsElapsed() / 1e9;
        std::printf("backlog of %d rows shipped in %.2f s: %.0f rows/s\n", rows, s, rows / s);

        t.restart();
        for (int i = 1; i <= rows; ++i)
            shipper.add(row(2, quint64(i)));
        shipper.waitUntilShipped(600s);
        const double s2 = t.nsecsElapsed() / 1e9;
        std::printf("%d rows added and shipped as they came in %.2f s: %.0f rows/s\n\n", rows, s2, rows / s2);
    }

    // 2. The card exchange with and without shipping, phases alternating so drift of the machine falls on
    // both alike. While shipping, rows come at 2,000 a second (far more than any count makes).
    CounterCard card(makeSerialPort(), device);
    card.InitCom();
    card.releaseExchangeLock();
    QTemporaryDir folder;
    lab::Shipper shipper(server.settings("Bench 2", "bench"), folder.path());
    shipper.start();
    std::atomic<bool> feeding{false};
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        quint64 seq = 0;
        while (!done) {
            if (feeding)
                for (int i = 0; i < 100; ++i)
                    shipper.add(row(3, ++seq));
            std::this_thread::sleep_for(50ms);
        }
    });
    double without = 0;
    double with = 0;
    const int rounds = 4;
    for (int r = 0; r < rounds; ++r) {
        feeding = false;
        shipper.waitUntilShipped(60s);
        without += meanExchangeMs(card, exchanges / 2);
        feeding = true;
        std::this_thread::sleep_for(200ms);
        with += meanExchangeMs(card, exchanges / 2);
    }
    done = true;
    feeder.join();
    shipper.waitUntilShipped(60s);
    const lab::LinkStatus status = shipper.status();
    without /= rounds;
    with /= rounds;
    const double ratio = with / without;
    std::printf("card exchange (GetCount), %d per phase, %d rounds: without shipping %.3f ms, while shipping "
                "%.3f ms (%llu rows shipped meanwhile)\n",
                exchanges / 2, rounds, without, with, static_cast<unsigned long long>(status.shippedTotal));
    const bool met = ratio <= 1.02;
    std::printf("ratio %.4f (target <= 1.02): %s\n", ratio, met ? "met" : "missed");

    card.close();
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    return met ? 0 : 2;
}
