#pragma once

#include "store/spreadsheet/XlsxWorkbookReader.h"

#include <QString>

// Reads the active worksheet of a workbook, whatever its name says: a zip container is an .xlsx
// workbook (the station's own ".xls" saves are .xlsx inside), the OLE2 signature an old .xls; anything
// else is refused. The used range is taken from A1 to the last row and column holding a value.
namespace workbookfile {

enum class Format { Xlsx, Xls, Unknown };
Format detect(const QString& path);

// False with a message for the operator in *error when the file cannot be read (not a workbook,
// damaged, password-protected).
bool readActiveSheet(const QString& path, XlsxSheet* sheet, QString* error);

} // namespace workbookfile
