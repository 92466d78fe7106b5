#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// One worksheet's cells as text. Rows and columns count from 1.
struct XlsxSheet {
    QString name;
    QString dimension;              // the sheet's own used-range reference ("A1:H7"), empty when absent
    QHash<qint64, QString> cells;   // key(row, column) -> text; empty cells are absent
    QMap<int, double> columnWidths; // column -> width as stored in the file
    int lastRow = 0;                // highest row holding a cell
    int lastColumn = 0;             // highest column holding a cell

    static qint64 key(int row, int column) { return (qint64(row) << 20) | column; }
    QString cell(int row, int column) const { return cells.value(key(row, column)); }
    bool has(int row, int column) const { return cells.contains(key(row, column)); }
};

// A small reader of .xlsx workbooks (Office Open XML): sheet names, the active sheet and cell texts.
// Shared strings, inline strings, formula results, booleans ("TRUE"/"FALSE"), numbers (shortest plain
// decimal) and dates (by the cell's number format, store/spreadsheet/CellText.h) are read; formulas are
// not evaluated. Rows beyond 1,048,576 and columns beyond 16,384 make the sheet damaged.
class XlsxWorkbookReader {
public:
    // False with error() when the file is not a readable .xlsx workbook.
    bool open(const QString& path);
    QString error() const { return m_error; }

    QStringList sheetNames() const { return m_sheetNames; }
    int activeSheet() const { return m_activeSheet; } // index into sheetNames()
    bool readOnlyRecommended() const { return m_readOnlyRecommended; }

    // Reads sheet `index` (0-based). False with error() on failure.
    bool readSheet(int index, XlsxSheet* sheet);

    // True when the file's content is a zip container (an .xlsx workbook whatever its name).
    static bool looksLikeXlsx(const QString& path);

    // "B12" -> row 12, column 2. False when it is not a cell reference.
    static bool parseCellRef(const QString& ref, int* row, int* column);
    // Decodes the "_xHHHH_" escapes of OOXML texts.
    static QString decodeEscapes(const QString& text);

private:
    QString m_path;
    QString m_error;
    QStringList m_sheetNames;
    QStringList m_sheetFiles; // zip entry of each sheet
    QStringList m_sharedStrings;
    QVector<int> m_dateStyles; // cell style index -> celltext::DateKind
    bool m_date1904 = false;
    int m_activeSheet = 0;
    bool m_readOnlyRecommended = false;
};
