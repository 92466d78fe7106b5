// Cost of "Home Page" or the closing writing the counting data file once it holds many earlier rows:
// the rewrite reads the file, keeps what it held and adds the count's rows. Target: under 1 s for a
// year of counting (300 000 earlier rows) with a count of 1020 rows, so leaving a count never feels slow.
// Usage: bench_datafile [earlier rows] [folder] (default 300000, a temporary folder under $TMPDIR).
#include "store/CountRecords.h"
#include "store/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int earlier = argc > 1 ? std::max(0, QString(argv[1]).toInt()) : 300000;
    QTemporaryDir tmp(argc > 2 ? QString(argv[2]) + "/bench_datafile-XXXXXX" : QString());
    if (!tmp.isValid()) {
        std::fprintf(stderr, "no folder for the data file\n");
        return 1;
    }
    auto rowsOf = [](quint64 count, int n) {
        ResultRows rows;
        for (int i = 1; i <= n; ++i) {
            ResultRow r{{QString::number(i), "SRC" + QString::number(i % 97), "P" + QString::number(i), "4", "25",
                         "Field 3", "", "", "Empty"},
                        true,
                        QColor()};
            r.countId = count;
            r.seq = quint64(i);
            rows << r;
        }
        return rows;
    };
    // The earlier rows, one block per count of 1020 rows, written straight (the writer looks rows up by
    // number, which a single block of them all would make slow to build).
    QElapsedTimer fill;
    fill.start();
    {
        QStringList lines = records::countDataLines({}, '2', 0, QDateTime::currentDateTime());
        for (int done = 0; done < earlier; done += 1020) {
            const int n = std::min(1020, earlier - done);
            const QStringList block = records::countDataLines(rowsOf(1, n), '2', n, QDateTime::currentDateTime());
            lines << block.mid(12);
        }
        if (!textfile::replace(QDir(tmp.path()).filePath(records::kDataFileName), lines))
            return 1;
    }
    const double fillMs = double(fill.nsecsElapsed()) / 1e6;

    const ResultRows current = rowsOf(1'000'000, 1020);
    QElapsedTimer t;
    t.start();
    const bool first = records::writeCountTo(tmp.path(), current, '2', 1020);
    const double firstMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    const bool again = records::writeCountTo(tmp.path(), current, '2', 1020);
    const double againMs = double(t.nsecsElapsed()) / 1e6;
    const qint64 bytes = QFileInfo(QDir(tmp.path()).filePath(records::kDataFileName)).size();
    std::printf("data file: %d earlier rows, %.1f MiB (filled in %.0f ms)\n", earlier, double(bytes) / 1048576.0,
                fillMs);
    std::printf("rewrite with a count of 1020 rows: %.1f ms; the same count again: %.1f ms (target < 1000 ms)\n",
                firstMs, againMs);
    return first && again && firstMs < 1000 && againMs < 1000 ? 0 : 2;
}
