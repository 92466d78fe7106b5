#include "store/workbooks/XlsWorkbookReader.h"

#include "store/spreadsheet/CellText.h"
#include "store/workbooks/Ole2.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <freexl.h>
#include <optional>

namespace {

// A prepared .xls is a few hundred kilobytes; a file far larger is not one the
// station reads.
constexpr qint64 kMaxFileBytes = 64ll << 20;
// The places of a sheet's used range FreeXL lays out: any sheet the station takes (a 1,020-row plan 256
// columns wide, a viewed sheet of 4,096 rows by 64 columns) fits, a sheet stretched by a stray cell to
// the format's last row and column does not.
constexpr qint64 kMaxDeclaredCells = qint64(1) << 20;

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

namespace {

// The workbook stream's records, each as (type, offset of its data, length), from `from` to the
// substream's EOF.
template <typename F> void forEachRecord(const QByteArray& book, qint64 from, F&& f) {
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

// Code page 1252's characters 0x80-0x9F (the rest is Latin-1); 0 where it has none.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// What the workbook globals say that FreeXL does not tell: the sheets' places in the stream, the
// active tab, and the number format of each cell format (for formula results).
struct Globals {
    int biff = 8;
    int codePage = 1252;
    bool date1904 = false;
    int activeTab = -1;
    QStringList sheetNames;
    QList<qint64> sheetOffsets;
    QVector<int> xfFormat;       // XF index -> number format index
    QHash<int, QString> formats; // number format index -> its code (custom formats)

    // An 8-bit text of a BIFF5 file, in the workbook's code page.
    QString text8(const uchar* p, int n) const {
        QString out;
        out.reserve(n);
        for (int i = 0; i < n; ++i) {
            const uchar c = p[i];
            if (codePage == 1252 && c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80])
                out += QChar(kCp1252High[c - 0x80]);
            else
                out += QChar(char16_t(c));
        }
        return out;
    }

    // A BIFF8 string's characters: 8-bit (the high bytes left out) or UTF-16. Nothing when it runs past
    // `end`.
    static std::optional<QString> chars(const uchar* p, const uchar* end, int n, bool wide) {
        if (p + qint64(n) * (wide ? 2 : 1) > end)
            return std::nullopt;
        QString out;
        out.reserve(n);
        for (int i = 0; i < n; ++i)
            out += wide ? QChar(char16_t(qFromLittleEndian<quint16>(p + 2 * i))) : QChar(char16_t(p[i]));
        return out;
    }

    celltext::DateKind dateKind(int xf) const {
        if (xf < 0 || xf >= xfFormat.size())
            return celltext::DateKind::None;
        const int id = xfFormat[xf];
        const auto custom = formats.constFind(id);
        return custom != formats.constEnd() ? celltext::formatCode(*custom) : celltext::builtinFormat(id);
    }
};

std::optional<QByteArray> workbookStream(const QByteArray& file) {
    std::optional<QByteArray> book = ole2::stream(file, QStringLiteral("Workbook"));
    if (!book)
        book = ole2::stream(file, QStringLiteral("Book")); // BIFF5
    return book;
}

Globals readGlobals(const QByteArray& book) {
    Globals g;
    const uchar* b = reinterpret_cast<const uchar*>(book.constData());
    forEachRecord(book, 0, [&](quint16 type, qint64 data, int length) {
        const uchar* d = b + data;
        const uchar* end = d + length;
        switch (type) {
        case 0x0809: // BOF
            if (data == 4 && length >= 2)
                g.biff = qFromLittleEndian<quint16>(d) == 0x0600 ? 8 : 5;
            break;
        case 0x0042: // CODEPAGE
            if (length >= 2)
                g.codePage = qFromLittleEndian<quint16>(d);
            break;
        case 0x0022: // DATEMODE
            if (length >= 2)
                g.date1904 = qFromLittleEndian<quint16>(d) == 1;
            break;
        case 0x003D: // WINDOW1: the first window's active tab
            if (length >= 12 && g.activeTab < 0)
                g.activeTab = qFromLittleEndian<quint16>(d + 10);
            break;
        case 0x00E0: // XF
            if (length >= 4 && g.xfFormat.size() < 65536)
                g.xfFormat << qFromLittleEndian<quint16>(d + 2);
            break;
        case 0x041E: { // FORMAT
            if (length < 3)
                break;
            const int id = qFromLittleEndian<quint16>(d);
            std::optional<QString> code;
            if (g.biff == 8 && length >= 5)
                code = Globals::chars(d + 5, end, qFromLittleEndian<quint16>(d + 2), d[4] & 1);
            else if (g.biff == 5 && 3 + d[2] <= length)
                code = g.text8(d + 3, d[2]);
            if (code)
                g.formats.insert(id, *code);
            break;
        }
        case 0x0085: { // BOUNDSHEET: where a sheet's substream begins, and its name
            if (length < 8)
                break;
            std::optional<QString> name;
            if (g.biff == 8)
                name = Globals::chars(d + 8, end, d[6], d[7] & 1);
            else if (7 + d[6] <= length)
                name = g.text8(d + 7, d[6]);
            if (!name)
                return false;
            g.sheetNames << *name;
            g.sheetOffsets << qint64(qFromLittleEndian<quint32>(d));
            break;
        }
        default:
            break;
        }
        return true;
    });
    return g;
}

QString errorText(int code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#N/A");
    }
}

// FreeXL takes the lengths inside LABEL, FORMAT and shared-string records on trust and copies that
// many bytes from its record buffer, past the record and past its own memory when they lie (found
// by fuzz_xlsreader). These follow its reading of such a record and say whether it stays inside.
namespace biff {

constexpr quint16 kLabel = 0x0204;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kContinue = 0x003C;

struct Record {
    const uchar* d;
    qint64 size;
};

// A BIFF8 string's option byte and the optional run-count and extension-size fields after it.
struct StringHead {
    qint64 bytes = 1;   // the header's own length
    bool wide = false;  // two bytes a character
    quint64 trailer = 0; // formatting runs and extension data after the characters
};

std::optional<StringHead> stringHead(Record r, qint64 at) {
    if (at + 1 > r.size)
        return std::nullopt;
    StringHead h;
    const uchar options = r.d[at];
    h.wide = options & 0x01;
    if (options & 0x08) {
        if (at + h.bytes + 2 > r.size)
            return std::nullopt;
        h.trailer += 4ull * qFromLittleEndian<quint16>(r.d + at + h.bytes);
        h.bytes += 2;
    }
    if (options & 0x04) {
        if (at + h.bytes + 4 > r.size)
            return std::nullopt;
        h.trailer += qFromLittleEndian<quint32>(r.d + at + h.bytes);
        h.bytes += 4;
    }
    return h;
}

// A character count at `countAt` and a BIFF8 string (header, then its characters) at `headAt`, all
// within the record.
bool unicodeStringFits(Record r, qint64 countAt, qint64 headAt) {
    if (countAt + 2 > r.size)
        return false;
    const qint64 count = qFromLittleEndian<quint16>(r.d + countAt);
    const std::optional<StringHead> h = stringHead(r, headAt);
    return h && headAt + h->bytes + count * (h->wide ? 2 : 1) <= r.size;
}

// The shared-string table as FreeXL walks it across the SST record and the CONTINUE records after
// it: a string cut at a record's end resumes in the next; runs that overshoot a record are skipped
// at the start of the next.
class SharedStrings {
public:
    bool record(Record r) {
        qint64 at = 0;
        if (!m_started) {
            if (r.size < 8)
                return false;
            m_count = qFromLittleEndian<quint32>(r.d + 4);
            m_started = true;
            at = 8;
        } else if (m_cutLength > 0) {
            // The rest of a cut string, after a fresh option byte.
            if (r.size < 1)
                return false;
            const quint64 rest = quint64(m_cutLength - m_cutDone) * ((r.d[0] & 0x01) ? 2 : 1);
            if (1 + rest > quint64(r.size))
                return false;
            const quint64 end = 1 + rest + m_cutTrailer;
            m_cutLength = m_cutDone = 0;
            m_cutTrailer = 0;
            m_overshoot = 0; // FreeXL drops what runs on past this record
            ++m_index;
            at = qint64(qMin(end, quint64(r.size)));
        }
        for (; m_index < m_count; ++m_index) {
            if (at >= r.size)
                return true;
            const quint64 start = quint64(at) + m_overshoot;
            if (start + 3 > quint64(r.size))
                return false;
            at = qint64(start);
            const quint32 count = qFromLittleEndian<quint16>(r.d + at);
            const std::optional<StringHead> h = stringHead(r, at + 2);
            if (!h)
                return false;
            at += 2 + h->bytes;
            const qint64 need = qint64(count) * (h->wide ? 2 : 1);
            if (need > r.size - at) { // cut: the rest follows in a CONTINUE record
                m_cutLength = count;
                m_cutDone = quint32(h->wide ? (r.size - at) / 2 : r.size - at);
                m_cutTrailer = h->trailer;
                return true;
            }
            if (count == 0)
                return true; // refused by FreeXL itself
            const quint64 end = quint64(at + need) + h->trailer;
            m_overshoot = end > quint64(r.size) ? end - quint64(r.size) : 0;
            if (end >= quint64(r.size))
                return true;
            at = qint64(end);
        }
        return true;
    }

private:
    bool m_started = false;
    quint32 m_count = 0;
    quint32 m_index = 0;
    quint32 m_cutLength = 0; // characters of the string cut at the last record's end
    quint32 m_cutDone = 0;
    quint64 m_cutTrailer = 0;
    quint64 m_overshoot = 0; // bytes of the last string's trailer that ran into this record
};

} // namespace biff

// Every record of the workbook stream, as FreeXL reads it, lies within it and within the format's
// largest record (8224 bytes of data): FreeXL copies a record by its stated length (found by
// fuzz_xlsreader). The strings inside the records FreeXL decodes lie within their records.
bool recordsSound(const QByteArray& file) {
    const ole2::FreexlWorkbook workbook = ole2::workbookAsFreexlReads(file);
    if (!workbook.found)
        return true; // FreeXL says what is missing
    if (!workbook.bytes)
        return false;
    const QByteArray* book = &*workbook.bytes;
    const uchar* b = reinterpret_cast<const uchar*>(book->constData());
    int version = 0; // from the first BOF; FreeXL refuses a stream that opens otherwise
    quint16 previous = 0;
    biff::SharedStrings strings;
    for (qint64 at = 0; at + 4 <= book->size();) {
        const quint16 type = qFromLittleEndian<quint16>(b + at);
        const quint16 length = qFromLittleEndian<quint16>(b + at + 2);
        if (length > 8224 || at + 4 + length > book->size())
            return false;
        if (type == 0 && length == 0 && !workbook.small)
            break; // FreeXL reads no further in a large stream (a small one it reads to its end)
        const biff::Record r{b + at + 4, length};
        if (at == 0 && type == 0x0809 && length >= 2) {
            const quint16 v = qFromLittleEndian<quint16>(r.d);
            version = v == 0x0600 ? 8 : v == 0x0500 ? 5 : 0;
        }
        if (type == biff::kContinue ? previous == biff::kSst : type == biff::kSst) {
            if (!strings.record(r)) // FreeXL walks it whatever the version
                return false;
        } else if (type == biff::kLabel) {
            if (version == 5 && (length < 8 || 8 + qint64(qFromLittleEndian<quint16>(r.d + 6)) > length))
                return false;
            if (version == 8 && !biff::unicodeStringFits(r, 6, 8))
                return false;
        } else if (type == biff::kFormat && version == 8 && !biff::unicodeStringFits(r, 2, 4)) {
            return false;
        }
        if (type != biff::kContinue)
            previous = type;
        at += 4 + length;
    }
    return true;
}

// FreeXL sets aside a cell for every place of each sheet's declared range (its DIMENSION record) when
// it opens a workbook, and a sheet is read place by place: one stray cell far out costs the whole
// grid. The largest grid declared, as rows and columns, read before FreeXL sees the file.
struct Grid {
    qint64 rows = 0;
    qint64 columns = 0;
};
Grid largestDeclaredGrid(const QByteArray& file) {
    Grid largest;
    const ole2::FreexlWorkbook workbook = ole2::workbookAsFreexlReads(file);
    if (!workbook.bytes)
        return largest;
    const QByteArray& book = *workbook.bytes;
    const uchar* b = reinterpret_cast<const uchar*>(book.constData());
    int version = 0;
    for (qint64 at = 0; at + 4 <= book.size();) {
        const quint16 type = qFromLittleEndian<quint16>(b + at);
        const quint16 length = qFromLittleEndian<quint16>(b + at + 2);
        if (at + 4 + length > book.size())
            break;
        const uchar* d = b + at + 4;
        if (at == 0 && type == 0x0809 && length >= 2)
            version = qFromLittleEndian<quint16>(d) == 0x0600 ? 8 : 5;
        if (type == 0x0200) {
            Grid g;
            if (version == 8 && length >= 12) {
                g.rows = qFromLittleEndian<quint32>(d + 4);
                g.columns = qFromLittleEndian<quint16>(d + 10);
            } else if (length >= 8) {
                g.rows = qFromLittleEndian<quint16>(d + 2);
                g.columns = qFromLittleEndian<quint16>(d + 6);
            }
            if (g.rows * g.columns > largest.rows * largest.columns)
                largest = g;
        }
        at += 4 + length;
    }
    return largest;
}

} // namespace

std::optional<QString> XlsWorkbookReader::activeTabName(const QByteArray& file) {
    const std::optional<QByteArray> book = workbookStream(file);
    if (!book)
        return std::nullopt;
    const Globals g = readGlobals(*book);
    if (g.activeTab < 0 || g.activeTab >= g.sheetNames.size())
        return std::nullopt;
    return g.sheetNames[g.activeTab];
}

QHash<qint64, QString> XlsWorkbookReader::recordedValues(const QByteArray& file, const QString& sheetName) {
    QHash<qint64, QString> out;
    const std::optional<QByteArray> book = workbookStream(file);
    if (!book)
        return out;
    const Globals g = readGlobals(*book);
    const int sheet = g.sheetNames.indexOf(sheetName);
    const qint64 sheetAt = sheet >= 0 ? g.sheetOffsets[sheet] : -1;
    if (sheetAt <= 0 || sheetAt >= book->size())
        return out;
    const uchar* b = reinterpret_cast<const uchar*>(book->constData());
    qint64 pendingString = -1; // a text result follows in the next STRING record
    forEachRecord(*book, sheetAt, [&](quint16 type, qint64 data, int length) {
        const uchar* d = b + data;
        if (type == 0x0006 && length >= 14) { // FORMULA and its last result
            const qint64 key =
                XlsxSheet::key(qFromLittleEndian<quint16>(d) + 1, qFromLittleEndian<quint16>(d + 2) + 1);
            pendingString = -1;
            if (qFromLittleEndian<quint16>(d + 12) != 0xFFFF) {
                // A number, shown as its cell format shows it (a date formula gives a date).
                const int xf = qFromLittleEndian<quint16>(d + 4);
                out.insert(
                    key, celltext::serialDate(qFromLittleEndian<double>(d + 6), g.dateKind(xf), g.date1904));
            } else if (d[6] == 0) {
                pendingString = key;
            } else if (d[6] == 1) {
                out.insert(key, d[8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            } else if (d[6] == 2) {
                out.insert(key, errorText(d[8]));
            }
        } else if (type == 0x0207 && pendingString >= 0 && length >= 2) { // STRING
            const int n = qFromLittleEndian<quint16>(d);
            std::optional<QString> text;
            if (g.biff == 8 && length >= 3)
                text = Globals::chars(d + 3, d + length, n, d[2] & 1);
            else if (g.biff == 5)
                text = g.text8(d + 2, std::min(n, length - 2));
            if (text)
                out.insert(pendingString, *text);
            pendingString = -1;
        } else if (type == 0x0205 && length >= 8) { // BOOLERR: FreeXL gives a boolean as 1 or 0
            const qint64 key =
                XlsxSheet::key(qFromLittleEndian<quint16>(d) + 1, qFromLittleEndian<quint16>(d + 2) + 1);
            if (d[7])
                out.insert(key, errorText(d[6]));
            else
                out.insert(key, d[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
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

    // FreeXL trusts the compound file's directory (a name length beyond its field is read past the
    // entry), so a file whose directory is not sound never reaches it.
    if (!ole2::wellFormed(bytes) || !recordsSound(bytes)) {
        m_error = path + ' ' + freexlError(FREEXL_CRAFTED_FILE) + '.';
        return false;
    }
    if (const Grid g = largestDeclaredGrid(bytes); g.rows * g.columns > kMaxDeclaredCells) {
        m_error = QStringLiteral("%1 has a sheet whose used range spans %2 rows and %3 columns; at most %4 "
                                 "cells can be read.")
                      .arg(path)
                      .arg(g.rows)
                      .arg(g.columns)
                      .arg(kMaxDeclaredCells);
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
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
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
    // FreeXL leaves formula cells empty and gives booleans as numbers; the sheet's records say what
    // the cells show.
    const QHash<qint64, QString> recorded = recordedValues(m_bytes, sheet->name);
    for (auto it = recorded.begin(); it != recorded.end(); ++it) {
        const int row = int(it.key() >> 20);
        const int column = int(it.key() & 0xFFFFF);
        if (it.value().isEmpty() || row > int(rows) || column > int(columns))
            continue;
        sheet->cells.insert(it.key(), it.value());
        sheet->lastRow = std::max(sheet->lastRow, row);
        sheet->lastColumn = std::max(sheet->lastColumn, column);
    }
    return true;
}
