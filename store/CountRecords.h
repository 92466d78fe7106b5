#pragma once

#include "store/ResultRow.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Writers of the count results: the counting data file, the text save and the result workbook.
// They read a copy of the rows (so any thread may call them) and never touch the count flags:
// the callers set or clear resultsSaved from the result (app/SaveResults.h does).
//
// countMode: '0' totalize, '1' '2' batch, '3' prepared file; other modes write titles only (data file)
// or nothing (workbook). Rows are looked up by their number, 1 to rowCount.
namespace records {

inline constexpr char kDataFileName[] = "Zolt_Data.txt";

// What the footer of a result workbook names.
struct WorkbookFooter {
    QString counterNo;    // the store's Counter_No
    QString operatorName; // the signed-in operator
};

// Rewrites <Path_Data>/Zolt_Data.txt with the rows with a check mark. Nothing is written (true) when
// rowCount <= 0. The rows the file held are kept: a rewrite for the same count (the rows' countId)
// replaces the lines this process wrote for it last time, and everything else stays before them.
// A successful write marks the rows as covered in the station's journal. On failure (or when the old
// file cannot be read) prints "Warning !" on standard output, leaves the old file as it was and
// returns false.
bool writeCount(const ResultRows& rows, char countMode, int rowCount);
// Rows recovered from the journal, added to <folder>/Zolt_Data.txt without touching what it holds:
// numbered from 1 and written whether checked or not, under the title line of countMode (added when the
// file's last title differs; the whole file when it is missing). Rows already at the end of the file
// are not added again. False with the reason in error when the file cannot be read or written.
bool addToCountFile(const QString& folder, const ResultRows& rows, char countMode, QString* error = nullptr);
// A recovered row whose earlier state the file holds: the last line of before becomes the line of
// after. True when the file holds after in its place (also when it did already), false when before is
// not in the file (the row is then added as a new one), nothing when the file cannot be read or written.
std::optional<bool> replaceInCountFile(const QString& folder, const ResultRow& before, const ResultRow& after,
                                       char countMode, QString* error = nullptr);
// The same into another folder (host path).
bool writeCountTo(const QString& folder, const ResultRows& rows, char countMode, int rowCount);

// Writes the text save at fileP (host path): every row 1 to rowCount, checked or not. False on failure
// (the old file is then untouched).
bool saveTextF(const QString& fileP, const ResultRows& rows, int rowCount, QString* error = nullptr);

// Writes the result workbook (.xlsx content whatever the extension) at fileP. The file is built beside
// the target and renamed over it only when complete. False with the reason in error on failure.
bool saveExcelF(const QString& fileP, const ResultRows& rows, char countMode, int rowCount,
                const WorkbookFooter& footer, QString* error = nullptr);

// Line formatting, exposed for the tests. `now` fills the time stamps.
QStringList countDataLines(const ResultRows& rows, char countMode, int rowCount, const QDateTime& now);
QStringList textSaveLines(const ResultRows& rows, int rowCount, const QDateTime& now);
// "{0,2},{1,7},{2,9},{3,8},{4,7},{5,8}": right-aligned, longer values whole.
QString textSaveLine(const QStringList& fields);
// "Date: M/d/yyyy H".
QString workbookDateCell(const QDateTime& now);

} // namespace records
