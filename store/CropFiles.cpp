// The crop parameter file "SeedPara_TS.txt" and the stored program file "stored program.txt".
#include "store/SettingsStore.h"

#include "platform/HostPaths.h"
#include "platform/OperatorNotice.h"
#include "store/FileHeaders.h"
#include "store/StoreDiag.h"
#include "store/TextFile.h"
#include "store/UsDateTime.h"

#include <QFile>
#include <QFileInfo>

namespace {

struct DefaultCrop {
    const char* cells[6];
};
const DefaultCrop kDefaultCrops[] = {
    {{"Corn", "6", "50", "250", "15", "15"}},      {{"Soybean", "5", "40", "250", "12", "12"}},
    {{"Canola", "1", "5", "250", "1", "1"}},       {{"Wheat", "2", "30", "250", "5", "5"}},
    {{"Sunflower", "8", "50", "250", "15", "15"}},
};

QString joinCells(const std::array<QString, SettingsStore::kCells>& row, int cells) {
    QStringList parts;
    for (int c = 0; c < cells; ++c)
        parts.append(row[size_t(c)]);
    return parts.join(QLatin1Char(','));
}

int rowsInUse(int size) {
    return qBound(0, size, SettingsStore::kMaxRows);
}

// The values the crop dialogs accept; a file may hold anything, but only these reach the card.
struct ValueRange {
    int cell;
    const char* what;
    int low;
    int high;
};
constexpr ValueRange kCropRanges[] = {
    {1, "sensitivity", 1, 10},         {2, "feed speed", 3, 250},       {3, "valve close delay", 50, 250},
    {4, "horizontal gate gap", 1, 20}, {5, "vertical gate gap", 1, 20},
};
constexpr ValueRange kProgramRanges[] = {
    {1, "sensitivity", 1, 10},         {2, "high feed speed", 3, 250},    {3, "low feed speed", 3, 250},
    {4, "valve close delay", 50, 250}, {5, "horizontal gate gap", 1, 20}, {6, "vertical gate gap", 1, 20},
};
// A message lists this many refused values; the rest are counted.
constexpr int kListedRefusals = 8;

// The default crop of the same name, or the first default crop.
const DefaultCrop& defaultFor(const QString& name) {
    for (const DefaultCrop& crop : kDefaultCrops)
        if (name.trimmed().compare(QLatin1String(crop.cells[0]), Qt::CaseInsensitive) == 0)
            return crop;
    return kDefaultCrops[0];
}

// The set-up sheet's rule for the low speed that goes with a high speed, kept within 3 and the high
// speed.
int lowSpeedFor(int high) {
    return qBound(3, high <= 10 ? 4 : high / 3, qMax(3, high));
}

// The default of one cell of a row: a crop row's from the default crop table; a program row's from its
// crop's, the low speed following the high one.
QString defaultCell(const std::array<QString, SettingsStore::kCells>& row, int cell, bool program) {
    const DefaultCrop& crop = defaultFor(row[0]);
    if (!program)
        return QString::fromLatin1(crop.cells[cell]);
    switch (cell) {
    case 1:
        return QString::fromLatin1(crop.cells[1]);
    case 2:
        return QString::fromLatin1(crop.cells[2]);
    case 3: {
        bool ok = false;
        const int high = row[2].trimmed().toInt(&ok);
        return QString::number(lowSpeedFor(ok ? high : QString::fromLatin1(crop.cells[2]).toInt()));
    }
    default:
        return QString::fromLatin1(crop.cells[cell - 1]);
    }
}

// Replaces each number of the row that lies outside its field's range with the field's default and
// says so.
void refuseOutOfRange(std::array<QString, SettingsStore::kCells>& row, bool program, const QString& fileName,
                      int lineNo, QStringList* refusals) {
    const auto check = [&](const ValueRange& range) {
        QString& value = row[size_t(range.cell)];
        bool ok = false;
        const int v = value.trimmed().toInt(&ok, 10);
        // Text that is no number never reaches the card (the card link refuses it) and stays as read.
        if (!ok)
            return;
        const bool low = program && range.cell == 3;
        int high = range.high;
        if (low) {
            bool highOk = false;
            const int h = row[2].trimmed().toInt(&highOk, 10);
            if (highOk)
                high = qBound(range.low, h, range.high);
        }
        if (v >= range.low && v <= high)
            return;
        const QString replacement = defaultCell(row, range.cell, program);
        refusals->append(QStringLiteral("%1 line %2: %3 %4 is outside %5-%6; %7 is used")
                             .arg(fileName)
                             .arg(lineNo)
                             .arg(QLatin1String(range.what), textfile::excerpt(value, 20))
                             .arg(range.low)
                             .arg(high)
                             .arg(replacement));
        value = replacement;
    };
    if (program) {
        for (const ValueRange& range : kProgramRanges)
            check(range);
    } else {
        for (const ValueRange& range : kCropRanges)
            check(range);
    }
}

struct RowsRead {
    bool complete = false; // every line was read
    int rows = 0;          // data rows added
    QStringList refusals;  // values replaced by their defaults
};

// Reads data rows of `cells` cells into the table after the rows already there: the first cells - 1
// cells end at successive commas, the last takes the rest of the line. Stops at the first bad line.
RowsRead readRows(SettingsStore& store, const QString& path, const QString& fileName, int cells) {
    RowsRead read;
    const auto file = textfile::readLines(path);
    if (!file.ok) {
        storediag::line(QStringLiteral("Read crop file failed :%1").arg(file.error));
        operatornotice::tell(QStringLiteral("%1 cannot be read: %2").arg(fileName, file.error),
                             QStringLiteral("Read File Dialogue Frame"));
        return read;
    }
    int lineNo = 0;
    for (const QString& line : file.lines) {
        ++lineNo;
        QString error;
        if (line.isEmpty()) {
            error = QStringLiteral("line %1 is empty").arg(lineNo);
        } else if (line.at(0) == u'/') {
            continue;
        } else if (store.m_iSize < 0 || store.m_iSize >= SettingsStore::kMaxRows) {
            error = QStringLiteral("line %1: more than %2 rows").arg(lineNo).arg(SettingsStore::kMaxRows);
        } else {
            std::array<QString, SettingsStore::kCells> row;
            qsizetype from = 0;
            for (int c = 0; c < cells - 1 && error.isEmpty(); ++c) {
                const qsizetype comma = line.indexOf(QLatin1Char(','), from);
                if (comma < 0)
                    error = QStringLiteral("line %1 has fewer than %2 commas").arg(lineNo).arg(cells - 1);
                else
                    row[size_t(c)] = line.mid(from, comma - from);
                from = comma + 1;
            }
            if (error.isEmpty()) {
                row[size_t(cells - 1)] = line.mid(from);
                refuseOutOfRange(row, cells == 7, fileName, lineNo, &read.refusals);
                store.cropParam[size_t(store.m_iSize)] = row;
                ++store.m_iSize;
                ++read.rows;
            }
        }
        if (!error.isEmpty()) {
            storediag::line(QStringLiteral("Read crop file failed :%1").arg(error));
            return read;
        }
    }
    read.complete = true;
    return read;
}

// One message for the values a read refused.
void reportRefusals(const QStringList& refusals) {
    if (refusals.isEmpty())
        return;
    for (const QString& r : refusals)
        storediag::line(r);
    QStringList shown = refusals.mid(0, kListedRefusals);
    if (refusals.size() > kListedRefusals)
        shown.append(QStringLiteral("and %1 more").arg(refusals.size() - kListedRefusals));
    operatornotice::tell(shown.join(QLatin1Char('\n')), QStringLiteral("Read File Dialogue Frame"));
}

} // namespace

void SettingsStore::defaultcropPara() {
    int r = 0;
    for (const DefaultCrop& crop : kDefaultCrops) {
        auto& row = cropParam[size_t(r++)];
        row = {};
        for (int c = 0; c < 6; ++c)
            row[size_t(c)] = QString::fromLatin1(crop.cells[c]);
    }
    m_iSize = r;
}

bool SettingsStore::readCropFile(const QString& fileName) {
    const QString path = filePath(fileName);
    if (!QFileInfo::exists(path)) {
        storediag::line(fileName + QStringLiteral(" not found, Software will create a default file"));
        defaultcropPara();
        if (!writeCropFile(path, 0)) {
            // Without the folder the defaults stay in memory only; say so like any read failure.
            storediag::line(QStringLiteral("Read crop file failed :cannot create %1").arg(path));
            return false;
        }
        return true;
    }
    const RowsRead read = readRows(*this, path, fileName, 6);
    reportRefusals(read.refusals);
    if (read.complete && read.rows == 0) {
        // No crop to choose would leave no count possible without a word; the defaults serve this run
        // and the file stays as it is for the maintainer.
        const QString why = QStringLiteral("%1 holds no crop; the default crops are used").arg(fileName);
        storediag::line(why);
        operatornotice::tell(why, QStringLiteral("Read File Dialogue Frame"));
        if (m_iSize == 0)
            defaultcropPara();
        return false;
    }
    if (read.complete)
        return read.refusals.isEmpty();
    // "Edit Seed Para" rewrites the whole file from the rows read; a copy keeps the ones a failed read
    // never reached.
    const QString copy = path + QStringLiteral(".unread");
    QFile::remove(copy);
    if (QFile::copy(path, copy))
        storediag::line(QStringLiteral("Crop file kept as %1").arg(copy));
    return false;
}

bool SettingsStore::writeCropFile(const QString& str, int mode) {
    const QString path = hostpaths::mapPath(str);
    QStringList rows;
    for (int r = 0; r < rowsInUse(m_iSize); ++r)
        rows.append(joinCells(cropParam[size_t(r)], 6));
    QString error;
    const bool ok =
        (mode == 0 || !QFileInfo::exists(path))
            ? textfile::replace(path, fileheaders::cropFile(usdate::format(usdate::now())) + rows, &error)
            : textfile::append(path, rows, &error);
    if (!ok)
        storediag::line(QStringLiteral("Write crop file failed ! %1").arg(error));
    return ok;
}

bool SettingsStore::readStoredPrm(const QString& fileName) {
    const QString path = filePath(fileName);
    if (!QFileInfo::exists(path)) {
        storediag::line(fileName + QStringLiteral(" not found"));
        return false;
    }
    const RowsRead read = readRows(*this, path, fileName, 7);
    // A refused value is replaced and said; the programs are still there to run.
    reportRefusals(read.refusals);
    return read.complete;
}

bool SettingsStore::writeStoredPrm(const QString& str, int mode) {
    const QString path = hostpaths::mapPath(str);
    const bool exists = QFileInfo::exists(path);
    QString error;
    if (exists && mode == 0) {
        if (textfile::append(path, {joinCells(cropParam[0], 7)}, &error))
            return true;
        storediag::line(QStringLiteral("Write stored program file failed ! %1").arg(error));
        return false;
    }
    if (exists && mode != 1)
        return true;
    if (!exists)
        m_iSize = 1;
    QStringList rows;
    for (int r = 0; r < rowsInUse(m_iSize); ++r)
        rows.append(joinCells(cropParam[size_t(r)], 7));
    if (textfile::replace(path, fileheaders::StoredProgramList(usdate::format(usdate::now())) + rows, &error))
        return true;
    storediag::line(QStringLiteral("Write stored program file failed ! %1").arg(error));
    return false;
}
