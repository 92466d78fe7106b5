/*
 * Builds the count results in three forms and writes them: the comma-tab counting data file, a
 * fixed-width text save and a one-sheet result workbook. countDataLines and textSaveLines produce
 * the lines: an eleven-line "//" header, a title line, then one line per row looked up by its
 * number. writeCountTo keeps whatever the existing data file holds below its header. Through the
 * mutex-guarded g_lastWrite it drops only the lines it wrote for the same count last time, then
 * appends the new ones. addToCountFile and replaceInCountFile serve rows recovered from the
 * journal: a repeated call finds its lines already in place and adds nothing twice. saveExcelF
 * fills the workbook under a temporary name, syncs it to disk and renames it over the target.
 */
#include "store/CountRecords.h"
#include "store/Journal.h"

#include "store/RowLayout.h"
#include "store/StoreDiag.h"
#include "store/TextFile.h"
#include "store/UsDateTime.h"
#include "store/SettingsStore.h"
#include "store/spreadsheet/XlsxWorkbookWriter.h"

#include <QRegularExpression>
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace records {
namespace {

// Modes '1', '2' and '3' share the batch layout; '0' is handled separately as totalize, and any
// other character matches neither branch in the callers.
bool isBatchMode(char mode) {
    return mode == '1' || mode == '2' || mode == '3';
}

// Fields are separated by a comma and a tab, so every title line starts with "SourceID," or
// "SOurceID,", which isTitleLine relies on.
QString joinFields(const QStringList& fields) {
    return fields.join(QStringLiteral(",\t"));
}

// Forces the written bytes to the disk before the file is renamed into place, so a power cut
// leaves either the old workbook or the whole new one.
bool syncToDisk(const QString& path) {
    // The workbook writer has already closed the file, so it is reopened by path only to get a
    // handle for fsync; a failed open counts as a failed sync.
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return ::fsync(f.handle()) == 0;
}

} // namespace

// The header is always kHeaderLines (11) lines, the title sits at index 11 and the data starts at
// index 12. For example, rowCount 3 with row 2 unchecked gives 11 + 1 + 2 = 14 lines; an unknown
// mode gives the header and title only.
QStringList countDataLines(const ResultRows& rows, char countMode, int rowCount, const QDateTime& now) {
    QStringList lines = {
        QStringLiteral("//----------------------------------------------------------------//"),
        QStringLiteral("// \t\tVostrelan Inc                                           //"),
        QStringLiteral("//\tStore counting data                                         //"),
        QStringLiteral("//----------------------------------------------------------------//"),
        QStringLiteral("//The file modified at %1 by Authrized Person             //")
            .arg(usdate::format(now)),
        QStringLiteral("//----------------------------------------------------------------//"),
        QStringLiteral("// First column is SourceID,                                      //"),
        QStringLiteral("// Incomplte means batch count not finish                         //"),
        QStringLiteral("// Substitute means ...........                                   //"),
        QStringLiteral("// Delimited: , tab                                                  //"),
        QStringLiteral("//---------------------------------------------------------------//"),
    };
    // The totalize title is spelled "SOurceID"; isTitleLine accepts both spellings, so changing
    // either one means changing that test too.
    if (countMode == '0')
        lines << joinFields({"SOurceID", "Seed", "Location", "Number", "Remark"});
    else
        lines << joinFields({"SourceID", "PacketID", "PackeyNo", "No/Packet", "Location", "Remarks",
                             "Remainder", "Substitute"});

    const rowlayout::Columns& t = rowlayout::totalize();
    const rowlayout::Columns& b = rowlayout::batch();
    for (int i = 1; i <= rowCount; ++i) {
        const ResultRow* r = findResultRow(rows, i);
        if (!r || !r->checked)
            continue;
        // The fifth totalize field is written empty, even though the layout has a remarks column.
        if (countMode == '0')
            lines << joinFields({r->cell(t.sourceId), r->cell(t.seed), r->cell(t.location), r->cell(t.count),
                                 QString()});
        else if (isBatchMode(countMode))
            lines << joinFields({r->cell(b.sourceId), r->cell(b.packetId), r->cell(b.packetNo),
                                 r->cell(b.noPerPacket), r->cell(b.location), r->cell(b.remarks),
                                 r->cell(b.remainder), r->cell(b.substituteId)});
    }
    return lines;
}

namespace {

// Must equal the number of "//" lines countDataLines emits: the three writers locate the title at
// this index and the data just after it.
constexpr qsizetype kHeaderLines = 11;

bool isTitleLine(const QString& line) {
    return line.startsWith(QLatin1String("SOurceID,")) || line.startsWith(QLatin1String("SourceID,"));
}

// The count whose rows these are (the journal's identity); 0 when none was journalled.
quint64 countOf(const ResultRows& rows) {
    for (const ResultRow& r : rows)
        if (r.countId != 0)
            return r.countId;
    return 0;
}

// What this process last wrote into a data file for one count. A rewrite for the same count replaces
// those lines; everything else the file holds (earlier counts, rows recovered at start-up) is kept.
struct LastWrite {
    QString path;
    quint64 count = 0;
    // Holds exactly what was appended, including the title line when one was added, so the suffix
    // test in writeCountTo compares like with like.
    QStringList tail;
};
// Guards g_lastWrite and the whole read-modify-replace of the data file, since callers may be on
// any thread.
std::mutex g_lastWriteMutex;
LastWrite g_lastWrite;

} // namespace

bool writeCountTo(const QString& folder, const ResultRows& rows, char countMode, int rowCount) {
    if (rowCount <= 0)
        return true;
    const QString path = folder + '/' + kDataFileName;
    const quint64 count = countOf(rows);
    const QStringList lines = countDataLines(rows, countMode, rowCount, usdate::now());
    const QString title = lines.value(kHeaderLines);
    const QStringList data = lines.mid(kHeaderLines + 1);

    // The lock is held from the read to the replace, so two concurrent rewrites cannot each read
    // the old file and then lose the other's lines.
    std::lock_guard l(g_lastWriteMutex);
    QStringList kept;
    if (QFileInfo::exists(path)) {
        // A file that cannot be read is never replaced: what it holds would be lost.
        const textfile::ReadResult old = textfile::readLines(path);
        if (!old.ok) {
            storediag::line(QStringLiteral("Warning !"));
            return false;
        }
        // Only the leading "//" lines are dropped; the header is regenerated with a fresh time
        // stamp, and "//" lines further down are kept as data.
        qsizetype start = 0;
        while (start < old.lines.size() && old.lines.at(start).startsWith(QLatin1String("//")))
            ++start;
        kept = old.lines.mid(start);
        const QStringList& mine = g_lastWrite.tail;
        // Lines are trimmed only when the file still ends with the last tail. Example: kept [T, a,
        // b, T, c] with mine [c] for the same count becomes [T, a, b, T], and because the last
        // title equals the new one, only the new data is appended. If anything was written after
        // that tail, nothing is trimmed and the old lines stay.
        if (g_lastWrite.path == path && g_lastWrite.count == count && kept.size() >= mine.size() &&
            kept.mid(kept.size() - mine.size()) == mine)
            kept.resize(kept.size() - mine.size());
    }
    QString lastTitle;
    for (const QString& line : kept)
        if (isTitleLine(line))
            lastTitle = line;
    QStringList tail;
    // A title is written when the file held no data, or when the last title differs and there is
    // data to follow. With no checked rows the tail is empty, yet the earlier lines for this count
    // are still removed.
    if (kept.isEmpty() || (lastTitle != title && !data.isEmpty()))
        tail << title;
    tail << data;
    // On failure g_lastWrite is left as it was, so the next rewrite still looks for the previous
    // tail.
    if (!textfile::replace(path, lines.mid(0, kHeaderLines) + kept + tail)) {
        storediag::line(QStringLiteral("Warning !"));
        return false;
    }
    g_lastWrite = LastWrite{path, count, tail};
    return true;
}

// The journal is marked only after the file was replaced and only when rows were written; if no
// station journal is returned, nothing is marked.
bool writeCount(const ResultRows& rows, char countMode, int rowCount) {
    if (!writeCountTo(SettingsStore::Path_Data(), rows, countMode, rowCount))
        return false;
    if (rowCount > 0)
        if (journal::Journal* j = journal::Journal::station())
            j->markWritten(rows, rowCount);
    return true;
}

// Each recovered row is forced checked, so countDataLines keeps it, and cell 0 becomes its 1-based
// position. Three rows are therefore numbered 1, 2 and 3, whatever they held before.
bool addToCountFile(const QString& folder, const ResultRows& rows, char countMode, QString* error) {
    ResultRows numbered;
    for (const ResultRow& r : rows) {
        ResultRow copy = r;
        copy.checked = true;
        if (copy.cells.isEmpty())
            copy.cells << QString();
        copy.cells[0] = QString::number(numbered.size() + 1);
        numbered << copy;
    }
    const QStringList lines = countDataLines(numbered, countMode, int(numbered.size()), usdate::now());
    const QString title = lines.value(kHeaderLines);
    const QStringList data = lines.mid(kHeaderLines + 1);
    const QString path = folder + '/' + kDataFileName;
    // A missing file is created whole, with header and title.
    if (!QFileInfo::exists(path))
        return textfile::replace(path, lines, error);
    const textfile::ReadResult old = textfile::readLines(path);
    if (!old.ok) {
        if (error)
            *error = old.error;
        return false;
    }
    // Already there (a start-up that ended before it could clear the journal): nothing is added twice.
    if (!data.isEmpty() && old.lines.size() >= data.size() && old.lines.mid(old.lines.size() - data.size()) == data)
        return true;
    QString lastTitle;
    for (const QString& line : old.lines)
        if (isTitleLine(line))
            lastTitle = line;
    // Unlike writeCountTo, the old header is kept as it is and is not re-stamped.
    QStringList out = old.lines;
    if (lastTitle != title)
        out << title;
    out << data;
    return textfile::replace(path, out, error);
}

std::optional<bool> replaceInCountFile(const QString& folder, const ResultRow& before, const ResultRow& after,
                                       char countMode, QString* error) {
    // Both rows are rendered through the same path, with number "1", checked set and no time, so
    // equal rows produce equal lines. Only the data line at index 12 is used.
    auto lineOf = [countMode](ResultRow r) {
        r.checked = true;
        if (r.cells.isEmpty())
            r.cells << QString();
        r.cells[0] = QStringLiteral("1");
        return countDataLines({r}, countMode, 1, QDateTime()).value(kHeaderLines + 1);
    };
    const QString oldLine = lineOf(before);
    const QString newLine = lineOf(after);
    const QString path = folder + '/' + kDataFileName;
    // A mode with no data line (neither totalize nor batch) yields an empty line and returns
    // false.
    if (oldLine.isEmpty() || !QFileInfo::exists(path))
        return false;
    const textfile::ReadResult file = textfile::readLines(path);
    if (!file.ok) {
        if (error)
            *error = file.error;
        return std::nullopt;
    }
    // The last occurrence is taken, since later lines in the file are the newer ones.
    const qsizetype at = file.lines.lastIndexOf(oldLine);
    if (at < 0)
        return file.lines.contains(newLine); // replaced by a start that ended before the journal was renamed
    // An unchanged row needs no rewrite of the file.
    if (oldLine == newLine)
        return true;
    QStringList out = file.lines;
    out[at] = newLine;
    if (!textfile::replace(path, out, error))
        return std::nullopt;
    return true;
}

// QString::arg pads with spaces to a positive width, so fields are right-aligned and longer values
// stay whole. For example, "7" at width 2 becomes " 7" and "ABCDEFGHIJ" at width 7 is kept as is.
// Fields past the sixth are ignored, and missing ones give blanks.
QString textSaveLine(const QStringList& fields) {
    static const int widths[] = {2, 7, 9, 8, 7, 8};
    QStringList out;
    for (int i = 0; i < 6; ++i)
        out << QStringLiteral("%1").arg(fields.value(i), widths[i]);
    return out.join(',');
}

// Unchecked rows are included; the No column counts from 0 (i - 1), while rows are looked up from
// 1.
QStringList textSaveLines(const ResultRows& rows, int rowCount, const QDateTime& now) {
    QStringList lines = {
        QStringLiteral("//----------------------------------------------------------------//"),
        QStringLiteral("// \t\tVostrelan Inc                                           //"),
        QStringLiteral("//\tSaved count results                                         //"),
        QStringLiteral("//----------------------------------------------------------------//"),
        QStringLiteral("//The file save at %1 by Authrized Person             //").arg(usdate::format(now)),
        QStringLiteral("//----------------------------------------------------------------//"),
        QStringLiteral("// First column is SeedID,                                      //"),
        QStringLiteral("// second column is SeedName                                    //"),
        QStringLiteral("// third column is Location                                    //"),
        QStringLiteral("// forth column is kernel number                                 //"),
        QStringLiteral("// fifth column is REmarks                            //"),
        QStringLiteral("//---------------------------------------------------------------//"),
        QStringLiteral("No,  SeedID,  SeedName,  Location,  Number,  Remarks"),
    };
    // The totalize layout's five fields, whatever the count: a batch row gives its first five cells.
    const rowlayout::Columns& t = rowlayout::totalize();
    for (int i = 1; i <= rowCount; ++i) {
        const ResultRow* r = findResultRow(rows, i);
        if (!r)
            continue;
        lines << textSaveLine({QString::number(i - 1), r->cell(t.sourceId), r->cell(t.seed), r->cell(t.location),
                               r->cell(t.count), r->cell(t.remarks)});
    }
    return lines;
}

bool saveTextF(const QString& fileP, const ResultRows& rows, int rowCount, QString* error) {
    return textfile::replace(fileP, textSaveLines(rows, rowCount, usdate::now()), error);
}

// Gives the hour alone, on the 24-hour clock with no minutes; month and day have no leading zeros.
// A time of 14:05 ends in " 14".
QString workbookDateCell(const QDateTime& now) {
    return QStringLiteral("Date: ") + now.date().toString(QStringLiteral("M/d/yyyy")) + ' ' +
           QString::number(now.time().hour());
}

namespace {

bool isPlainWholeNumber(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^(0|-?[1-9][0-9]{0,14})$"));
    return whole.match(text).hasMatch();
}

// Fills the one sheet of a result workbook.
bool fillResultSheet(XlsxWorkbookWriter& book, const ResultRows& rows, char countMode, int rowCount,
                     const WorkbookFooter& footer, const QDateTime& now) {
    // Either step failing leaves book.error() as the reason that saveExcelF reports.
    if (!book.addSheet(QStringLiteral("zolt")) || !book.setColumnWidth(2, 12))
        return false;

    // Count columns hold numbers a lab can add up, when they are whole numbers written without leading
    // zeros (which an ID-like "007" would lose); everything else stays text.
    auto row = [&](int r, const QStringList& texts, std::initializer_list<int> countColumns = {}) {
        // countColumns are 1-based like the sheet columns, hence the test against c + 1.
        for (int c = 0; c < texts.size(); ++c) {
            const bool count = std::find(countColumns.begin(), countColumns.end(), c + 1) != countColumns.end();
            const bool written = count && isPlainWholeNumber(texts[c]) ? book.setNumber(r, c + 1, texts[c].toDouble())
                                                                        : book.setText(r, c + 1, texts[c]);
            if (!written)
                return false;
        }
        return true;
    };
    // The footer row follows rowCount, not the number of rows written. For example, rowCount 5
    // puts it on row 9, below at most rows 2 to 6 of data.
    const int footerRow = rowCount + 4;
    auto writeFooter = [&](int dateColumn) {
        return book.setText(footerRow, 1, QStringLiteral("Counter_No: ") + footer.counterNo) &&
               book.setText(footerRow, 3, QStringLiteral("Operator ID: ") + footer.operatorName) &&
               book.setText(footerRow, dateColumn, workbookDateCell(now));
    };

    if (countMode == '0') {
        const rowlayout::Columns& t = rowlayout::totalize();
        if (!row(1, {"SeedID", "SeedName", "Location", "Number", "Remarks"}))
            return false;
        // Every row found is written, checked or not, on sheet row i + 1, so a missing number
        // leaves a blank sheet row. Only column 4 (Number) may become numeric.
        for (int i = 1; i <= rowCount; ++i)
            if (const ResultRow* r = findResultRow(rows, i))
                if (!row(i + 1, {r->cell(t.sourceId), r->cell(t.seed), r->cell(t.location), r->cell(t.count),
                                 r->cell(t.remarks)},
                         {4}))
                    return false;
        return writeFooter(4);
    }
    if (isBatchMode(countMode)) {
        if (!row(1, {"SourceID", "PacketID", "PacketNo", "No/Packet", "Location", "Remarks", "Subsititute",
                     "Remainder"}))
            return false;
        // The sheet row advances only for written rows, so unchecked rows leave no gaps. Columns
        // 3, 4 and 8 (PacketNo, No/Packet, Remainder) may become numeric; Substitute comes before
        // Remainder here, the reverse of the data file.
        int next = 2;
        for (int i = 1; i <= rowCount; ++i) {
            const ResultRow* r = findResultRow(rows, i);
            if (!r || !r->checked)
                continue;
            // In the order of the list, which the title line follows.
            const rowlayout::Columns& b = rowlayout::batch();
            const QStringList texts{r->cell(b.sourceId), r->cell(b.packetId),     r->cell(b.packetNo),
                                    r->cell(b.noPerPacket), r->cell(b.location), r->cell(b.remarks),
                                    r->cell(b.substituteId), r->cell(b.remainder)};
            if (!row(next++, texts, {3, 4, 8}))
                return false;
        }
        return writeFooter(5);
    }
    // For other modes the sheet is added with its column width but gets no rows and no footer.
    return true;
}

} // namespace

bool saveExcelF(const QString& fileP, const ResultRows& rows, char countMode, int rowCount,
                const WorkbookFooter& footer, QString* error) {
    auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Both checks come before the temporary file is created, so these failures leave nothing
    // behind.
    const QFileInfo target(fileP);
    if (!target.dir().exists())
        return failed(
            QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(target.path())));
    if (target.isDir())
        return failed(QStringLiteral("%1 is a folder.").arg(QDir::toNativeSeparators(fileP)));

    // The workbook is built under a temporary name beside the target and renamed over it when whole.
    QTemporaryFile part(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    // The leading dot and the random XXXXXX suffix give a hidden, unique name in the target's own
    // folder, so the later rename stays on one filesystem.
    if (!part.open())
        return failed(QStringLiteral("Cannot write in %1: %2")
                          .arg(QDir::toNativeSeparators(target.path()), part.errorString()));
    const QString partName = part.fileName();
    // Closed so the workbook writer can open the path itself. The QTemporaryFile object still
    // removes the file on every early return below.
    part.close();

    const QDateTime now = usdate::now();
    {
        // The writer lives in its own scope so it is gone before the file is synced and renamed.
        XlsxWorkbookWriter book(partName);
        if (!book.isOpen())
            return failed(book.error());
        const bool filled = fillResultSheet(book, rows, countMode, rowCount, footer, now);
        if (!filled)
            return failed(book.error());
        book.setReadOnlyRecommended();
        if (!book.close())
            return failed(book.error());
    }
    if (!syncToDisk(partName))
        return failed(QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(fileP)));

    // A new file gets owner read/write and read for everyone else; an existing target passes its
    // own permissions on to the replacement.
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (target.exists())
        perms = QFile(fileP).permissions();
    QFile::setPermissions(partName, perms);

    const QByteArray from = QFile::encodeName(partName);
    const QByteArray to = QFile::encodeName(target.absoluteFilePath());
    // std::rename replaces an existing target in one step, whereas QFile::rename refuses when the
    // destination exists.
    if (std::rename(from.constData(), to.constData()) != 0)
        return failed(
            QStringLiteral("Cannot replace %1: %2")
                .arg(QDir::toNativeSeparators(fileP), QString::fromLocal8Bit(std::strerror(errno))));
    // The file now lives under the target name, so automatic removal is switched off before the
    // temporary object is destroyed.
    part.setAutoRemove(false);
    return true;
}

} // namespace records
