#pragma once

#include "app/SaveResults.h"
#include "store/Journal.h"

#include <QString>
#include <memory>

class CountSession;
class SettingsStore;

// The journal of finished rows at the station's start: what an unclean end left behind goes into the
// counting data file (and is offered in "Save As"), then the count session journals into a fresh file.
namespace journalrecovery {

struct Outcome {
    journal::Found found;
    bool added = false; // the rows are in the counting data file and the journal was rotated
    QString error;
};

// Adds the rows the journal in dataFolder holds uncovered to the counting data file there, each run of
// one layout under its own title line; a batch row left unchecked (counting when the end came) is
// marked "inComplete". Rotates the journal once they are in.
Outcome recoverInto(const QString& dataFolder);

// The operator's text for an outcome that found rows.
QString noticeText(const Outcome& outcome);

// Said after "No" to saving recovered rows that are in the counting data file.
inline const QString kRecoveredKept =
    QStringLiteral("The recovered results stay in Zolt_Data.txt; they are kept there when it is written again.");
// The data folder cannot be written: at start-up, and when the journal first fails during a count.
QString storageFaultAtStart(const QString& folder, const QString& reason);
QString storageFaultWhileCounting(const QString& folder, const QString& reason);

// At start-up: recovers, tells the operator and offers the recovered rows in "Save As", says when the
// data folder cannot be written, then opens the journal in the data folder (syncing as policy says),
// makes it the station's and gives the session its sink. Rows the journal cannot write later are said
// through the notice installed by setFaultNotice.
void start(CountSession& session, const SettingsStore& store, const results::Prompts& prompts,
           journal::SyncPolicy policy = {});

// How a storage fault found while counting reaches the operator: any thread, must not wait for the
// interface thread (the counting thread may be the one that wrote). Empty: only the diagnostic line.
void setFaultNotice(std::function<void(const QString& text)> notice);

// Waits until everything the station's journal holds is on the disk: before the computer is shut down
// and at closing. True when it is (or there is no journal). Any thread.
bool flush();

} // namespace journalrecovery
