#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reading the workbooks of a prepared-file count and of "View Sampled Data": the active worksheet's
// rows below the title row, as the texts the result list and the viewer take.
namespace prepared {

inline constexpr char kPreparedSheet[] = "Sheet1";
inline constexpr char kSavedSheet[] = "zolt";

struct SheetRows {
    int columns = 0;            // used columns, counted from A
    QList<QStringList> rows;    // worksheet rows 2 to the last used row, one text per used column
};

enum class Read { Ok, WrongSheet, Unreadable };

// The most rows below the title row and the most columns a caller takes. A sheet whose used range is
// larger (one stray cell far out makes it so) is refused before any row is built.
struct Limits {
    int rows = 0;
    int columns = 0;
};

// The rows of the workbook's active worksheet when it is named sheetName. Unreadable (not a
// workbook, damaged, password-protected, larger than the limits) comes with the reason in *error.
// Each row holds its cells up to its own last filled one, so the work follows the cells present.
Read readRows(const QString& path, const QString& sheetName, SheetRows* out, QString* error, Limits limits);

// A prepared row's list cells 1 and on: the worksheet's columns, then empty cells up to cell 8.
QStringList listCells(const QStringList& columns);

} // namespace prepared
