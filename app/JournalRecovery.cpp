#include "app/JournalRecovery.h"

#include "app/LabLink.h"

#include "core/CountSession.h"
#include "core/CountState.h"
#include "store/CountRecords.h"
#include "store/RowLayout.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <limits>
#include <mutex>
#include <utility>

namespace journalrecovery {

namespace {

QString journalPath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(journal::kFileName);
}

// The journal of this run; the session's sink shares it, so a session that outlives a restart of the
// journal (tests build several windows) never writes through a dead one.
// The power watch flushes it from its own thread.
std::mutex& currentMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<journal::Journal>& current() {
    static std::shared_ptr<journal::Journal> j;
    return j;
}

void setCurrent(std::shared_ptr<journal::Journal> j) {
    std::shared_ptr<journal::Journal> old;
    {
        std::lock_guard l(currentMutex());
        old = std::exchange(current(), std::move(j));
        journal::Journal::setStation(current().get());
    }
    // The old journal (if no session holds it still) closes here, outside the lock.
}

bool isBatchLayout(char mode) {
    return mode == '1' || mode == '2' || mode == '3';
}

} // namespace

Outcome recoverInto(const QString& dataFolder) {
    Outcome out;
    const QString path = journalPath(dataFolder);
    out.found = journal::recover(path);
    if (out.found.rows.isEmpty()) {
        out.added = true;
        if (QFileInfo::exists(path))
            journal::Journal(path).rotate();
        return out;
    }
    // Consecutive rows of one layout go under one title line.
    qsizetype i = 0;
    const QList<journal::Entry>& rows = out.found.rows;
    while (i < rows.size()) {
        const char mode = rows[i].mode;
        ResultRows group;
        for (; i < rows.size() && rows[i].mode == mode; ++i) {
            ResultRow r = rows[i].row;
            const int remarks = rowlayout::batch().remarks;
            if (!r.checked && isBatchLayout(mode) && r.cell(remarks).isEmpty()) {
                while (r.cells.size() <= remarks)
                    r.cells << QString();
                r.cells[remarks] = QStringLiteral("inComplete");
            }
            // A row that changed after the data file took it (its remainder stored, say) takes the
            // place of its older line instead of being added twice.
            const journal::Entry& written = out.found.written.value(i);
            if (written.seq != 0) {
                const std::optional<bool> replaced =
                    records::replaceInCountFile(dataFolder, written.row, r, mode, &out.error);
                if (!replaced)
                    return out;
                if (*replaced)
                    continue;
            }
            group << r;
        }
        if (group.isEmpty())
            continue;
        if (!records::addToCountFile(dataFolder, group, mode, &out.error))
            return out;
    }
    out.added = journal::Journal(path).rotate();
    if (!out.added)
        out.error = QStringLiteral("the journal could not be renamed");
    return out;
}

QString storageFaultAtStart(const QString& folder, const QString& reason) {
    return QStringLiteral("Results cannot be written in %1 (%2). Counting may go on, but finished rows are "
                          "kept only until the program closes: free the folder, or save them with Save As "
                          "to another folder.")
        .arg(QDir::toNativeSeparators(folder), reason);
}

QString storageFaultWhileCounting(const QString& folder, const QString& reason) {
    return QStringLiteral("Finished rows could not be written in %1 (%2). They are kept and written once "
                          "the folder takes them again; until then they are lost when the program closes: "
                          "save them with Save As to another folder.")
        .arg(QDir::toNativeSeparators(folder), reason);
}

namespace {

std::mutex& noticeMutex() {
    static std::mutex m;
    return m;
}
std::function<void(const QString&)>& faultNotice() {
    static std::function<void(const QString&)> f;
    return f;
}

} // namespace

void setFaultNotice(std::function<void(const QString& text)> notice) {
    std::lock_guard l(noticeMutex());
    faultNotice() = std::move(notice);
}

QString noticeText(const Outcome& o) {
    const int n = int(o.found.rows.size());
    QString text = QStringLiteral("Results the last run did not save were found: %1 row%2.")
                       .arg(n)
                       .arg(n == 1 ? "" : "s");
    if (o.added)
        text += QStringLiteral(" They were added to %1.").arg(records::kDataFileName);
    else
        text += QStringLiteral(" They could not be added to %1 (%2); the journal is kept.")
                    .arg(records::kDataFileName, o.error);
    return text;
}

void start(CountSession& session, const SettingsStore& store, const results::Prompts& prompts,
           journal::SyncPolicy policy) {
    const QString folder = SettingsStore::Path_Data();
    setCurrent(nullptr);

    Outcome o;
    if (QFileInfo(folder).isDir())
        o = recoverInto(folder);
    if (!o.found.rows.isEmpty())
        prompts.notice(noticeText(o));
    // Said before anything is counted: rows finished from now on are at risk.
    if (const std::optional<QString> problem = journal::writeProblem(folder))
        prompts.notice(storageFaultAtStart(folder, *problem));

    // Opened before the save offer: rows the data file could not take stay pending in it until saved.
    auto j = std::make_shared<journal::Journal>(journalPath(folder), std::move(policy));
    j->setFaultReport([folder](const QString& reason) {
        std::lock_guard l(noticeMutex());
        if (faultNotice())
            faultNotice()(storageFaultWhileCounting(folder, reason));
    });
    if (!o.found.rows.isEmpty()) {
        ResultRows offered;
        ResultRows asJournalled; // the same rows under their own numbers, to mark them saved
        const char mode = o.found.rows.last().mode;
        for (const journal::Entry& e : o.found.rows) {
            if (e.mode != mode)
                continue;
            ResultRow r = e.row;
            r.checked = true;
            asJournalled << r;
            r.cells[0] = QString::number(offered.size() + 1);
            r.countId = r.seq = 0; // renumbered: not the journal's row of that number
            offered << r;
        }
        if (prompts.question(QStringLiteral("Recovered results"),
                             QStringLiteral("Do you want to save them ?"))) {
            auto state = std::make_unique<CountState>();
            state->fCountMode = countModeFromChar(mode).value_or(CountMode::Totalize);
            state->rowCount = int(offered.size());
            state->resultsSaved = false;
            results::saveEfile(offered, *state, store, prompts);
            if (state->resultsSaved && !o.added)
                j->markWritten(asJournalled, std::numeric_limits<int>::max());
        } else if (o.added) {
            prompts.notice(kRecoveredKept);
        }
    }
    setCurrent(j);
    session.setJournal([j](const journal::Entry& e) {
        j->record(e);
        lablink::journalled(e);
    });
}

bool flush() {
    std::shared_ptr<journal::Journal> j;
    {
        std::lock_guard l(currentMutex());
        j = current();
    }
    return !j || j->flush();
}

} // namespace journalrecovery
