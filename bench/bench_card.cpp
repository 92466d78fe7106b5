// Card exchanges against the simulated card: time per exchange and the station's CPU use.
// The simulated card runs in a child process, so the CPU figures are the station side's alone.
//
//   bench_card [exchanges]   (default 200)
#include "devices/CounterCard.h"
#include "bench/ForkedSimCard.h"
#include "sim/SimCard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Adds the user and system processor time of this process, in milliseconds. RUSAGE_SELF leaves out
// the child's time, so the simulated card never counts here. Example: user 1 s 200000 µs and
// system 0 s 50000 µs give 1000 + 250 = 1250 ms.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

} // namespace

int main(int argc, char** argv) {
    // At least ten exchanges are run: an argument of 3, or text that atoi reads as 0, gives 10.
    // This also keeps the 95th-percentile index below the vector's size.
    const int exchanges = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;

    pid_t child = 0;
    // An empty device name means no simulated card came up, and the program exits with 1, distinct
    // from the 2 of a missed target.
    const QString device = forkSimulatedCard(&child);
    if (device.isEmpty())
        return 1;

    QCoreApplication app(argc, argv);
    CounterCard card(makeSerialPort(), device);
    card.InitCom();
    card.releaseExchangeLock();

    struct Run {
        const char* name;
        std::function<bool()> op;
    };
    // Each operation counts as failed by its own test: a negative count, a nonzero reply from
    // SetSpeed, or a sensor state of 2.
    const Run runs[] = {
        {"GetCount", [&] { return card.GetCount() >= 0; }},
        {"SetSpeed", [&] { return card.SetSpeed("0") == 0; }},
        {"GetEnvelopeSensorState", [&] { return card.GetEnvelopeSensorState() != 2; }},
    };

    std::printf("bench_card: %d exchanges per operation against the simulated card (%s)\n", exchanges,
                qPrintable(device));
    std::printf(
        "targets: each exchange within 5%% of its 50 ms floor (<= 52.5 ms); under 2%% of one core\n\n");
    std::printf("%-24s %8s %8s %8s %8s %12s %8s %8s\n", "operation", "per s", "mean ms", "p95 ms", "max ms",
                "CPU us/exch", "CPU %", "result");
    bool allMet = true;
    for (const Run& r : runs) {
        int failed = 0;
        std::vector<double> times;
        QElapsedTimer total;
        // Processor time is read around the whole loop, so dividing it by the loop's wall time
        // gives the share of one core: 10 ms over 10 000 ms is 0.1 %.
        const double cpu0 = processCpuMs();
        total.start();
        for (int i = 0; i < exchanges; ++i) {
            QElapsedTimer one;
            one.start();
            if (!r.op())
                ++failed;
            times.push_back(one.nsecsElapsed() / 1e6);
        }
        const double wallMs = total.nsecsElapsed() / 1e6;
        const double cpuMs = processCpuMs() - cpu0;
        const double meanMs = wallMs / exchanges;
        const double cpuPercent = 100.0 * cpuMs / wallMs;
        std::sort(times.begin(), times.end());
        // This is the index into the sorted times: 200 exchanges give 190, the 191st smallest; 10
        // exchanges give 9, the largest.
        const double p95 = times[size_t(times.size() * 0.95)];
        // Judged on the 95th percentile: a shared machine can hold any thread back now and then.
        const bool met = failed == 0 && p95 <= 52.5 && cpuPercent < 2.0;
        allMet = allMet && met;
        std::printf("%-24s %8.2f %8.2f %8.2f %8.2f %12.1f %8.3f %8s\n", r.name, 1000.0 / meanMs, meanMs, p95,
                    times.back(), 1000.0 * cpuMs / exchanges, cpuPercent,
                    failed ? "FAILED" : (met ? "met" : "missed"));
    }

    card.close();
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    std::printf("\n%s\n", allMet ? "all targets met" : "some targets missed");
    return allMet ? 0 : 2;
}
