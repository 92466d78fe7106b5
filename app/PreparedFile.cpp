#include "app/PreparedFile.h"

#include "store/workbooks/WorkbookFile.h"

namespace prepared {

Read readRows(const QString& path, const QString& sheetName, SheetRows* out, QString* error) {
    *out = SheetRows();
    XlsxSheet sheet;
    if (!workbookfile::readActiveSheet(path, &sheet, error))
        return Read::Unreadable;
    if (sheet.name != sheetName)
        return Read::WrongSheet;
    // The used range starts at A1 and ends at the last row and column holding a value.
    out->columns = sheet.lastColumn;
    for (int r = 2; r <= sheet.lastRow; ++r) {
        QStringList cells;
        cells.reserve(out->columns);
        for (int c = 1; c <= out->columns; ++c)
            cells << sheet.cell(r, c);
        out->rows << cells;
    }
    return Read::Ok;
}

QStringList listCells(const QStringList& columns) {
    QStringList cells = columns;
    while (cells.size() < 8)
        cells << QString();
    return cells;
}

} // namespace prepared
