#include "store/workbooks/XlsWorkbookReader.h"

#include "store/spreadsheet/CellText.h"
#include "store/workbooks/Ole2.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <freexl.h>

namespace {

// A prepared .xls is a few hundred kilobytes; a file far larger is not one the
// station reads.
constexpr qint64 kMaxFileBytes = 64ll << 20;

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

namespace {

// The workbook stream's records, each as (type, offset of its data, length), from `from` to the
// substream's EOF.
template <typename F>
void forEachRecord(const QByteArray& book, qint64 from, F&& f) {
    const uchar* b = reinterpret_cast<const uchar*>(book.constData());
    for (qint64 at = from; at >= 0 && at + 4 <= book.size();) {
        const quint16 type = qFromLittleEndian<quint16>(b + at);
        const quint16 length = qFromLittleEndian<quint16>(b + at + 2);
        const qint64 data = at + 4;
        if (data + length > book.size() || !f(type, data, int(length)) || type == 0x000A)
            return;
        at = data + length;
    }
}

} // namespace

QHash<qint64, QString> XlsWorkbookReader::formulaResults(const QByteArray& file, const QString& sheetName) {
    QHash<qint64, QString> out;
    std::optional<QByteArray> book = ole2::stream(file, QStringLiteral("Workbook"));
    if (!book)
        return out;
    const uchar* b = reinterpret_cast<const uchar*>(book->constData());
    // The sheet's substream: its BOUNDSHEET record (BIFF8) gives its place in the stream.
    qint64 sheetAt = -1;
    forEachRecord(*book, 0, [&](quint16 type, qint64 data, int length) {
        if (type != 0x0085 || length < 8)
            return true;
        const int n = b[data + 6];
        const bool wide = b[data + 7] & 1;
        if (data + 8 + (wide ? 2 * n : n) > data + length)
            return false;
        QString name;
        for (int i = 0; i < n; ++i)
            name += wide ? QChar(char16_t(qFromLittleEndian<quint16>(b + data + 8 + 2 * i)))
                         : QChar(char16_t(b[data + 8 + i]));
        if (name == sheetName) {
            sheetAt = qFromLittleEndian<quint32>(b + data);
            return false;
        }
        return true;
    });
    if (sheetAt <= 0 || sheetAt >= book->size())
        return out;
    qint64 pendingString = -1; // a string result follows in the next STRING record
    forEachRecord(*book, sheetAt, [&](quint16 type, qint64 data, int length) {
        if (type == 0x0006 && length >= 14) { // FORMULA
            const int row = qFromLittleEndian<quint16>(b + data) + 1;
            const int column = qFromLittleEndian<quint16>(b + data + 2) + 1;
            const qint64 key = XlsxSheet::key(row, column);
            pendingString = -1;
            if (qFromLittleEndian<quint16>(b + data + 12) != 0xFFFF) {
                out.insert(key, celltext::plainNumber(qFromLittleEndian<double>(b + data + 6)));
            } else if (b[data + 6] == 0) {
                pendingString = key;
            } else if (b[data + 6] == 1) {
                out.insert(key, b[data + 8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            }
        } else if (type == 0x0207 && pendingString >= 0 && length >= 3) { // STRING
            const int n = qFromLittleEndian<quint16>(b + data);
            const bool wide = b[data + 2] & 1;
            QString text;
            for (int i = 0; i < n && data + 3 + (wide ? 2 * i + 1 : i) < data + length; ++i)
                text += wide ? QChar(char16_t(qFromLittleEndian<quint16>(b + data + 3 + 2 * i)))
                             : QChar(char16_t(b[data + 3 + i]));
            out.insert(pendingString, text);
            pendingString = -1;
        }
        return true;
    });
    return out;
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
    m_bytes = bytes;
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
    // FreeXL leaves formula cells empty; their last results are in the sheet's records.
    const QHash<qint64, QString> formulas = formulaResults(m_bytes, sheet->name);
    for (auto it = formulas.begin(); it != formulas.end(); ++it) {
        const int row = int(it.key() >> 20);
        const int column = int(it.key() & 0xFFFFF);
        if (it.value().isEmpty() || sheet->cells.contains(it.key()) || row > int(rows) || column > int(columns))
            continue;
        sheet->cells.insert(it.key(), it.value());
        sheet->lastRow = std::max(sheet->lastRow, row);
        sheet->lastColumn = std::max(sheet->lastColumn, column);
    }
    return true;
}
