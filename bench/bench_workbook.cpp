// Saving a full result workbook (1020 batch rows); target: under 100 ms per save.
#include "store/CountRecords.h"
#include "store/spreadsheet/XlsxWorkbookReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    constexpr int kRows = 1020;
    ResultRows rows;
    for (int i = 1; i <= kRows; ++i)
        rows.push_back(
            ResultRow{{QString::number(i), QStringLiteral("SRC-2026-%1").arg(i / 10, 4, 10, QChar('0')),
                       QStringLiteral("P0%1").arg(i), QStringLiteral("10| 10"), QStringLiteral("250"),
                       QStringLiteral("Field %1").arg(i % 7), QStringLiteral("ok"), QString(),
                       i % 10 == 0 ? QStringLiteral("Empty") : QString::number(i % 97)},
                      true,
                      QColor()});
    const records::WorkbookFooter footer{QStringLiteral("1"), QStringLiteral("Operator")};
    const QString file = dir.filePath(QStringLiteral("S1231.xlsx"));

    std::vector<double> ms, cpu;
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer t;
        t.start();
        const std::clock_t c0 = std::clock();
        QString error;
        if (!records::saveExcelF(file, rows, '2', kRows, footer, &error)) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(error));
            return 1;
        }
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
    }
    // Processor time of this program alone: the wall clock also counts waiting for a busy machine.
    std::vector<double> cpuRest(cpu.begin() + 1, cpu.end());
    std::sort(cpuRest.begin(), cpuRest.end());
    const double first = ms.front(); // includes loading the spreadsheet library
    std::vector<double> rest(ms.begin() + 1, ms.end());
    std::sort(rest.begin(), rest.end());

    QElapsedTimer t;
    t.start();
    XlsxWorkbookReader reader;
    XlsxSheet sheet;
    const bool read = reader.open(file) && reader.readSheet(0, &sheet);
    const double readMs = t.nsecsElapsed() / 1e6;

    std::printf("workbook save, %d rows x 8: first %.1f ms, median %.1f ms, max %.1f ms (target < 100 ms)\n",
                kRows, first, rest[rest.size() / 2], rest.back());
    std::printf("  processor time: first %.1f ms, median %.1f ms\n", cpu.front(),
                cpuRest[cpuRest.size() / 2]);
    std::printf("read back: %.1f ms, %d rows%s\n", readMs, sheet.lastRow, read ? "" : " (FAILED)");
    return rest[rest.size() / 2] < 100.0 && read ? 0 : 2;
}
