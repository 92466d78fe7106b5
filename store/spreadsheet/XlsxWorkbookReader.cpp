/*
 * Reads an xlsx workbook: a bounded ZipReader over minizip unpacks its parts, and QXmlStreamReader
 * walks them. open must succeed first, because it fills the sheet names, sheet part paths, shared
 * strings and per-style date kinds from the workbook, relationship, shared string and style parts.
 * readSheet then reopens the zip at the stored path, parses one worksheet part and turns each cell
 * value into text through those tables and celltext, storing only non-empty cells. Any failure
 * leaves its message in m_error and returns false.
 */
#include "store/spreadsheet/XlsxWorkbookReader.h"

#include "store/TextFile.h"
#include "store/spreadsheet/CellText.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <algorithm>
#include <minizip/unzip.h>

namespace {

// A workbook part is a few megabytes at most; anything far larger is a damaged or hostile file.
constexpr quint64 kMaxEntryBytes = 64ull << 20;
// XML packs well, but not this well: a higher ratio is a zip bomb, not a worksheet.
constexpr quint64 kMaxRatio = 200;
// Small parts may pack beyond the ratio (runs of blanks); they cannot hurt.
constexpr quint64 kRatioFloorBytes = 1ull << 20;
// Size of the stack buffer that each unzReadCurrentFile call fills; an entry is unpacked in pieces
// of at most this size.
constexpr int kPieceBytes = 64 * 1024;
// The largest sheet a spreadsheet program makes.
constexpr int kMaxRows = 1048576;
// The same column limit that parseCellRef enforces, applied here also to cells placed without a
// reference.
constexpr int kMaxColumns = 16384;
// Far beyond any prepared file or result workbook; it keeps a hostile sheet's texts in bounds.
constexpr int kMaxCells = 2'000'000;

// The zip container of one workbook, open for reading.
class ZipReader {
public:
    // m_zip stays null when minizip cannot open the file.
    explicit ZipReader(const QString& path) : m_zip(unzOpen64(QFile::encodeName(path).constData())) {}
    ~ZipReader() {
        if (m_zip)
            unzClose(m_zip);
    }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    // Case flag 2 makes minizip compare names without case; a found entry also becomes the current
    // one, though read locates it again itself.
    bool has(const QString& name) { return unzLocateFile(m_zip, name.toUtf8().constData(), 2) == UNZ_OK; }

    // Whole content of one entry (names compare without case), read in bounded pieces.
    // False with *why when it is missing, too large or damaged.
    bool read(const QString& name, QByteArray* out, QString* why) {
        out->clear();
        if (unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK) {
            *why = QStringLiteral("has no part %1").arg(textfile::excerpt(name));
            return false;
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            *why = QStringLiteral("has a damaged entry for %1").arg(textfile::excerpt(name));
            return false;
        }
        // Declared sizes are checked first, then the bytes actually unpacked (the header may lie).
        const quint64 limit = std::min<quint64>(
            kMaxEntryBytes, std::max<quint64>(kRatioFloorBytes, quint64(info.compressed_size) * kMaxRatio));
        // Worked limits: an entry packed to 10 KiB may unpack to 2000 KiB; one packed to 100 bytes
        // gets the 1 MiB floor; one packed to 1 MiB would allow 200 MiB and is capped at 64 MiB.
        if (info.uncompressed_size > limit) {
            *why = tooLarge(name);
            return false;
        }
        if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
            *why = QStringLiteral("cannot unpack %1").arg(textfile::excerpt(name));
            return false;
        }
        out->reserve(qsizetype(info.uncompressed_size));
        char piece[kPieceBytes];
        int n = 0;
        while ((n = unzReadCurrentFile(m_zip, piece, sizeof piece)) > 0) {
            // Checked before appending, so out never grows past the limit even when the header
            // understated the size.
            if (quint64(out->size()) + quint64(n) > limit) {
                unzCloseCurrentFile(m_zip);
                out->clear();
                *why = tooLarge(name);
                return false;
            }
            out->append(piece, n);
        }
        // Closing checks the CRC only when the declared size was reached; a stream that ends early
        // is caught by the size.
        const int closed = unzCloseCurrentFile(m_zip);
        // A negative n is an unpack error; a size other than the declared one means a truncated or
        // mislabelled entry.
        if (n < 0 || closed != UNZ_OK || quint64(out->size()) != info.uncompressed_size) {
            out->clear();
            *why = QStringLiteral("has a damaged part %1").arg(textfile::excerpt(name));
            return false;
        }
        return true;
    }

private:
    static QString tooLarge(const QString& name) {
        return QStringLiteral("has a part %1 larger than a workbook part can be (over %2 MiB unpacked or "
                              "packed over %3:1)")
            .arg(textfile::excerpt(name))
            .arg(kMaxEntryBytes >> 20)
            .arg(kMaxRatio);
    }

    // Null when opening failed; has and read are only called here after isOpen was checked.
    unzFile m_zip;
};

// Text of an <si> or <is> element: its <t> runs, without the phonetic <rPh> runs.
QString readRichText(QXmlStreamReader& xml) {
    // The name of the element the reader stands on (si or is); reading stops at the first end
    // element with that name.
    const QString end = xml.name().toString();
    QString text;
    // Depth inside rPh elements: t runs within them are skipped, so phonetic guides never join the
    // text.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    // Each t run is read including its child elements' text, and the _xHHHH_ escapes are decoded
    // once over the joined text.
    return XlsxWorkbookReader::decodeEscapes(text);
}

// Targets are relative to xl/ unless they start with a slash: "/xl/worksheets/sheet1.xml",
// "worksheets/sheet1.xml" and "./worksheets/sheet1.xml" all give "xl/worksheets/sheet1.xml".
QString resolveTarget(const QString& target) {
    if (target.startsWith('/'))
        return target.mid(1);
    QString t = target;
    while (t.startsWith(QStringLiteral("./")))
        t = t.mid(2);
    return QStringLiteral("xl/") + t;
}

} // namespace

// Only the first two bytes are checked; every zip local file header starts with PK, so any zip
// passes.
bool XlsxWorkbookReader::looksLikeXlsx(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(2) == "PK";
}

// Splits an A1-style reference into column letters and row digits: "B12" gives column 2, row 12;
// "AA3" gives column 27 (1*26+1), row 3. Lower-case letters count the same.
bool XlsxWorkbookReader::parseCellRef(const QString& ref, int* row, int* column) {
    int i = 0;
    int c = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const int v = ref[i].toUpper().unicode() - 'A' + 1;
        if (v < 1 || v > 26)
            return false;
        // Letters outside A to Z that isLetter accepts fail the range test above; stopping once
        // past 16384 keeps c from overflowing on long letter runs.
        c = c * 26 + v;
        if (c > 16384)
            return false;
        ++i;
    }
    // Both letters and digits are required: "B" and "12" are rejected, and toInt refuses a row
    // part such as "$3".
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > 1048576)
        return false;
    *row = r;
    *column = c;
    return true;
}

// Undoes the _xHHHH_ escapes of workbook text, HHHH being four hex digits for one UTF-16 unit:
// "a_x0041_b" gives "aAb". A sequence without four hex digits is copied unchanged.
QString XlsxWorkbookReader::decodeEscapes(const QString& text) {
    if (!text.contains(QStringLiteral("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Every member is reset first, so a failed open never leaves tables of an earlier workbook behind.
bool XlsxWorkbookReader::open(const QString& path) {
    m_path = path;
    m_error.clear();
    m_sheetNames.clear();
    m_sheetFiles.clear();
    m_sharedStrings.clear();
    m_dateStyles.clear();
    m_date1904 = false;
    m_activeSheet = 0;
    m_readOnlyRecommended = false;

    ZipReader zip(path);
    if (!zip.isOpen()) {
        m_error = QStringLiteral("%1 is not a workbook that can be read.").arg(path);
        return false;
    }

    QByteArray bytes;
    QString why;
    if (!zip.has(QStringLiteral("xl/workbook.xml"))) {
        m_error = QStringLiteral("%1 has no workbook part.").arg(path);
        return false;
    }
    if (!zip.read(QStringLiteral("xl/workbook.xml"), &bytes, &why)) {
        m_error = path + ' ' + why + '.';
        return false;
    }
    QStringList sheetIds;
    {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto n = xml.name();
            if (n == u"sheet") {
                // Names and relationship ids are appended together, so a sheet's index is its
                // position among the sheet elements of workbook.xml.
                m_sheetNames << XlsxWorkbookReader::decodeEscapes(xml.attributes().value("name").toString());
                // The relationship id attribute lives in the officeDocument relationships namespace.
                QString id;
                // Only the local name is compared, so the prefixed r:id matches while name and
                // sheetId do not.
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == u"id")
                        id = a.value().toString();
                sheetIds << id;
            } else if (n == u"workbookView") {
                // A missing or non-numeric activeTab gives 0; an index out of range is reset to 0
                // once the sheets are known.
                m_activeSheet = xml.attributes().value("activeTab").toInt();
            } else if (n == u"workbookPr") {
                const auto v = xml.attributes().value("date1904");
                m_date1904 = v == u"1" || v == u"true";
            } else if (n == u"fileSharing") {
                const auto v = xml.attributes().value("readOnlyRecommended");
                m_readOnlyRecommended = v == u"1" || v == u"true";
            }
        }
        if (xml.hasError()) {
            m_error = QStringLiteral("%1: damaged workbook part (%2).").arg(path, xml.errorString());
            return false;
        }
    }

    // The relationships and shared strings are optional; when present they must be readable.
    auto readOptional = [&](const QString& name) {
        // False both when the part is absent (no error) and when reading it failed (m_error set),
        // so each caller checks m_error afterwards; bytes and why are reused across parts.
        if (!zip.has(name))
            return false;
        if (!zip.read(name, &bytes, &why))
            m_error = path + ' ' + why + '.';
        return m_error.isEmpty();
    };
    QHash<QString, QString> targets;
    if (readOptional(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship")
                targets.insert(xml.attributes().value("Id").toString(),
                               resolveTarget(xml.attributes().value("Target").toString()));
        }
    }
    // A sheet whose id has no relationship falls back to its position: the third sheet is then
    // read from xl/worksheets/sheet3.xml.
    for (int i = 0; i < m_sheetNames.size(); ++i)
        m_sheetFiles << targets.value(sheetIds[i], QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1));
    if (m_activeSheet < 0 || m_activeSheet >= m_sheetNames.size())
        m_activeSheet = 0;

    // A failed relationships read is reported only here, after the sheet paths were filled.
    if (!m_error.isEmpty())
        return false;
    if (readOptional(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si")
                m_sharedStrings << readRichText(xml);
        }
        if (xml.hasError()) {
            m_error = QStringLiteral("%1: damaged shared strings (%2).").arg(path, xml.errorString());
            return false;
        }
    }
    if (!m_error.isEmpty())
        return false;
    // The number format of each cell style: which cells show dates.
    if (readOptional(QStringLiteral("xl/styles.xml"))) {
        // Custom format codes by id; an xf only finds codes from numFmt elements that come before
        // it in the part.
        QHash<int, QString> codes;
        QXmlStreamReader xml(bytes);
        // xf elements also occur outside cellXfs; only those inside it are the cell styles that a
        // cell's s attribute indexes, in order.
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"cellXfs")
                inCellXfs = false;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == u"numFmt") {
                codes.insert(xml.attributes().value("numFmtId").toInt(),
                             xml.attributes().value("formatCode").toString());
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value("numFmtId").toInt();
                const auto kind = codes.contains(id) ? celltext::formatCode(codes.value(id))
                                                     : celltext::builtinFormat(id);
                // Entry i is the DateKind, as an int, of style i.
                m_dateStyles << int(kind);
            }
        }
        if (xml.hasError()) {
            m_error = QStringLiteral("%1: damaged styles (%2).").arg(path, xml.errorString());
            return false;
        }
    }
    if (!m_error.isEmpty())
        return false;
    if (m_sheetNames.isEmpty()) {
        m_error = QStringLiteral("%1 has no worksheet.").arg(path);
        return false;
    }
    return true;
}

bool XlsxWorkbookReader::readSheet(int index, XlsxSheet* sheet) {
    *sheet = XlsxSheet();
    // The sheet is emptied first, but a later failure leaves the cells read so far in it, so
    // callers go by the return value.
    if (index < 0 || index >= m_sheetFiles.size()) {
        m_error = QStringLiteral("No worksheet %1.").arg(index + 1);
        return false;
    }
    sheet->name = m_sheetNames[index];
    // A sheet's name is the file's text, of any length: messages show its start only.
    const QString shown = textfile::excerpt(sheet->name);

    // Each call reopens the file at the path given to open and reads it as it is at that moment.
    ZipReader zip(m_path);
    QByteArray bytes;
    QString why;
    if (!zip.isOpen()) {
        m_error = QStringLiteral("Cannot read the worksheet %1.").arg(shown);
        return false;
    }
    if (!zip.read(m_sheetFiles[index], &bytes, &why)) {
        m_error = QStringLiteral("Cannot read the worksheet %1: the workbook %2.").arg(shown, why);
        return false;
    }

    QXmlStreamReader xml(bytes);
    int row = 0;
    int column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto n = xml.name();
        if (n == u"dimension") {
            sheet->dimension = xml.attributes().value("ref").toString();
        } else if (n == u"col") {
            const int min = xml.attributes().value("min").toInt();
            const int max = xml.attributes().value("max").toInt();
            const double width = xml.attributes().value("width").toDouble();
            // min=2, max=4, width=12.5 gives columns 2, 3 and 4 that width; a missing or zero min
            // ends the loop at once, and columns past 16384 are not stored.
            for (int c = min; c >= 1 && c <= max && c <= 16384; ++c)
                sheet->columnWidths.insert(c, width);
        } else if (n == u"row") {
            const int r = xml.attributes().value("r").toInt();
            // A row without a positive r follows the previous row; column restarts, so
            // unreferenced cells begin at column 1.
            row = r > 0 ? r : row + 1;
            column = 0;
            if (row > kMaxRows) {
                m_error = QStringLiteral("%1 has more than %2 rows.").arg(shown).arg(kMaxRows);
                return false;
            }
        } else if (n == u"c") {
            const auto attrs = xml.attributes();
            int r = row;
            // Without an r attribute a cell sits one column right of the previous cell in the row.
            int c = column + 1;
            if (attrs.hasAttribute("r") && !parseCellRef(attrs.value("r").toString(), &r, &c)) {
                // The reference is the file's text, of any length: the message shows its start only.
                m_error = QStringLiteral("Bad cell reference %1 in %2.")
                              .arg(textfile::excerpt(attrs.value("r").toString(), 20), shown);
                return false;
            }
            // parseCellRef already caps referenced cells, but cells placed by counting can pass
            // column 16384 and are caught here.
            if (r > kMaxRows || c > kMaxColumns) {
                m_error = QStringLiteral("%1 reaches beyond row %2 or column %3.")
                              .arg(shown)
                              .arg(kMaxRows)
                              .arg(kMaxColumns);
                return false;
            }
            row = r;
            column = c;
            const QString type = attrs.value("t").toString();
            const int style = attrs.value("s").toInt();
            QString value;
            bool haveValue = false;
            // Reads up to the cell's end element: a v gives the stored value, an is element inline
            // rich text.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c")
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                    haveValue = true;
                } else if (xml.name() == u"is") {
                    value = readRichText(xml);
                    haveValue = true;
                }
            }
            // A cell without a value is skipped, though its position still counts for the next
            // unreferenced cell.
            if (!haveValue)
                continue;
            // An index outside the shared strings gives empty text, which the empty check below
            // drops.
            if (type == u"s") {
                const int i = value.toInt();
                value = i >= 0 && i < m_sharedStrings.size() ? m_sharedStrings[i] : QString();
            } else if (type == u"b") {
                // Only a trimmed "1" reads as TRUE; any other value gives FALSE.
                value = value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == u"str" || type == u"inlineStr" || type == u"e") {
                value = decodeEscapes(value);
            } else {
                // A value that parses as a number goes through serialDate, which gives plain
                // digits for a non-date style ("2.50" becomes "2.5"); text that does not parse
                // stays as written.
                bool ok = false;
                const double d = value.trimmed().toDouble(&ok);
                if (ok) {
                    const auto kind = style >= 0 && style < m_dateStyles.size()
                                          ? celltext::DateKind(m_dateStyles[style])
                                          : celltext::DateKind::None;
                    value = celltext::serialDate(d, kind, m_date1904);
                }
            }
            // Empty texts are never stored, so lastRow and lastColumn cover only cells with text.
            if (value.isEmpty())
                continue;
            // Checked before inserting, so cells never holds more than kMaxCells entries.
            if (sheet->cells.size() >= kMaxCells) {
                m_error = QStringLiteral("%1 has more than %2 filled cells.").arg(shown).arg(kMaxCells);
                return false;
            }
            sheet->cells.insert(XlsxSheet::key(r, c), value);
            sheet->lastRow = std::max(sheet->lastRow, r);
            sheet->lastColumn = std::max(sheet->lastColumn, c);
        }
    }
    // readNext stops at the first XML error, so a damaged part ends the loop and is reported here.
    if (xml.hasError()) {
        m_error = QStringLiteral("%1: damaged worksheet (%2).").arg(shown, xml.errorString());
        return false;
    }
    return true;
}
