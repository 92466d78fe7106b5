// Cost of journalling finished rows: a batch row's states appended to the journal through the count
// session, as the counting thread does, while the journal's sync thread syncs them to the disk behind it.
// Target: under 1 ms per finished row for the caller. Also prints the syncs the thread made and how long
// a line waited for its sync (the most a power cut without the UPS could lose).
// Usage: bench_journal [rows] [folder] (default 500 rows, a temporary folder under $TMPDIR). Give a
// folder on the station's disk to measure that disk.
#include "core/CountSession.h"
#include "core/CountState.h"
#include "store/Journal.h"
#include "store/RowLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 500;
    QTemporaryDir tmp(argc > 2 ? QString(argv[2]) + "/bench_journal-XXXXXX" : QString());
    if (!tmp.isValid()) {
        std::fprintf(stderr, "no folder for the journal\n");
        return 1;
    }
    auto state = std::make_unique<CountState>();
    state->fCountMode = CountMode::MultipleBatch;
    CountSession session(*state);
    journal::Journal j(QDir(tmp.path()).filePath(journal::kFileName));
    session.setJournal([&](const journal::Entry& e) { j.record(e); });

    const rowlayout::Columns& c = rowlayout::batch();
    std::vector<double> perRowMs;
    int events = 0;
    QElapsedTimer total;
    total.start();
    for (int i = 1; i <= rows; ++i) {
        const CountSession::RowId row =
            session.addRow(i, {"S1", "P" + QString::number(i), "4", "25", "", "", "", ""});
        session.setCurrentRow(row);
        QElapsedTimer t;
        t.start();
        // A finished batch row: four packets discharged, the row closed, its remainder stored.
        for (int p = 1; p <= 4; ++p)
            session.setPacketNoCell("4| " + QString::number(p));
        session.setRowChecked(true);
        session.setCell(row, c.remainder, "Empty");
        events += 6;
        perRowMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double totalMs = double(total.nsecsElapsed()) / 1e6;
    std::sort(perRowMs.begin(), perRowMs.end());
    const double median = perRowMs[perRowMs.size() / 2];
    const double p99 = perRowMs[std::min(perRowMs.size() - 1, perRowMs.size() * 99 / 100)];
    QElapsedTimer flushTimer;
    flushTimer.start();
    const bool synced = j.flush();
    const double flushMs = double(flushTimer.nsecsElapsed()) / 1e6;
    const journal::SyncStats st = j.stats();
    std::printf("journal: %d rows, %d events, %s\n", rows, events, qPrintable(tmp.path()));
    std::printf(
        "caller, per finished row (6 events): median %.3f ms, 99th percentile %.3f ms, worst %.3f ms\n",
        median, p99, perRowMs.back());
    std::printf("caller, per event: %.3f ms on average\n", totalMs / events);
    std::printf(
        "sync thread: %llu syncs for %llu lines (%.1f lines a sync); the oldest line of a sync waited for it "
        "%.3f ms on average, %.3f ms at worst\n",
        (unsigned long long)st.syncs, (unsigned long long)st.writes,
        st.syncs ? double(st.writes) / double(st.syncs) : 0.0,
        st.syncs ? double(st.totalLag.count()) / double(st.syncs) / 1e6 : 0.0,
        double(st.maxLag.count()) / 1e6);
    std::printf("final flush: %.3f ms (%s)\n", flushMs, synced ? "synced" : "SYNC FAILED");
    std::printf("target < 1 ms per finished row: %s\n", median < 1.0 ? "met" : "NOT met");
    return 0;
}
