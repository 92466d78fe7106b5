#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTextStream>

// What zolt-lab reads from the lab database and how it writes it.
namespace labreports {

struct RowFilter {
    QDate from; // invalid: no limit
    QDate to;
    QString station;
    QString crop;
    QString source;
};

enum class Format { Csv, JsonLines, Xlsx };

// Each row once, in its latest state (a row taken off the list is left out), oldest first. Writes to out,
// or for .xlsx to the file at path. False with error.
bool rows(QSqlDatabase& db, const RowFilter& filter, Format format, QTextStream& out, const QString& path,
          QString* error);
// The latest remainder of source on every station that has one.
bool inventory(QSqlDatabase& db, const QString& source, QTextStream& out, QString* error);
// Each station's last row and whether it is shipping.
bool stations(QSqlDatabase& db, QTextStream& out, QString* error);

} // namespace labreports
