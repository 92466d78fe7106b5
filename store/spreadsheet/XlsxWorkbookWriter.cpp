/*
 * Builds a one-sheet .xlsx workbook through libxlsxwriter. The constructor creates the library's
 * workbook handle, addSheet sets the sheet that every later write goes to, and close (or else the
 * destructor) passes the handle to workbook_close, which writes the file. Each library call runs
 * inside a CLocaleScope so that numbers are printed with a point decimal. Failures put a message
 * in m_error through fail and return false.
 */
#include "store/spreadsheet/XlsxWorkbookWriter.h"

#include <QFile>
#include <locale.h>
#include <xlsxwriter.h>

namespace {

// libxlsxwriter prints numbers (column widths) with the thread's locale: under a comma-decimal locale
// it writes "12,7" and the workbook is invalid. Every call into it runs under the C locale.
class CLocaleScope {
public:
    CLocaleScope() {
        // The C locale object is created once, on first use, and kept for the process; if
        // newlocale fails, no switch happens and the call runs under the thread's own locale.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        // uselocale returns the thread's previous locale, which the destructor puts back;
        // m_previous stays null when no switch was made.
        if (c)
            m_previous = uselocale(c);
    }
    ~CLocaleScope() {
        if (m_previous)
            uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

} // namespace

XlsxWorkbookWriter::XlsxWorkbookWriter(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    CLocaleScope c;
    m_book = workbook_new(name.constData());
    if (!m_book)
        m_error = QStringLiteral("Cannot create the workbook %1.").arg(path);
}

// Only a book that was never closed is closed here, and its result is dropped because a destructor
// cannot report it.
XlsxWorkbookWriter::~XlsxWorkbookWriter() {
    if (m_book) {
        CLocaleScope c;
        workbook_close(m_book);
    }
}

// Always returns false, so callers can write `ok || fail(...)`. The library's text is appended
// only for a real error code, giving e.g. "Cannot save the workbook: " followed by lxw_strerror's
// message.
bool XlsxWorkbookWriter::fail(const QString& what, int code) {
    m_error = what;
    if (code != LXW_NO_ERROR)
        m_error += QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(lxw_error(code)));
    return false;
}

bool XlsxWorkbookWriter::addSheet(const QString& name) {
    if (!m_book)
        return false;
    const QByteArray n = name.toUtf8();
    CLocaleScope c;
    // Each call replaces m_sheet, so writes go to the sheet added last.
    m_sheet = workbook_add_worksheet(m_book, n.constData());
    if (!m_sheet)
        return fail(QStringLiteral("Cannot add the worksheet %1").arg(name), LXW_NO_ERROR);
    return true;
}

bool XlsxWorkbookWriter::setColumnWidth(int column, double width) {
    if (!m_sheet)
        return fail(QStringLiteral("No worksheet"), LXW_NO_ERROR);
    // Columns count from 1 here and from 0 in the library, so column 3 becomes col 2. Passing it
    // as both the first and last column sets the width of that one column.
    const auto col = lxw_col_t(column - 1);
    lxw_error e;
    {
        CLocaleScope c;
        e = worksheet_set_column(m_sheet, col, col, width, nullptr);
    }
    return e == LXW_NO_ERROR || fail(QStringLiteral("Cannot set the width of column %1").arg(column), e);
}

bool XlsxWorkbookWriter::setText(int row, int column, const QString& text) {
    if (!m_sheet)
        return fail(QStringLiteral("No worksheet"), LXW_NO_ERROR);
    const QByteArray t = text.toUtf8();
    lxw_error e;
    {
        CLocaleScope c;
        e = worksheet_write_string(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), t.constData(),
                                   nullptr);
    }
    return e == LXW_NO_ERROR ||
           fail(QStringLiteral("Cannot write the cell (%1, %2)").arg(row).arg(column), e);
}

bool XlsxWorkbookWriter::setNumber(int row, int column, double value) {
    if (!m_sheet)
        return fail(QStringLiteral("No worksheet"), LXW_NO_ERROR);
    lxw_error e;
    {
        CLocaleScope c; // the number is printed into the sheet's XML
        e = worksheet_write_number(m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), value, nullptr);
    }
    return e == LXW_NO_ERROR ||
           fail(QStringLiteral("Cannot write the cell (%1, %2)").arg(row).arg(column), e);
}

void XlsxWorkbookWriter::setReadOnlyRecommended() {
    // Does nothing when the workbook failed to start or was already closed.
    if (m_book)
        workbook_read_only_recommended(m_book);
}

bool XlsxWorkbookWriter::close() {
    if (!m_book)
        return false;
    // Both handles are cleared before closing, even when workbook_close reports an error. The
    // destructor then cannot close the same book twice, and later writes fail with "No worksheet".
    lxw_workbook* book = m_book;
    m_book = nullptr;
    m_sheet = nullptr;
    lxw_error e;
    {
        CLocaleScope c;
        e = workbook_close(book);
    }
    return e == LXW_NO_ERROR || fail(QStringLiteral("Cannot save the workbook"), e);
}
