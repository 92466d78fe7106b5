#pragma once

#include "core/CountSession.h"
#include "store/ResultRow.h"

#include "core/CountMode.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

class CounterCard;
class CountingEngine;
struct CountState;
class ScreenLayout;
class SettingsStore;
class ViewUpdate;

// The rows of the count as the set-ups, the actions and the remote mode build and walk them: the entry
// row, the plan of a batch (planRowNumbers in CountState), the current row and its plan, and the rows
// a remote host hands over. Rows are found by their number in cell 0. The cells live in the
// CountSession; this decides which rows exist and which one counts. Interface thread, apart from
// appendRow and loadRow, which the counting thread calls too.
class PlanRows {
public:
    PlanRows(CountState& state, CountSession& session, SettingsStore& settings, CounterCard& card,
             CountingEngine& engine, ScreenLayout& layout, ViewUpdate& view);

    // ---- Rows ---------------------------------------------------------------------------------------
    // Appends row rowCount + 1 as the entry row and brings it into view.
    CountSession::RowId addEntryRow(const QStringList& cells);
    // The totalize entry row is finished with counted seeds: count cell, green, checked, remainder.
    void finishTotalizeRow(const QString& counted);
    // The remainder of a source goes into the inventory.
    void storeRowRemainder(const QString& sourceId, const QString& remainder);
    // Appends a row; in the local modes numbered rowCount + 1 (the caller counts it), in the remote
    // modes the remote link's rows. Any thread.
    void appendRow(const QString& text);
    // Batches the remote link hands over for a remote count (modes '6' and '7').
    struct RemoteBatch {
        QString packets;
        QString seeds;
    };
    void setRemotePlan(const QString& speed, const std::vector<RemoteBatch>& batches);

    // ---- The current row ----------------------------------------------------------------------------
    // Makes the row current and loads its plan; nothing is armed. A row that cannot be counted is left
    // to the engine to report.
    void selectRow(int rowNumber);
    // A set-up makes the plan's first row current and arms the card for it.
    void startRow(int rowNumber);
    // Makes the row current and loads its plan; false when it cannot be counted. seeds: its N. Any
    // thread.
    bool loadRow(int rowNumber, int* seeds, bool report = true);

    // ---- Plan ---------------------------------------------------------------------------------------
    // False, after telling the operator, when a plan of rows rows would not fit.
    bool planFits(int rows);
    // The rows of the last plan of a source not counted yet.
    int sourceRows(const QString& sourceId);
    // Builds the plan of the entry row's source for a single or multiple batch; false when it would not
    // fit (the operator is told) and nothing is built then.
    bool arrangePlan(CountMode mode);
    // Makes the plan's row of packet number current; false (the operator told why) when none is.
    bool findPacketRow(int packetNumber);

private:
    void addRemoteRows();

    CountState& m_cs;
    CountSession& m_session;
    SettingsStore& m_cp;
    CounterCard& m_card;
    CountingEngine& m_engine;
    ScreenLayout& m_layout;
    ViewUpdate& m_view;
    // The remote link's plan (interface thread).
    QString m_remoteSpeed;
    std::vector<RemoteBatch> m_remoteBatches;
};
