#pragma once

#include "store/spreadsheet/XlsxWorkbookReader.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// A reader of old .xls workbooks (BIFF5/BIFF8 in an OLE2 compound file), on FreeXL. The cells read
// as the .xlsx reader reads them (store/spreadsheet/CellText.h).
class XlsWorkbookReader {
public:
    ~XlsWorkbookReader();
    // False with error() when the file is not a readable .xls workbook (damaged, password-protected).
    bool open(const QString& path);
    QString error() const { return m_error; }

    QStringList sheetNames() const { return m_sheetNames; }
    // The sheet the workbook shows first when opened: its WINDOW1 record's tab (FreeXL's own "active"
    // sheet is only its current selection).
    int activeSheet() const { return m_activeSheet; }
    bool readSheet(int index, XlsxSheet* sheet);

    // True when the file starts with the OLE2 compound-file signature.
    static bool looksLikeXls(const QString& path);

    // The name of the tab the workbook's WINDOW1 record marks active, read from the compound file's
    // "Workbook" (or "Book") stream. Nothing when the file has no such record or is damaged.
    static std::optional<QString> activeTabName(const QByteArray& file);
    // The cells of one sheet that FreeXL leaves out or misreads, from the sheet's own records (BIFF5 and
    // BIFF8): formulas' last results and boolean or error constants. key(row, column) -> text, as the
    // .xlsx reader gives the same cell: numbers plain or as dates by the cell's number format, booleans
    // "TRUE"/"FALSE", errors "#DIV/0!" and the like, texts unchanged.
    static QHash<qint64, QString> recordedValues(const QByteArray& file, const QString& sheetName);
    // True when the compound file holds an encrypted package (a password-protected .xlsx).
    static bool isEncryptedPackage(const QByteArray& file);

private:
    void closeHandle();

    const void* m_handle = nullptr;
    QByteArray m_bytes;
    QString m_error;
    QStringList m_sheetNames;
    int m_activeSheet = 0;
    bool m_date1904 = false;
};
