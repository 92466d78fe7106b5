// "barcode format.txt" and "count mode.txt".
#include "store/SettingsStore.h"

#include "platform/HostPaths.h"
#include "platform/OperatorNotice.h"
#include "store/FileHeaders.h"
#include "store/StoreDiag.h"
#include "store/TextFile.h"
#include "store/UsDateTime.h"

#include <QFileInfo>

namespace {

// Error dialog captions, one per file.
const QString kBarcodeCaption = QStringLiteral("Read fileDialogue Frame");
const QString kCountModeCaption = QStringLiteral("Read File Dialogue Frame");

// Empty lines and lines starting with '/' are headers or remarks, and are skipped both when
// counting and when reading values.
bool isValueLine(const QString& line) {
    return !line.isEmpty() && line.at(0) != u'/';
}

// Value lines of the barcode format file: every number is the one character after the k-th '='.
class ValueLine {
public:
    // Only a reference to the line is kept, so a ValueLine must not outlive the string it was
    // built from.
    ValueLine(const QString& line, int lineNo) : m_line(line), m_lineNo(lineNo) {}

    // Index just after the k-th '=' (k from 1), or -1.
    qsizetype afterEquals(int k) const {
        // Starting at -1 makes the first search begin at index 0. In "items=2,SourceIDorder=1", k
        // = 2 gives the index of the '1'.
        qsizetype at = -1;
        for (int i = 0; i < k; ++i) {
            at = m_line.indexOf(QLatin1Char('='), at + 1);
            if (at < 0)
                return -1;
        }
        return at + 1;
    }

    bool digit(int k, int* value, QString* error) const {
        const qsizetype at = afterEquals(k);
        if (at < 0) {
            *error = QStringLiteral("Value line %1 has fewer than %2 '=' signs").arg(m_lineNo).arg(k);
            return false;
        }
        // An '=' at the very end gives a null character, which fails the digit test.
        const QChar c = at < m_line.size() ? m_line.at(at) : QChar();
        if (c < u'0' || c > u'9') {
            *error = QStringLiteral("Value line %1: no digit after '=' number %2").arg(m_lineNo).arg(k);
            return false;
        }
        *value = c.unicode() - u'0';
        return true;
    }

    bool rest(QString* value, QString* error) const {
        const qsizetype at = afterEquals(1);
        if (at < 0) {
            *error = QStringLiteral("Value line %1 has no '=' sign").arg(m_lineNo);
            return false;
        }
        *value = m_line.mid(at);
        return true;
    }

private:
    const QString& m_line;
    int m_lineNo;
};

// An item count followed by that many order numbers; slots beyond the count become 0, a count larger
// than the layout leaves the order numbers as they were. Slots are stored as they are read.
template <size_t N> bool readLayout(const ValueLine& v, std::array<int, N>& layout, QString* error) {
    // For SourceBarcode (N = 5), "items=2,SourceIDorder=1,CropNameorder=2,..." gives {2, 1, 2, 0,
    // 0}. Only the digits after '=' signs 2 to n+1 must be present.
    int n = 0;
    if (!v.digit(1, &n, error))
        return false;
    layout[0] = n;
    // A count above N - 1 is stored, but the order slots keep their previous values.
    if (n > int(N) - 1)
        return true;
    for (int slot = 1; slot < int(N); ++slot) {
        int value = 0;
        if (slot <= n && !v.digit(slot + 1, &value, error))
            return false;
        layout[size_t(slot)] = value;
    }
    return true;
}

// The count mode's numbers: the valve delay as the valve delay screens take it, the batch defaults as
// the plan and the packet entry form take them.
struct CountRange {
    int low;
    int high;
    int byDefault;
};
constexpr CountRange kCountRanges[] = {
    {10, 1000, 250}, // DelayTime
    {0, 1020, 20},   // Batch_No
    {0, 200, 1},     // Packet_No
    {5, 6500, 90},   // No_Per_Packet
};

bool parseCount(const QString& line, int* value) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    bool ok = false;
    *value = line.mid(eq + 1).trimmed().toInt(&ok, 10);
    return ok;
}

} // namespace

void SettingsStore::defaultbarcodePara() {
    SourceBarcode = {0, 0, 0, 0, 0};
    PacketBarcode = {1, 1, 0, 0, 0, 0};
}

bool SettingsStore::readBarcodeFile() {
    const QString path = filePath(QStringLiteral("barcode format.txt"));
    // A missing file is created from the defaults, and the result is whether that write succeeded.
    if (!QFileInfo::exists(path)) {
        storediag::line(
            QStringLiteral("barcode format.txt are not found, Software will create a default file"));
        defaultbarcodePara();
        return writeBarcodeFile(path);
    }
    const auto file = textfile::readLines(path);
    // Each failing helper overwrites error, so the message is the file's read error or that of the
    // first bad value line.
    QString error = file.error;
    int valueNo = 0;
    for (const QString& line : file.lines) {
        if (!isValueLine(line))
            continue;
        // Only the first five value lines count; any later ones are ignored.
        if (++valueNo > 5)
            break;
        const ValueLine v(line, valueNo);
        bool ok = true;
        switch (valueNo) {
        case 1:
            ok = readLayout(v, SourceBarcode, &error);
            break;
        case 2:
            ok = readLayout(v, PacketBarcode, &error);
            break;
        case 3:
            ok = v.digit(1, &cDelimited, &error);
            break;
        case 4:
            ok = v.digit(1, &initBarcode, &error);
            break;
        default:
            ok = v.rest(&Counter_No, &error);
            break;
        }
        // Reading stops at the first bad line; fields read before it keep their new values even
        // though false is returned.
        if (!ok)
            break;
    }
    if (!file.ok || !error.isEmpty()) {
        operatornotice::tell(error, kBarcodeCaption);
        return false;
    }
    return true;
}

bool SettingsStore::writeBarcodeFile(const QString& str) {
    const auto& s = SourceBarcode;
    const auto& p = PacketBarcode;
    const QStringList values = {
        QStringLiteral(
            "SourceBarcode:items=%1,SourceIDorder=%2,CropNameorder=%3,locationorder=%4,Commentorder=%5")
            .arg(s[0])
            .arg(s[1])
            .arg(s[2])
            .arg(s[3])
            .arg(s[4]),
        QStringLiteral("PacketBarcode:items=%1,PacketIDorder=%2,SourceIDorder=%3,Number_perpacketOrder=%4,"
                       "Locationorder=%5,Commentorder=%6")
            .arg(p[0])
            .arg(p[1])
            .arg(p[2])
            .arg(p[3])
            .arg(p[4])
            .arg(p[5]),
        QStringLiteral("Delimited=") + QString::number(cDelimited),
        QStringLiteral("initBarcode=") + QString::number(initBarcode),
        QStringLiteral("Counter_No=") + Counter_No,
    };
    QString error;
    if (textfile::replace(hostpaths::mapPath(str),
                          fileheaders::barcodeFormat(usdate::format(usdate::now())) + values, &error))
        return true;
    storediag::line(QStringLiteral("Write barcod format file failed ! %1").arg(error));
    return false;
}

void SettingsStore::defaultCountmode() {
    idMode = IdMode::NoCodes;
    iDelaytime = 250;
    iBacNo = 20;
    iPacNo = 1;
    iNoPac = 90;
    // No refused text remains, so the next write puts every field's current value on disk.
    m_refusedCountLines = {};
    // Ties these literal defaults to the range table, so the two cannot drift apart.
    static_assert(kCountRanges[0].byDefault == 250 && kCountRanges[1].byDefault == 20 &&
                  kCountRanges[2].byDefault == 1 && kCountRanges[3].byDefault == 90);
}

bool SettingsStore::readCountmode() {
    const QString path = filePath(QStringLiteral("count mode.txt"));
    // Refusals from an earlier read are dropped before this one records its own.
    m_refusedCountLines = {};
    if (!QFileInfo::exists(path)) {
        storediag::line(
            QStringLiteral("count mode.txt.txt are not found, Software will create a default file"));
        defaultCountmode();
        return writeCountmode(path);
    }
    const auto file = textfile::readLines(path);
    QStringList errors;
    if (!file.ok)
        errors.append(file.error);
    int valueNo = 0;
    int* const numbers[] = {&iDelaytime, &iBacNo, &iPacNo, &iNoPac};
    const QString fileName = QStringLiteral("count mode.txt");
    int lineNo = 0;
    // A refused value does not stop the read: the values after it are still good for counting.
    for (const QString& line : file.lines) {
        ++lineNo;
        if (!isValueLine(line))
            continue;
        if (++valueNo > 5)
            break;
        // Field 0 is CountMode and fields 1 to 4 are the numbers, matching the order of
        // countModeValueLines.
        const size_t field = size_t(valueNo - 1);
        if (valueNo == 1) {
            // With no '=' at all, at is 0 and the first character of the line is tested.
            const qsizetype at = line.indexOf(QLatin1Char('=')) + 1;
            if (at >= line.size()) {
                errors.append(QStringLiteral("CountMode has no value"));
                m_refusedCountLines[field] = RefusedLine{QString(), line};
                continue;
            }
            // Only the one character after '=' decides the mode; anything after it is ignored.
            const std::optional<IdMode> mode = idModeFromChar(line.at(at));
            if (!mode) {
                errors.append(QStringLiteral("CountMode must be 0, 1 or 2: %1").arg(textfile::excerpt(line)));
                m_refusedCountLines[field] = RefusedLine{QString(), line};
                continue;
            }
            // A refused mode leaves idMode as it was, which may still be empty.
            idMode = mode;
            continue;
        }
        const CountRange& range = kCountRanges[valueNo - 2];
        int value = 0;
        const bool number = parseCount(line, &value);
        if (number && value >= range.low && value <= range.high) {
            *numbers[valueNo - 2] = value;
            continue;
        }
        // Whatever reaches the card or the plan stays within what the station's own dialogs accept.
        *numbers[valueNo - 2] = range.byDefault;
        errors.append(QStringLiteral("%1 line %2: %3 %4; %5 is used")
                          .arg(fileName)
                          .arg(lineNo)
                          .arg(textfile::excerpt(line),
                               number ? QStringLiteral("is outside %1-%2").arg(range.low).arg(range.high)
                                      : QStringLiteral("is not a decimal integer"))
                          .arg(range.byDefault));
        m_refusedCountLines[field] = RefusedLine{QString(), line};
    }
    if (!errors.isEmpty()) {
        // Each placeholder is the line this store would now write for that field, so
        // writeCountmode can tell whether the value has been changed since.
        const QStringList written = countModeValueLines();
        for (size_t i = 0; i < m_refusedCountLines.size(); ++i)
            if (m_refusedCountLines[i])
                m_refusedCountLines[i]->placeholder = written[qsizetype(i)];
        operatornotice::tell(errors.join(QLatin1Char('\n')), kCountModeCaption);
        return false;
    }
    return true;
}

QStringList SettingsStore::countModeValueLines() const {
    return {
        // A mode never read stays empty rather than putting a NUL character into the file.
        QStringLiteral("CountMode=") + (idMode ? QString(QLatin1Char(toChar(*idMode))) : QString()),
        QStringLiteral("DelayTime=") + QString::number(iDelaytime),
        QStringLiteral("Batch_No=") + QString::number(iBacNo),
        QStringLiteral("Packet_No=") + QString::number(iPacNo),
        QStringLiteral("No_Per_Packet=") + QString::number(iNoPac),
    };
}

bool SettingsStore::writeCountmode(const QString& str) {
    QStringList values = countModeValueLines();
    std::array<bool, 5> keptOnDisk{};
    for (size_t i = 0; i < m_refusedCountLines.size(); ++i) {
        const auto& refused = m_refusedCountLines[i];
        // If a refused field still equals its placeholder, the operator's original line is written
        // back instead of the default. Refused "DelayTime=5" stays on disk while the value is
        // still 250; set to 300, "DelayTime=300" is written.
        if (refused && values[qsizetype(i)] == refused->placeholder) {
            values[qsizetype(i)] = refused->onDisk;
            keptOnDisk[i] = true;
        }
    }
    QString error;
    if (textfile::replace(hostpaths::mapPath(str),
                          fileheaders::countMode(usdate::format(usdate::now())) + values, &error)) {
        // A field saved with a value of its own no longer needs its old text.
        for (size_t i = 0; i < m_refusedCountLines.size(); ++i)
            if (!keptOnDisk[i])
                m_refusedCountLines[i].reset();
        return true;
    }
    // A failed write keeps every refusal, so a retry treats the fields the same way.
    storediag::line(QStringLiteral("Write count mode file failed ! %1").arg(error));
    return false;
}
