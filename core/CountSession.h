#pragma once

#include "store/ResultRow.h"
#include "store/Journal.h"
#include "store/RowLayout.h"

#include <QColor>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct CountState;

// The rows of the count: the batch plan and the results, each row a list of text cells numbered in
// cell 0, with a check mark and a colour; the current row (being counted, subItemFirst) and the entry
// row (being filled by a set-up, subItem). Rows are held by identity, never by a widget.
//
// The counting thread and the interface thread both use it: every operation takes the one lock for
// its whole work and reads hand out copies. No operation waits for another thread while it holds the
// lock. changed() follows every change, on the thread that made it (the screen's model takes it
// queued from the counting thread).
//
// The plan counters (rowCount, iBatchNo, planRowNumbers ...) stay in CountState: the engine's rules read them
// on every poll as single words.
class CountSession : public QObject {
    Q_OBJECT
public:
    using RowId = int;
    static constexpr RowId kNoRow = 0;
    // Cells every copy of a row carries at least (the widest layout).
    static constexpr int kColumns = 9;

    explicit CountSession(CountState& state, QObject* parent = nullptr);

    // ---- Rows -----------------------------------------------------------------------------------------
    // Appends a row whose cell 0 is number and whose next cells are cells.
    RowId addRow(int number, const QStringList& cells = {});
    // The row whose cell 0 is exactly the number's text; kNoRow when none.
    RowId findRow(int number) const;
    RowId rowAt(int index) const;
    int rowCount() const;
    // Removes a row; the entry or current row it was is none afterwards.
    void removeRow(RowId row);
    // Removes every row (deleteListitem); no entry or current row is left.
    void clear();

    int cellCount(RowId row) const;
    QString cell(RowId row, int index) const;
    // Sets a cell, making the row long enough for it. Nothing for kNoRow or a negative index.
    void setCell(RowId row, int index, const QString& text);
    // Sets cells first, first + 1, ... in one step.
    void setCells(RowId row, int first, const QStringList& texts);
    void appendCell(RowId row, const QString& text);
    bool isChecked(RowId row) const;
    void setChecked(RowId row, bool checked);
    QColor colour(RowId row) const;
    void setColour(RowId row, const QColor& colour);
    // The row's number (cell 0), 0 for none.
    int number(RowId row) const;

    // ---- Current and entry rows -----------------------------------------------------------------------
    RowId currentRow() const;
    void setCurrentRow(RowId row);
    RowId entryRow() const;
    void setEntryRow(RowId row);
    bool hasCurrentRow() const;
    int currentRowNumber() const;
    QString currentCell(int index) const;
    void setCurrentCell(int index, const QString& text);
    QString entryCell(int index) const;

    // Makes the numbered row current (none when there is no such row); true when there is one.
    // getPreviousItem and getcurrentItem.
    bool makeCurrent(int number);

    // What a row switch found: the row and its plan cells, and whether the plan was loaded.
    struct RowPlan {
        bool found = false;
        bool loaded = false; // rowPackets and seedsPerPacket hold the row's plan
        QString number;      // cell 0
        QString packets;     // the packets and seeds-per-packet cells of the count mode's layout
        QString seeds;
    };
    // One step: makes the numbered row current, loads its packets and seeds per packet into
    // rowPackets and seedsPerPacket when both are whole numbers (not in remote totalize, which has no
    // plan), and scrolls it into view. The store's NoperPacket, the speed cap and arming are the
    // caller's.
    RowPlan switchTo(int number);

    // ---- Cells of the current row (nothing without one) -----------------------------------------------
    void setRemainder(const QString& text); // by the mode before the dump that measured it
    void setPacketNoCell(const QString& text);
    void setRemark(const QString& text);
    void setPacketID(const QString& text);
    void setRowChecked(bool checked);
    void setRowColour(const QColor& colour);

    // Appends row rowCount + 1 (the caller counts it) numbered as source "B0" + number, Red and current.
    // text "0" repeats the current row's packet ID with the given plan (the overfill recovery); any
    // other text leaves the cells empty. Returns the source ID, which the caller stores.
    QString appendRow(const QString& text, const QString& packetNo, const QString& noperPacket);

    // ---- Copies ---------------------------------------------------------------------------------------
    // Every row in list order, at least kColumns cells each: for the record writers. Any thread.
    ResultRows rows() const;
    struct Snapshot {
        std::vector<RowId> ids;
        ResultRows rows;
        RowId scrollTo = kNoRow; // the row to bring into view, when asked since the last take
    };
    Snapshot snapshot() const;
    // The same, taking the request to bring a row into view (the screen's model takes it).
    Snapshot takeSnapshot();

    // Asks the screen to bring the row into view.
    void scrollTo(RowId row);

    // ---- Journal --------------------------------------------------------------------------------------
    // Receives each state of a row worth keeping: a row checked (a source done, a batch row closed), the
    // packets or remainder cell of the current row set (a packet discharged, a remainder stored), and
    // every later change of a row once journalled, or its removal. Called after the lock is released, on
    // the thread that made the change; each entry carries a sequence number that grows under the lock,
    // so the latest state wins whatever order two threads' entries reach the disk in.
    using JournalSink = std::function<void(const journal::Entry&)>;
    void setJournal(JournalSink sink);
    // The count the rows belong to; every clear() starts a new one.
    quint64 countId() const;

signals:
    void changed();

private:
    struct Row {
        RowId id = kNoRow;
        ResultRow data;
    };
    Row* rowLocked(RowId id);
    const Row* rowLocked(RowId id) const;
    RowId findLocked(int number) const;
    void setCellLocked(Row* row, int index, const QString& text);
    Snapshot snapshotLocked() const;
    // The layout the current-row setters write by: remote batch, or the batch cells in every other mode.
    const rowlayout::Columns& setterColumns() const;
    // The journal entry for the row's new state: always when force, otherwise when the row is checked or
    // was journalled before. Gives the row its sequence number.
    std::optional<journal::Entry> noteLocked(Row* row, bool force, bool removed = false);
    void emitJournal(const std::optional<journal::Entry>& e);
    static quint64 newCountId();

    CountState& m_cs;
    mutable QMutex m_mutex;
    std::vector<Row> m_rows;
    RowId m_nextId = 1;
    RowId m_current = kNoRow;
    RowId m_entry = kNoRow;
    RowId m_scrollTo = kNoRow;
    JournalSink m_journal;
    quint64 m_countId = newCountId();
    quint64 m_seq = 0;
};
