#include "store/spreadsheet/XlsxWorkbookWriter.h"

#include "store/spreadsheet/XlsxLibrary.h"

#include <QFile>

XlsxWorkbookWriter::XlsxWorkbookWriter(const QString& path) {
    const XlsxLibrary& lib = XlsxLibrary::get();
    if (!lib.loaded) {
        m_error = lib.error;
        return;
    }
    const QByteArray name = QFile::encodeName(path);
    m_book = lib.workbook_new(name.constData());
    if (!m_book)
        m_error = QStringLiteral("Cannot create the workbook %1.").arg(path);
}

XlsxWorkbookWriter::~XlsxWorkbookWriter() {
    if (m_book)
        XlsxLibrary::get().workbook_close(m_book);
}

bool XlsxWorkbookWriter::fail(const QString& what, int code) {
    m_error = what;
    if (code != LXW_NO_ERROR)
        m_error += QStringLiteral(": ") + QString::fromUtf8(XlsxLibrary::get().lxw_strerror(lxw_error(code)));
    return false;
}

bool XlsxWorkbookWriter::addSheet(const QString& name) {
    if (!m_book)
        return false;
    const QByteArray n = name.toUtf8();
    m_sheet = XlsxLibrary::get().workbook_add_worksheet(m_book, n.constData());
    if (!m_sheet)
        return fail(QStringLiteral("Cannot add the worksheet %1").arg(name), LXW_NO_ERROR);
    return true;
}

bool XlsxWorkbookWriter::setColumnWidth(int column, double width) {
    if (!m_sheet)
        return fail(QStringLiteral("No worksheet"), LXW_NO_ERROR);
    const auto c = lxw_col_t(column - 1);
    const lxw_error e = XlsxLibrary::get().worksheet_set_column(m_sheet, c, c, width, nullptr);
    return e == LXW_NO_ERROR || fail(QStringLiteral("Cannot set the width of column %1").arg(column), e);
}

bool XlsxWorkbookWriter::setText(int row, int column, const QString& text) {
    if (!m_sheet)
        return fail(QStringLiteral("No worksheet"), LXW_NO_ERROR);
    const QByteArray t = text.toUtf8();
    const lxw_error e = XlsxLibrary::get().worksheet_write_string(
        m_sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), t.constData(), nullptr);
    return e == LXW_NO_ERROR ||
           fail(QStringLiteral("Cannot write the cell (%1, %2)").arg(row).arg(column), e);
}

void XlsxWorkbookWriter::setReadOnlyRecommended() {
    if (m_book)
        XlsxLibrary::get().workbook_read_only_recommended(m_book);
}

bool XlsxWorkbookWriter::close() {
    if (!m_book)
        return false;
    lxw_workbook* book = m_book;
    m_book = nullptr;
    m_sheet = nullptr;
    const lxw_error e = XlsxLibrary::get().workbook_close(book);
    return e == LXW_NO_ERROR || fail(QStringLiteral("Cannot save the workbook"), e);
}
