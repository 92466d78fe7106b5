// Start-up read of a large inventory ("Inventory_TS.txt"); target: 100,000 entries in under 1 s.
// Usage: bench_inventory [entries...] (default 10000 30000 100000).
#include "platform/HostPaths.h"
#include "store/UsDateTime.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Writes an inventory of n entries into the station's settings folder the way the station does.
bool writeInventoryOf(int n) {
    SettingsStore s;
    const QDateTime start(QDate(2026, 7, 3), QTime(9, 5, 7));
    for (int i = 0; i < n; ++i) {
        s.Inventory = i % 10 == 0 ? QStringLiteral("Empty") : QString::number(i % 997);
        s.storeRemainder(QStringLiteral("SRC-2026-%1").arg(i, 6, 10, QChar('0')), start.addSecs(i));
    }
    return s.writeInventory(SettingsStore::filePath(QStringLiteral("Inventory_TS.txt")));
}

// Median and worst wall time of `runs` start-up reads and their median processor time, in
// milliseconds; false when a read fails.
bool timeReads(int n, int runs, double* median, double* worst, double* cpuMedian) {
    std::vector<double> ms, cpu;
    for (int run = 0; run < runs; ++run) {
        SettingsStore s;
        QElapsedTimer t;
        t.start();
        const std::clock_t c0 = std::clock();
        const bool ok = s.readInventory();
        cpu.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
        ms.push_back(t.nsecsElapsed() / 1e6);
        if (!ok || s.myInventory.size() != n)
            return false;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    *median = ms[ms.size() / 2];
    *worst = ms.back();
    *cpuMedian = cpu[cpu.size() / 2];
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    hostpaths::setStationFolder(dir.path());
    if (!QDir().mkpath(SettingsStore::Path_File()))
        return 1;

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toInt());
    if (sizes.empty())
        sizes = {10000, 30000, 100000};
    for (const int n : sizes) {
        QElapsedTimer t;
        t.start();
        if (!writeInventoryOf(n)) {
            std::fprintf(stderr, "writing %d entries failed\n", n);
            return 1;
        }
        const double writeMs = t.nsecsElapsed() / 1e6;
        const qint64 bytes = QFileInfo(SettingsStore::filePath(QStringLiteral("Inventory_TS.txt"))).size();
        double median = 0, worst = 0, cpu = 0;
        if (!timeReads(n, 3, &median, &worst, &cpu)) {
            std::fprintf(stderr, "reading %d entries failed\n", n);
            return 1;
        }
        // Processor time is this program's own; the wall clock also counts waiting for a busy machine.
        std::printf("inventory %6d entries (%.1f MB): read median %.0f ms (processor %.0f ms), max %.0f ms; "
                    "build and write %.0f ms%s\n",
                    n, bytes / 1e6, median, cpu, worst, writeMs, n == 100000 ? " (target: read < 1000 ms)" : "");
    }
    hostpaths::setStationFolder(QString());
    return 0;
}
