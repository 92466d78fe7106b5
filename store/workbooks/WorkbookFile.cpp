/*
 * Chooses a reader by the file's content, a zip for XlsxWorkbookReader or the OLE2 signature for
 * XlsWorkbookReader, and fills the caller's sheet from the workbook's active sheet. On failure the
 * reader's message, or a message saying the file is missing or not a workbook, goes to *error.
 */
#include "store/workbooks/WorkbookFile.h"

#include "store/workbooks/XlsWorkbookReader.h"

#include <QDir>
#include <QFileInfo>

namespace workbookfile {

Format detect(const QString& path) {
    // The zip check comes first, so a zip container named ".xls" is read as .xlsx.
    if (XlsxWorkbookReader::looksLikeXlsx(path))
        return Format::Xlsx;
    if (XlsWorkbookReader::looksLikeXls(path))
        return Format::Xls;
    return Format::Unknown;
}

bool readActiveSheet(const QString& path, XlsxSheet* sheet, QString* error) {
    *sheet = XlsxSheet();
    const QString shown = QDir::toNativeSeparators(path);
    switch (detect(path)) {
    case Format::Xlsx: {
        XlsxWorkbookReader reader;
        if (!reader.open(path) || !reader.readSheet(reader.activeSheet(), sheet)) {
            *error = reader.error();
            return false;
        }
        return true;
    }
    case Format::Xls: {
        XlsWorkbookReader reader;
        if (!reader.open(path) || !reader.readSheet(reader.activeSheet(), sheet)) {
            *error = reader.error();
            return false;
        }
        return true;
    }
    case Format::Unknown:
        break;
    }
    *error = QFileInfo::exists(path) ? QStringLiteral("%1 is not a workbook (.xlsx or .xls).").arg(shown)
                                     : QStringLiteral("%1 does not exist.").arg(shown);
    return false;
}

} // namespace workbookfile
