// The crop parameter file "SeedPara_TS.txt" and the stored program file "stored program.txt".
#include "store/cropData.h"

#include "platform/HostPaths.h"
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

QString joinCells(const std::array<QString, cropData::kCells>& row, int cells) {
    QStringList parts;
    for (int c = 0; c < cells; ++c)
        parts.append(row[size_t(c)]);
    return parts.join(QLatin1Char(','));
}

int rowsInUse(int size) {
    return qBound(0, size, cropData::kMaxRows);
}

// Reads data rows of `cells` cells into the table after the rows already there: the first cells - 1
// cells end at successive commas, the last takes the rest of the line. Stops at the first bad line.
bool readRows(cropData& store, const QString& path, int cells) {
    const auto file = textfile::readLines(path);
    if (!file.ok) {
        storediag::line(QStringLiteral("Read crop file failed :%1").arg(file.error));
        return false;
    }
    int lineNo = 0;
    for (const QString& line : file.lines) {
        ++lineNo;
        QString error;
        if (line.isEmpty()) {
            error = QStringLiteral("line %1 is empty").arg(lineNo);
        } else if (line.at(0) == u'/') {
            continue;
        } else if (store.m_iSize < 0 || store.m_iSize >= cropData::kMaxRows) {
            error = QStringLiteral("line %1: more than %2 rows").arg(lineNo).arg(cropData::kMaxRows);
        } else {
            std::array<QString, cropData::kCells> row;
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
                store.cropParam[size_t(store.m_iSize)] = row;
                ++store.m_iSize;
            }
        }
        if (!error.isEmpty()) {
            storediag::line(QStringLiteral("Read crop file failed :%1").arg(error));
            return false;
        }
    }
    return true;
}

} // namespace

void cropData::defaultcropPara() {
    int r = 0;
    for (const DefaultCrop& crop : kDefaultCrops) {
        auto& row = cropParam[size_t(r++)];
        row = {};
        for (int c = 0; c < 6; ++c)
            row[size_t(c)] = QString::fromLatin1(crop.cells[c]);
    }
    m_iSize = r;
}

bool cropData::readCropFile(const QString& fileName) {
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
    if (readRows(*this, path, 6))
        return true;
    // "Edit Seed Para" rewrites the whole file from the rows read; a copy keeps the ones a failed read
    // never reached.
    const QString copy = path + QStringLiteral(".unread");
    QFile::remove(copy);
    if (QFile::copy(path, copy))
        storediag::line(QStringLiteral("Crop file kept as %1").arg(copy));
    return false;
}

bool cropData::writeCropFile(const QString& str, int mode) {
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

bool cropData::readStoredPrm(const QString& fileName) {
    const QString path = filePath(fileName);
    if (!QFileInfo::exists(path)) {
        storediag::line(fileName + QStringLiteral(" not found"));
        return false;
    }
    return readRows(*this, path, 7);
}

bool cropData::writeStoredPrm(const QString& str, int mode) {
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
    if (textfile::replace(path, fileheaders::storedProgram(usdate::format(usdate::now())) + rows, &error))
        return true;
    storediag::line(QStringLiteral("Write stored program file failed ! %1").arg(error));
    return false;
}
