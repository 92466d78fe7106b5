#pragma once

#include <QString>

struct lxw_workbook;
struct lxw_worksheet;

// A new .xlsx workbook with text cells, written by libxlsxwriter. Rows and columns count from 1.
// Nothing reaches the file until close(); a writer that is destroyed unclosed still closes the
// library's handle (the half-made file is then the caller's to remove).
class XlsxWorkbookWriter {
public:
    explicit XlsxWorkbookWriter(const QString& path);
    ~XlsxWorkbookWriter();
    XlsxWorkbookWriter(const XlsxWorkbookWriter&) = delete;
    XlsxWorkbookWriter& operator=(const XlsxWorkbookWriter&) = delete;

    // False (with error()) when the workbook could not be started.
    bool isOpen() const { return m_book != nullptr; }

    // Adds the one worksheet the writes go to; it is the active sheet.
    bool addSheet(const QString& name);
    bool setColumnWidth(int column, double width);
    bool setText(int row, int column, const QString& text);
    bool setNumber(int row, int column, double value);
    // Asks spreadsheet programs to offer read-only opening.
    void setReadOnlyRecommended();

    // Writes the file. False with error() when it could not be written.
    bool close();
    QString error() const { return m_error; }

private:
    bool fail(const QString& what, int code);

    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    QString m_error;
};
