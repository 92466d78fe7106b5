#include "store/spreadsheet/XlsxWorkbookReader.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {

// Whole content of one zip entry; false when it is missing or unreadable.
bool readEntry(QuaZip& zip, const QString& name, QByteArray* out) {
    if (!zip.setCurrentFile(name, QuaZip::csInsensitive))
        return false;
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *out = f.readAll();
    f.close();
    return f.getZipError() == UNZ_OK;
}

// Text of an <si> or <is> element: its <t> runs, without the phonetic <rPh> runs.
QString readRichText(QXmlStreamReader& xml) {
    const QString end = xml.name().toString();
    QString text;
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
    return XlsxWorkbookReader::decodeEscapes(text);
}

QString resolveTarget(const QString& target) {
    if (target.startsWith('/'))
        return target.mid(1);
    QString t = target;
    while (t.startsWith(QStringLiteral("./")))
        t = t.mid(2);
    return QStringLiteral("xl/") + t;
}

} // namespace

bool XlsxWorkbookReader::looksLikeXlsx(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(2) == "PK";
}

bool XlsxWorkbookReader::parseCellRef(const QString& ref, int* row, int* column) {
    int i = 0;
    int c = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const int v = ref[i].toUpper().unicode() - 'A' + 1;
        if (v < 1 || v > 26)
            return false;
        c = c * 26 + v;
        if (c > 16384)
            return false;
        ++i;
    }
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

bool XlsxWorkbookReader::open(const QString& path) {
    m_path = path;
    m_error.clear();
    m_sheetNames.clear();
    m_sheetFiles.clear();
    m_sharedStrings.clear();
    m_activeSheet = 0;
    m_readOnlyRecommended = false;

    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        m_error = QStringLiteral("%1 is not a workbook that can be read.").arg(path);
        return false;
    }

    QByteArray bytes;
    if (!readEntry(zip, QStringLiteral("xl/workbook.xml"), &bytes)) {
        m_error = QStringLiteral("%1 has no workbook part.").arg(path);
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
                m_sheetNames << XlsxWorkbookReader::decodeEscapes(xml.attributes().value("name").toString());
                // The relationship id attribute lives in the officeDocument relationships namespace.
                QString id;
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (a.name() == u"id")
                        id = a.value().toString();
                sheetIds << id;
            } else if (n == u"workbookView") {
                m_activeSheet = xml.attributes().value("activeTab").toInt();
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

    QHash<QString, QString> targets;
    if (readEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &bytes)) {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"Relationship")
                targets.insert(xml.attributes().value("Id").toString(),
                               resolveTarget(xml.attributes().value("Target").toString()));
        }
    }
    for (int i = 0; i < m_sheetNames.size(); ++i)
        m_sheetFiles << targets.value(sheetIds[i], QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1));
    if (m_activeSheet < 0 || m_activeSheet >= m_sheetNames.size())
        m_activeSheet = 0;

    if (readEntry(zip, QStringLiteral("xl/sharedStrings.xml"), &bytes)) {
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
    if (m_sheetNames.isEmpty()) {
        m_error = QStringLiteral("%1 has no worksheet.").arg(path);
        return false;
    }
    return true;
}

bool XlsxWorkbookReader::readSheet(int index, XlsxSheet* sheet) {
    *sheet = XlsxSheet();
    if (index < 0 || index >= m_sheetFiles.size()) {
        m_error = QStringLiteral("No worksheet %1.").arg(index + 1);
        return false;
    }
    sheet->name = m_sheetNames[index];

    QuaZip zip(m_path);
    QByteArray bytes;
    if (!zip.open(QuaZip::mdUnzip) || !readEntry(zip, m_sheetFiles[index], &bytes)) {
        m_error = QStringLiteral("Cannot read the worksheet %1.").arg(sheet->name);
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
            for (int c = min; c >= 1 && c <= max && c <= 16384; ++c)
                sheet->columnWidths.insert(c, width);
        } else if (n == u"row") {
            const int r = xml.attributes().value("r").toInt();
            row = r > 0 ? r : row + 1;
            column = 0;
        } else if (n == u"c") {
            const auto attrs = xml.attributes();
            int r = row;
            int c = column + 1;
            if (attrs.hasAttribute("r") && !parseCellRef(attrs.value("r").toString(), &r, &c)) {
                m_error = QStringLiteral("Bad cell reference %1 in %2.").arg(attrs.value("r"), sheet->name);
                return false;
            }
            row = r;
            column = c;
            const QString type = attrs.value("t").toString();
            QString value;
            bool haveValue = false;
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
            if (!haveValue)
                continue;
            if (type == u"s") {
                const int i = value.toInt();
                value = i >= 0 && i < m_sharedStrings.size() ? m_sharedStrings[i] : QString();
            } else if (type == u"b") {
                value = value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == u"str" || type == u"inlineStr" || type == u"e") {
                value = decodeEscapes(value);
            } else {
                bool ok = false;
                const double d = value.toDouble(&ok);
                if (ok)
                    value = QString::number(d, 'g', QLocale::FloatingPointShortest);
            }
            if (value.isEmpty())
                continue;
            sheet->cells.insert(XlsxSheet::key(r, c), value);
            sheet->lastRow = std::max(sheet->lastRow, r);
            sheet->lastColumn = std::max(sheet->lastColumn, c);
        }
    }
    if (xml.hasError()) {
        m_error = QStringLiteral("%1: damaged worksheet (%2).").arg(sheet->name, xml.errorString());
        return false;
    }
    return true;
}
