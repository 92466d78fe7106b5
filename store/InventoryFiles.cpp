// "Inventory_TS.txt" (remainders of sources) and "Substitute code.txt" (substitute entries).
#include "store/SettingsStore.h"

#include "platform/HostPaths.h"
#include "platform/OperatorNotice.h"
#include "store/FileHeaders.h"
#include "store/InventoryChanges.h"
#include "store/StoreDiag.h"
#include "store/TextFile.h"
#include "store/UsDateTime.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// An entry without a valid time is written with the earliest date, so the file still reads back.
QString timeText(const QDateTime& dt) {
    return usdate::format(dt.isValid() ? dt : QDateTime(QDate(1, 1, 1), QTime(0, 0)));
}

// The inventory is rewritten from memory when the program ends, which would drop the entries a failed
// read never reached; a copy of the file as it was keeps them for the maintainer.
void keepUnreadCopy(const QString& path) {
    const QString copy = path + QStringLiteral(".unread");
    QFile::remove(copy);
    if (QFile::copy(path, copy))
        storediag::line(QStringLiteral("Inventory file kept as %1").arg(copy));
}

// Bad lines named one by one on standard output; the rest are counted.
constexpr int kReportedLines = 20;

} // namespace

bool SettingsStore::readInventory() {
    const QString path = filePath(QStringLiteral("Inventory_TS.txt"));
    m_keptInventoryLines.clear();
    if (!QFileInfo::exists(path)) {
        storediag::line(
            QStringLiteral("Inventory_TS.txt are not found, Software will create a default file for it"));
        return writeInventory(path);
    }
    const auto file = textfile::readLines(path);
    if (!file.ok) {
        storediag::line(QStringLiteral("Read inventoryStr file failed: %1").arg(file.error));
        return false;
    }
    int lineNo = 0;
    int bad = 0;
    std::optional<QString> lastSource;
    for (const QString& line : file.lines) {
        ++lineNo;
        if (line.isEmpty() || line.at(0) == u'/')
            continue;
        QString error;
        // The time and the remainder never hold ';' but a source ID scanned as one whole code may,
        // so the line is split at its last two ';'.
        const qsizetype second = line.lastIndexOf(QLatin1Char(';'));
        const qsizetype first = second > 0 ? line.lastIndexOf(QLatin1Char(';'), second - 1) : -1;
        if (first < 0) {
            error = QStringLiteral("line %1 has fewer than two ';'").arg(lineNo);
        } else {
            const QString source = line.left(first);
            const QDateTime time = usdate::parse(line.mid(second + 1));
            if (!time.isValid()) {
                error = QStringLiteral("line %1: the time is not a date and time").arg(lineNo);
            } else if (myInventory.contains(source)) {
                error = QStringLiteral("line %1: source %2 is listed twice")
                            .arg(lineNo)
                            .arg(textfile::excerpt(source));
            } else {
                myInventory.insert(source, InventoryEntry(line.mid(first + 1, second - first - 1), time));
                lastSource = source;
                continue;
            }
        }
        // Every entry after a bad line is still read, and the bad line itself goes back into the file
        // at the next write: nothing in the file is lost.
        m_keptInventoryLines.push_back({lastSource, line});
        if (++bad <= kReportedLines)
            storediag::line(QStringLiteral("Read inventoryStr file failed: %1").arg(error));
    }
    if (bad > kReportedLines)
        storediag::line(
            QStringLiteral("Read inventoryStr file failed: %1 more lines").arg(bad - kReportedLines));
    if (bad > 0) {
        keepUnreadCopy(path);
        return false;
    }
    return true;
}

bool SettingsStore::writeInventory(const QString& Str) {
    QStringList lines = fileheaders::inventory(usdate::format(usdate::now()));
    // The lines a read could not take go back where they stood: after the entry they followed, or at
    // the end once that entry has gone.
    QHash<QString, QStringList> keptAfter;
    QStringList keptAtEnd;
    for (const KeptLine& kept : m_keptInventoryLines) {
        if (!kept.after)
            lines.append(kept.text);
        else if (myInventory.contains(*kept.after))
            keptAfter[*kept.after].append(kept.text);
        else
            keptAtEnd.append(kept.text);
    }
    for (const auto& [source, entry] : myInventory) {
        lines.append(source + QLatin1Char(';') + entry.strRemainder + QLatin1Char(';') +
                     timeText(entry.dtTime));
        if (!keptAfter.isEmpty()) {
            const auto it = keptAfter.constFind(source);
            if (it != keptAfter.constEnd())
                lines.append(*it);
        }
    }
    lines.append(keptAtEnd);
    QString error;
    if (textfile::replace(hostpaths::mapPath(Str), lines, &error))
        return true;
    storediag::line(QStringLiteral("Write inventory file failed ! %1").arg(error));
    return false;
}

void SettingsStore::storeRemainder(const QString& str1, const QDateTime& dt) {
    myInventory.insert(str1, InventoryEntry(Inventory, dt));
    inventorychanges::changed(str1, InventoryEntry(Inventory, dt));
}

bool SettingsStore::readSubstitute() {
    const QString path = filePath(QStringLiteral("Substitute code.txt"));
    substiIDNo = 0;
    if (!QFileInfo::exists(path)) {
        storediag::line(
            QStringLiteral("Substitute Code.txt are not found, Software will create a default file for it"));
        return writeSubstitute(path);
    }
    const auto file = textfile::readLines(path);
    QString error = file.error;
    for (const QString& line : file.lines) {
        if (line.isEmpty() || line.at(0) == u'/')
            continue;
        if (substiIDNo >= kMaxSubsti) {
            error = QStringLiteral("More than %1 substitute codes").arg(kMaxSubsti);
            break;
        }
        substiID[size_t(substiIDNo++)] = line.mid(line.indexOf(QLatin1Char('=')) + 1);
    }
    if (!error.isEmpty()) {
        operatornotice::tell(error, QStringLiteral("File Open Dialogue Frame"));
        return false;
    }
    return true;
}

bool SettingsStore::writeSubstitute(const QString& str) {
    QStringList lines = fileheaders::substitute(usdate::format(usdate::now()));
    for (int i = 0; i < qBound(0, substiIDNo, kMaxSubsti); ++i)
        lines.append(QStringLiteral("Source ID=") + substiID[size_t(i)]);
    QString error;
    if (textfile::replace(hostpaths::mapPath(str), lines, &error))
        return true;
    operatornotice::tell(error, QStringLiteral("Write file Dialogue Frame"));
    return false;
}
