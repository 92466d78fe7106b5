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
// The rows of the workbook's active worksheet when it is named sheetName. Unreadable (not a
// workbook, damaged, password-protected) comes with the reason in *error.
Read readRows(const QString& path, const QString& sheetName, SheetRows* out, QString* error);

// A prepared row's list cells 1 and on: the worksheet's columns, then empty cells up to cell 8.
QStringList listCells(const QStringList& columns);

} // namespace prepared
