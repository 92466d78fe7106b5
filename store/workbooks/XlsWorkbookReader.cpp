#include "store/workbooks/XlsWorkbookReader.h"

#include "store/spreadsheet/CellText.h"
#include "store/workbooks/Ole2.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <freexl.h>

namespace {

// An .xls cannot be larger than this (65,536 rows of 256 columns of short texts) and be one the
// station reads.
constexpr qint64 kMaxFileBytes = 256ll << 20;

QString freexlError(int code) {
    switch (code) {
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("is damaged");
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("uses a character set that cannot be read");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("is too large");
    default:
        return QStringLiteral("is not a workbook that can be read (%1)").arg(code);
    }
}

// FreeXL gives dates as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS"; they read as the .xlsx
// reader shows the same serial.
QString dateText(const char* text, int type, bool date1904) {
    const QString t = QString::fromUtf8(text);
    QDate date(1899, 12, 30);
    QTime time(0, 0);
    celltext::DateKind kind = celltext::DateKind::Date;
    if (type == FREEXL_CELL_DATE) {
        date = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    } else if (type == FREEXL_CELL_DATETIME) {
        const QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        date = dt.date();
        time = dt.time();
        kind = celltext::DateKind::DateTime;
    } else {
        time = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        kind = celltext::DateKind::Time;
    }
    if (!date.isValid() || !time.isValid())
        return t;
    // Back to the serial of the 1900 system, which serialDate reads.
    const qint64 d = QDate(1899, 12, 30).daysTo(date);
    const double serial = double(d < 61 && d > 0 ? d - 1 : d) + time.msecsSinceStartOfDay() / 86400000.0;
    (void)date1904; // FreeXL has already applied the workbook's date system
    return celltext::serialDate(type == FREEXL_CELL_TIME ? time.msecsSinceStartOfDay() / 86400000.0 : serial,
                                kind, false);
}

QString latin1Name(const char* p, int n) {
    return QString::fromLatin1(p, n);
}

} // namespace

XlsWorkbookReader::~XlsWorkbookReader() {
    closeHandle();
}

void XlsWorkbookReader::closeHandle() {
    if (m_handle)
        freexl_close(m_handle);
    m_handle = nullptr;
}

bool XlsWorkbookReader::looksLikeXls(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray(ole2::kSignature, 8);
}

bool XlsWorkbookReader::isEncryptedPackage(const QByteArray& file) {
    return ole2::hasEntry(file, QStringLiteral("EncryptedPackage")) ||
           ole2::hasEntry(file, QStringLiteral("EncryptionInfo"));
}

std::optional<QString> XlsWorkbookReader::activeTabName(const QByteArray& file) {
    std::optional<QByteArray> book = ole2::stream(file, QStringLiteral("Workbook"));
    if (!book)
        book = ole2::stream(file, QStringLiteral("Book"));
    if (!book)
        return std::nullopt;
    // The workbook globals: records up to the first EOF. WINDOW1 (0x003D) names the active tab by
    // its place among the BOUNDSHEET (0x0085) records.
    const uchar* b = reinterpret_cast<const uchar*>(book->constData());
    const qint64 size = book->size();
    int activeTab = -1;
    int biff = 8;
    QStringList tabs;
    for (qint64 at = 0; at + 4 <= size;) {
        const quint16 type = qFromLittleEndian<quint16>(b + at);
        const quint16 length = qFromLittleEndian<quint16>(b + at + 2);
        const qint64 data = at + 4;
        if (data + length > size)
            break;
        if (type == 0x0809 && at == 0 && length >= 2)
            biff = qFromLittleEndian<quint16>(b + data) == 0x0600 ? 8 : 5;
        else if (type == 0x003D && length >= 12 && activeTab < 0)
            activeTab = qFromLittleEndian<quint16>(b + data + 10);
        else if (type == 0x0085 && length >= 8) {
            const int n = b[data + 6];
            if (biff == 8) {
                const bool wide = b[data + 7] & 1;
                const qint64 chars = data + 8;
                if (chars + (wide ? 2 * n : n) > data + length)
                    break;
                QString name;
                for (int i = 0; i < n; ++i)
                    name += wide ? QChar(char16_t(qFromLittleEndian<quint16>(b + chars + 2 * i)))
                                 : QChar(char16_t(b[chars + i]));
                tabs << name;
            } else {
                if (data + 7 + n > data + length)
                    break;
                tabs << latin1Name(reinterpret_cast<const char*>(b + data + 7), n);
            }
        } else if (type == 0x000A) {
            break;
        }
        at = data + length;
    }
    if (activeTab < 0 || activeTab >= tabs.size())
        return std::nullopt;
    return tabs[activeTab];
}

bool XlsWorkbookReader::open(const QString& path) {
    closeHandle();
    m_error.clear();
    m_sheetNames.clear();
    m_activeSheet = 0;
    m_date1904 = false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("%1 cannot be opened: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > kMaxFileBytes) {
        m_error = QStringLiteral("%1 is too large for a workbook.").arg(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (isEncryptedPackage(bytes)) {
        m_error = QStringLiteral("%1 is protected by a password.").arg(path);
        return false;
    }

    const void* handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (opened != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        m_error = path + ' ' + freexlError(opened) + '.';
        return false;
    }
    m_handle = handle;
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        closeHandle();
        m_error = QStringLiteral("%1 is protected by a password.").arg(path);
        return false;
    }
    if (freexl_get_info(m_handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        m_date1904 = info == FREEXL_BIFF_DATEMODE_1904;
    unsigned int count = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0) {
        closeHandle();
        m_error = QStringLiteral("%1 has no worksheet.").arg(path);
        return false;
    }
    for (unsigned short i = 0; i < count && i < 4096; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(m_handle, i, &name) != FREEXL_OK || !name) {
            closeHandle();
            m_error = QStringLiteral("%1 is damaged.").arg(path);
            return false;
        }
        m_sheetNames << QString::fromUtf8(name);
    }
    if (const std::optional<QString> tab = activeTabName(bytes)) {
        const int i = m_sheetNames.indexOf(*tab);
        if (i >= 0)
            m_activeSheet = i;
    }
    return true;
}

bool XlsWorkbookReader::readSheet(int index, XlsxSheet* sheet) {
    *sheet = XlsxSheet();
    if (!m_handle || index < 0 || index >= m_sheetNames.size()) {
        m_error = QStringLiteral("No worksheet %1.").arg(index + 1);
        return false;
    }
    sheet->name = m_sheetNames[index];
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)) != FREEXL_OK ||
        freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK) {
        m_error = QStringLiteral("Cannot read the worksheet %1.").arg(sheet->name);
        return false;
    }
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(m_handle, r, c, &v) != FREEXL_OK) {
                m_error = QStringLiteral("The worksheet %1 is damaged.").arg(sheet->name);
                return false;
            }
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = celltext::plainNumber(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = QString::fromUtf8(v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = dateText(v.value.text_value, v.type, m_date1904);
                break;
            default:
                break;
            }
            if (text.isEmpty())
                continue;
            const int row = int(r) + 1;
            const int column = int(c) + 1;
            sheet->cells.insert(XlsxSheet::key(row, column), text);
            sheet->lastRow = std::max(sheet->lastRow, row);
            sheet->lastColumn = std::max(sheet->lastColumn, column);
        }
    }
    return true;
}
