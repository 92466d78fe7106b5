/*
 * Turns a workbook's active worksheet into rows of cell texts below the title row, and pads such
 * rows into result-list cells. readRows reads the sheet through workbookfile, refuses a wrong
 * sheet name or a used range past the limits, then sizes each row by its own last filled cell
 * before copying the texts.
 */
#include "app/PreparedFile.h"

#include "store/workbooks/WorkbookFile.h"

#include <QFileInfo>

namespace prepared {

Read readRows(const QString& path, const QString& sheetName, SheetRows* out, QString* error, Limits limits) {
    *out = SheetRows();
    XlsxSheet sheet;
    if (!workbookfile::readActiveSheet(path, &sheet, error))
        return Read::Unreadable;
    if (sheet.name != sheetName)
        return Read::WrongSheet;
    // The used range starts at A1 and ends at the last row and column holding a value.
    const int rows = qMax(0, sheet.lastRow - 1);
    // Checked before any row is built; when both limits are exceeded, the message names the
    // columns.
    if (rows > limits.rows || sheet.lastColumn > limits.columns) {
        const QString name = QFileInfo(path).fileName();
        *error = sheet.lastColumn > limits.columns
                     ? QStringLiteral("%1 has %2 columns in use; at most %3 can be read.")
                           .arg(name)
                           .arg(sheet.lastColumn)
                           .arg(limits.columns)
                     : QStringLiteral("%1 has %2 rows below its titles; at most %3 can be read.")
                           .arg(name)
                           .arg(rows)
                           .arg(limits.rows);
        return Read::Unreadable;
    }
    out->columns = sheet.lastColumn;
    QList<int> lastInRow(rows, 0);
    for (auto it = sheet.cells.constBegin(); it != sheet.cells.constEnd(); ++it) {
        // A cell key holds its row above bit 20 and its column in the low 20 bits; worksheet row 2
        // maps to index 0, so title-row cells (r = -1) are skipped.
        const int r = int(it.key() >> 20) - 2;
        if (r >= 0)
            lastInRow[r] = qMax(lastInRow[r], int(it.key() & 0xFFFFF));
    }
    out->rows.reserve(rows);
    for (int k = 0; k < rows; ++k) {
        QStringList cells;
        cells.reserve(lastInRow[k]);
        for (int c = 1; c <= lastInRow[k]; ++c)
            cells << sheet.cell(k + 2, c);
        out->rows << cells;
    }
    return Read::Ok;
}

QStringList listCells(const QStringList& columns) {
    QStringList cells = columns;
    // Shorter rows get empty cells up to 8; longer rows are kept whole, never cut.
    while (cells.size() < 8)
        cells << QString();
    return cells;
}

} // namespace prepared
