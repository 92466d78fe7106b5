// Saving a full result workbook (1020 batch rows) and loading 1020-row prepared workbooks made by a
// spreadsheet program (bench/fixtures), as "Load File..." reads them; target: under 50 ms each.
#include "app/PreparedFile.h"
#include "store/CountRecords.h"
#include "store/spreadsheet/XlsxWorkbookReader.h"
#include "store/spreadsheet/XlsxWorkbookWriter.h"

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
    // Each row has nine cells. Ten consecutive rows share a source code, because i / 10 is padded
    // to four digits (row 5 gives SRC-2026-0000, row 1020 gives SRC-2026-0102). Every tenth row's
    // remainder is Empty.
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
    // Eleven saves overwrite the same file. The first is kept apart, and the other ten give the
    // median: index 5 of the sorted ten, the upper of the two middle values.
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
        // std::clock counts the process's processor time, not time spent waiting for the disk or
        // for other programs.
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
    // If open fails, readSheet is not called and sheet keeps its default last row. The time is a
    // single read, not a median.
    const bool read = reader.open(file) && reader.readSheet(0, &sheet);
    const double readMs = t.nsecsElapsed() / 1e6;

    // Loading a prepared workbook, each format: the median of 11 loads.
    auto load = [](const QString& path, int* rowsRead, double* cpuMs) {
        std::vector<double> times, cpuTimes;
        for (int run = 0; run < 11; ++run) {
            QElapsedTimer lt;
            lt.start();
            const std::clock_t c0 = std::clock();
            prepared::SheetRows rows;
            QString why;
            if (prepared::readRows(path, QStringLiteral("Sheet1"), &rows, &why, {kRows, 256}) !=
                prepared::Read::Ok) {
                std::fprintf(stderr, "load of %s failed: %s\n", qPrintable(path), qPrintable(why));
                return 1e9;
            }
            *rowsRead = int(rows.rows.size());
            times.push_back(lt.nsecsElapsed() / 1e6);
            cpuTimes.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
        }
        std::sort(times.begin(), times.end());
        std::sort(cpuTimes.begin(), cpuTimes.end());
        *cpuMs = cpuTimes[cpuTimes.size() / 2];
        return times[times.size() / 2];
    };
    // ZOLT_BENCH_FIXTURES must be defined as a string when compiling; both prepared files are
    // looked up under it.
    const QString fixtures = QStringLiteral(ZOLT_BENCH_FIXTURES);
    int xlsxRows = 0;
    int xlsRows = 0;
    double xlsxCpu = 0;
    double xlsCpu = 0;
    const double xlsxMs = load(fixtures + QStringLiteral("/prepared-1020.xlsx"), &xlsxRows, &xlsxCpu);
    const double xlsMs = load(fixtures + QStringLiteral("/prepared-1020.xls"), &xlsRows, &xlsCpu);

    // A prepared sheet stretched to XFD1048576 by one stray cell: refused, and how soon.
    const QString far = dir.filePath(QStringLiteral("far.xlsx"));
    {
        // The writer lives in its own block so it is destroyed right after close. A cell in row 2,
        // column 1 and one at row 1048576, column 16384 make the sheet span to XFD1048576.
        XlsxWorkbookWriter book(far);
        if (!book.addSheet(QStringLiteral("Sheet1")) || !book.setText(2, 1, QStringLiteral("S1")) ||
            !book.setText(1048576, 16384, QStringLiteral("stray")) || !book.close())
            return 1;
    }
    QElapsedTimer ft;
    ft.start();
    prepared::SheetRows farRows;
    QString farWhy;
    // The sheet counts as refused only when the read reports Unreadable; any other result, Ok
    // included, counts as not refused.
    const bool farRefused = prepared::readRows(far, QStringLiteral("Sheet1"), &farRows, &farWhy,
                                               {kRows, 256}) == prepared::Read::Unreadable;
    const double farMs = ft.nsecsElapsed() / 1e6;

    std::printf("workbook save, %d rows x 8: first %.1f ms, median %.1f ms, max %.1f ms (target < 50 ms)\n",
                kRows, first, rest[rest.size() / 2], rest.back());
    std::printf("  processor time: first %.1f ms, median %.1f ms\n", cpu.front(),
                cpuRest[cpuRest.size() / 2]);
    std::printf("read back: %.1f ms, %d rows%s\n", readMs, sheet.lastRow, read ? "" : " (FAILED)");
    std::printf("prepared load, median: .xlsx %.1f ms (%d rows), .xls %.1f ms (%d rows) (target < 50 ms)\n",
                xlsxMs, xlsxRows, xlsMs, xlsRows);
    std::printf("  processor time: .xlsx %.1f ms, .xls %.1f ms\n", xlsxCpu, xlsCpu);
    std::printf("prepared sheet stretched to XFD1048576: %s in %.1f ms (target < 100 ms)\n",
                farRefused ? "refused" : "NOT refused", farMs);
    // The save is judged on its median without the first run. The exit code is 0 only if the times
    // pass, the read back worked, the stretched sheet was refused and each format gave all 1020
    // rows; otherwise it is 2, or 1 for a failed setup.
    const bool fast = rest[rest.size() / 2] < 50.0 && xlsxMs < 50.0 && xlsMs < 50.0 && farMs < 100.0;
    return fast && read && farRefused && xlsxRows == kRows && xlsRows == kRows ? 0 : 2;
}
