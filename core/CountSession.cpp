/*
 * Keeps the count's rows in a vector guarded by one mutex and tracks the current, entry and
 * scroll-request rows by id; ids are handed out from 1, so kNoRow (0) never names a row. Each
 * public method locks, works through the *Locked helpers, and unlocks before it emits changed() or
 * hands a journal entry to the sink. A change worth keeping gets its entry built by noteLocked
 * while locked and delivered by emitJournal afterwards. The count mode in CountState picks the
 * cell layouts, and switchTo and appendRow write plan values back into CountState.
 */
#include "core/CountSession.h"

#include "core/CountState.h"
#include "core/CountingRules.h"
#include "store/SettingsStore.h"

#include <QDateTime>

using countrules::wholeNumber;


CountSession::CountSession(CountState& state, QObject* parent) : QObject(parent), m_cs(state) {}

// Linear search by id; the caller must hold m_mutex. Returns null for an id that was removed or
// never handed out.
CountSession::Row* CountSession::rowLocked(RowId id) {
    if (id == kNoRow)
        return nullptr;
    for (Row& r : m_rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

const CountSession::Row* CountSession::rowLocked(RowId id) const {
    // The const overload reuses the mutable search, which changes nothing.
    return const_cast<CountSession*>(this)->rowLocked(id);
}

CountSession::RowId CountSession::findLocked(int number) const {
    // Matches cell 0 by exact text, so a row whose number is written as "07" is not found for 7;
    // with two rows of the same number the first in list order wins.
    const QString wanted = QString::number(number);
    for (const Row& r : m_rows)
        if (r.data.cell(0) == wanted)
            return r.id;
    return kNoRow;
}

// Pads with empty cells up to the index: with 3 cells and index 5, cells 3 and 4 become empty and
// cell 5 gets the text. A null row is ignored, which lets callers pass a missing current row
// straight through.
void CountSession::setCellLocked(Row* row, int index, const QString& text) {
    if (!row || index < 0)
        return;
    QStringList& cells = row->data.cells;
    while (cells.size() <= index)
        cells << QString();
    cells[index] = text;
}

const rowlayout::Columns& CountSession::setterColumns() const {
    // Chosen from the current mode on each call, so a mode change switches the columns the setters
    // write.
    return isRemoteBatch(m_cs.fCountMode) ? rowlayout::remoteBatch() : rowlayout::batch();
}

// ---- Rows ----------------------------------------------------------------------------------------------

CountSession::RowId CountSession::addRow(int number, const QStringList& cells) {
    RowId id;
    {
        QMutexLocker l(&m_mutex);
        Row r;
        // The id is taken under the lock so two threads adding at once never share one.
        r.id = id = m_nextId++;
        r.data.cells = QStringList{QString::number(number)} + cells;
        m_rows.push_back(r);
    }
    // Emitted after the lock is released: a directly connected slot that reads the session would
    // otherwise block on the non-recursive mutex.
    emit changed();
    return id;
}

CountSession::RowId CountSession::findRow(int number) const {
    QMutexLocker l(&m_mutex);
    return findLocked(number);
}

CountSession::RowId CountSession::rowAt(int index) const {
    QMutexLocker l(&m_mutex);
    // Index is the position in list order, not the row number in cell 0; out of range gives
    // kNoRow.
    if (index < 0 || index >= int(m_rows.size()))
        return kNoRow;
    return m_rows[size_t(index)].id;
}

int CountSession::rowCount() const {
    QMutexLocker l(&m_mutex);
    return int(m_rows.size());
}

void CountSession::removeRow(RowId row) {
    std::optional<journal::Entry> note;
    {
        QMutexLocker l(&m_mutex);
        const auto it = std::find_if(m_rows.begin(), m_rows.end(), [row](const Row& r) { return r.id == row; });
        if (it == m_rows.end())
            return;
        // Only a row that was journalled before gets a removal entry, and it is built before the
        // erase because it copies the row's cells.
        if (it->data.seq != 0)
            note = noteLocked(&*it, true, true);
        m_rows.erase(it);
        // Clearing these ids keeps the current, entry and scroll rows from naming a row that is
        // gone; an unknown id returns before any signal.
        if (m_current == row)
            m_current = kNoRow;
        if (m_entry == row)
            m_entry = kNoRow;
        if (m_scrollTo == row)
            m_scrollTo = kNoRow;
    }
    emitJournal(note);
    emit changed();
}

void CountSession::clear() {
    {
        QMutexLocker l(&m_mutex);
        m_rows.clear();
        m_current = m_entry = m_scrollTo = kNoRow;
        // A fresh count id makes later journal entries belong to a new count; the cleared rows get
        // no entries and m_seq keeps growing.
        m_countId = newCountId();
    }
    emit changed();
}

int CountSession::cellCount(RowId row) const {
    QMutexLocker l(&m_mutex);
    const Row* r = rowLocked(row);
    // 0 for a missing row, as for a row with no cells.
    return r ? int(r->data.cells.size()) : 0;
}

QString CountSession::cell(RowId row, int index) const {
    QMutexLocker l(&m_mutex);
    const Row* r = rowLocked(row);
    return r ? r->data.cell(index) : QString();
}

void CountSession::setCell(RowId row, int index, const QString& text) {
    setCells(row, index, {text});
}

void CountSession::setCells(RowId row, int first, const QStringList& texts) {
    std::optional<journal::Entry> note;
    {
        QMutexLocker l(&m_mutex);
        Row* r = rowLocked(row);
        // A negative first cell or a missing row changes nothing and emits nothing. Example: first
        // 2 with three texts writes cells 2, 3 and 4.
        if (!r || first < 0)
            return;
        for (int i = 0; i < texts.size(); ++i)
            setCellLocked(r, first + i, texts[i]);
        // Not forced: the change is journalled only if the row is checked or was journalled
        // before.
        note = noteLocked(r, false);
    }
    emitJournal(note);
    emit changed();
}

void CountSession::appendCell(RowId row, const QString& text) {
    std::optional<journal::Entry> note;
    {
        QMutexLocker l(&m_mutex);
        Row* r = rowLocked(row);
        if (!r)
            return;
        r->data.cells << text;
        note = noteLocked(r, false);
    }
    emitJournal(note);
    emit changed();
}

bool CountSession::isChecked(RowId row) const {
    QMutexLocker l(&m_mutex);
    const Row* r = rowLocked(row);
    // A missing row reads as unchecked.
    return r && r->data.checked;
}

void CountSession::setChecked(RowId row, bool checked) {
    std::optional<journal::Entry> note;
    {
        QMutexLocker l(&m_mutex);
        Row* r = rowLocked(row);
        if (!r)
            return;
        // Checking a row makes it journal-worthy from now on; unchecking a row that was never
        // journalled writes no entry.
        r->data.checked = checked;
        note = noteLocked(r, false);
    }
    emitJournal(note);
    emit changed();
}

QColor CountSession::colour(RowId row) const {
    QMutexLocker l(&m_mutex);
    const Row* r = rowLocked(row);
    return r ? r->data.colour : QColor();
}

void CountSession::setColour(RowId row, const QColor& colour) {
    {
        QMutexLocker l(&m_mutex);
        Row* r = rowLocked(row);
        if (!r)
            return;
        // Colour is not journalled, so only changed() follows.
        r->data.colour = colour;
    }
    emit changed();
}

int CountSession::number(RowId row) const {
    QMutexLocker l(&m_mutex);
    const Row* r = rowLocked(row);
    // toInt gives 0 for a cell 0 that is not a number, the same as for a missing row.
    return r ? r->data.cell(0).toInt() : 0;
}

// ---- Current and entry rows ------------------------------------------------------------------------------

CountSession::RowId CountSession::currentRow() const {
    QMutexLocker l(&m_mutex);
    return m_current;
}

void CountSession::setCurrentRow(RowId row) {
    QMutexLocker l(&m_mutex);
    // An id of a row that no longer exists leaves no current row rather than a stale id.
    m_current = rowLocked(row) ? row : kNoRow;
}

CountSession::RowId CountSession::entryRow() const {
    QMutexLocker l(&m_mutex);
    return m_entry;
}

void CountSession::setEntryRow(RowId row) {
    QMutexLocker l(&m_mutex);
    m_entry = rowLocked(row) ? row : kNoRow;
}

bool CountSession::hasCurrentRow() const {
    QMutexLocker l(&m_mutex);
    // True only while the current id still names a row.
    return rowLocked(m_current) != nullptr;
}

int CountSession::currentRowNumber() const {
    QMutexLocker l(&m_mutex);
    const Row* r = rowLocked(m_current);
    return r ? r->data.cell(0).toInt() : 0;
}

QString CountSession::currentCell(int index) const {
    return cell(currentRow(), index);
}

void CountSession::setCurrentCell(int index, const QString& text) {
    std::optional<journal::Entry> note;
    {
        QMutexLocker l(&m_mutex);
        Row* r = rowLocked(m_current);
        // Without a current row no cell changes and no entry is made, yet changed() is still
        // emitted.
        setCellLocked(r, index, text);
        if (r)
            note = noteLocked(r, false);
    }
    emitJournal(note);
    emit changed();
}

QString CountSession::entryCell(int index) const {
    QMutexLocker l(&m_mutex);
    const Row* r = rowLocked(m_entry);
    return r ? r->data.cell(index) : QString();
}

bool CountSession::makeCurrent(int number) {
    QMutexLocker l(&m_mutex);
    // A miss clears the current row instead of keeping the previous one.
    m_current = findLocked(number);
    return m_current != kNoRow;
}

// Example: row 5 with packets "10" and seeds "abc" becomes current and is reported found but not
// loaded; that early return skips the scroll request and changed(). In remote totalize the row is
// found, not loaded, and still scrolled to.
CountSession::RowPlan CountSession::switchTo(int number) {
    RowPlan plan;
    {
        QMutexLocker l(&m_mutex);
        m_current = findLocked(number);
        const Row* r = rowLocked(m_current);
        if (!r)
            return plan;
        plan.found = true;
        plan.number = r->data.cell(0);
        // A remote totalize row has no plan to load.
        if (m_cs.fCountMode != CountMode::RemoteTotalize) {
            const rowlayout::Columns& c = setterColumns();
            plan.packets = r->data.cell(c.packetNo);
            plan.seeds = r->data.cell(c.noPerPacket);
            const auto p = wholeNumber(plan.packets);
            const auto n = wholeNumber(plan.seeds);
            if (!p || !n)
                return plan;
            // Both counters are written only after both cells parse, so a bad cell never leaves
            // one of them updated.
            m_cs.rowPackets = *p;
            m_cs.seedsPerPacket = *n;
            plan.loaded = true;
        }
        m_scrollTo = m_current;
    }
    emit changed();
    return plan;
}

// ---- Cells of the current row ------------------------------------------------------------------------------

void CountSession::setRemainder(const QString& text) {
    std::optional<journal::Entry> note;
    {
        QMutexLocker l(&m_mutex);
        Row* r = rowLocked(m_current);
        if (!r)
            return;
        // The layout is picked by oldfCountMode, the mode in force before the dump that measured
        // the remainder, not by the dump mode itself.
        const CountMode before = m_cs.oldfCountMode;
        if (before == CountMode::RemoteTotalize)
            setCellLocked(r, rowlayout::remoteTotalize().count, text);
        else if (isRemoteBatch(before))
            setCellLocked(r, rowlayout::remoteBatch().remainder, text);
        else if (before == CountMode::Totalize)
            r->data.cells << text; // a totalize row keeps it as a further cell
        else
            setCellLocked(r, rowlayout::batch().remainder, text);
        // Forced: a stored remainder is always journalled, even on an unchecked row never
        // journalled before.
        note = noteLocked(r, true);
    }
    emitJournal(note);
    emit changed();
}

void CountSession::setPacketNoCell(const QString& text) {
    std::optional<journal::Entry> note;
    {
        QMutexLocker l(&m_mutex);
        Row* r = rowLocked(m_current);
        // Forced as well, so a discharged packet's count is always journalled.
        setCellLocked(r, setterColumns().packetNo, text);
        if (r)
            note = noteLocked(r, true);
    }
    emitJournal(note);
    emit changed();
}

void CountSession::setRemark(const QString& text) {
    std::optional<journal::Entry> note;
    {
        QMutexLocker l(&m_mutex);
        Row* r = rowLocked(m_current);
        setCellLocked(r, setterColumns().remarks, text);
        if (r)
            note = noteLocked(r, false);
    }
    emitJournal(note);
    emit changed();
}

void CountSession::setPacketID(const QString& text) {
    // Cell 2 in every layout the engine counts by (the packets cell of a remote batch row).
    setCurrentCell(rowlayout::batch().packetId, text);
}

// Like setChecked on the current row; without one nothing is journalled but changed() is still
// emitted.
void CountSession::setRowChecked(bool checked) {
    std::optional<journal::Entry> note;
    {
        QMutexLocker l(&m_mutex);
        if (Row* r = rowLocked(m_current)) {
            r->data.checked = checked;
            note = noteLocked(r, false);
        }
    }
    emitJournal(note);
    emit changed();
}

void CountSession::setRowColour(const QColor& colour) {
    {
        QMutexLocker l(&m_mutex);
        if (Row* r = rowLocked(m_current))
            r->data.colour = colour;
    }
    // Emitted even when there is no current row.
    emit changed();
}

QString CountSession::appendRow(const QString& text, const QString& packetNo, const QString& noperPacket) {
    QString source;
    {
        QMutexLocker l(&m_mutex);
        // The number is rowCount + 1 but rowCount itself is left to the caller. Example: rowCount
        // 11 gives row 12 with source "B012".
        const int number = m_cs.rowCount + 1;
        source = "B0" + QString::number(number);
        const rowlayout::Columns& c = rowlayout::batch();
        Row r;
        r.id = m_nextId++;
        // Both branches give the row nine cells (number, source and seven more), the kColumns
        // width.
        r.data.cells = QStringList{QString::number(number), source};
        if (text == "0") {
            const Row* cur = rowLocked(m_current);
            r.data.cells << (cur ? cur->data.cell(c.packetId) : QString()) << packetNo << noperPacket << ""
                         << ""
                         << ""
                         << "";
        } else {
            r.data.cells << ""
                         << ""
                         << ""
                         << ""
                         << ""
                         << ""
                         << "";
        }
        r.data.colour = colours::red();
        m_rows.push_back(r);
        m_current = r.id;
        // Marks the new row's mode as the one now in force, which setRemainder later writes by.
        // The new row is not journalled here.
        m_cs.oldfCountMode = m_cs.fCountMode.load();
    }
    emit changed();
    return source;
}

// ---- Copies ----------------------------------------------------------------------------------------------

ResultRows CountSession::rows() const {
    return snapshot().rows;
}

CountSession::Snapshot CountSession::snapshot() const {
    QMutexLocker l(&m_mutex);
    return snapshotLocked();
}

CountSession::Snapshot CountSession::takeSnapshot() {
    QMutexLocker l(&m_mutex);
    Snapshot s = snapshotLocked();
    // The request is consumed so each scrollTo brings the row into view once, for the first taker.
    s.scrollTo = std::exchange(m_scrollTo, kNoRow);
    return s;
}

CountSession::Snapshot CountSession::snapshotLocked() const {
    Snapshot s;
    s.ids.reserve(m_rows.size());
    s.rows.reserve(qsizetype(m_rows.size()));
    for (const Row& r : m_rows) {
        s.ids.push_back(r.id);
        ResultRow copy = r.data;
        // Short rows are padded to kColumns for readers; longer rows, such as totalize rows with
        // extra remainder cells, keep every cell.
        while (copy.cells.size() < kColumns)
            copy.cells << QString();
        s.rows.push_back(copy);
    }
    return s;
}

void CountSession::scrollTo(RowId row) {
    {
        QMutexLocker l(&m_mutex);
        // An unknown row is ignored without a signal.
        if (!rowLocked(row))
            return;
        m_scrollTo = row;
    }
    emit changed();
}

// ---- Journal ---------------------------------------------------------------------------------------------

void CountSession::setJournal(JournalSink sink) {
    QMutexLocker l(&m_mutex);
    // Replacing the sink does not affect a call already running: emitJournal invokes its own copy.
    m_journal = std::move(sink);
}

quint64 CountSession::countId() const {
    QMutexLocker l(&m_mutex);
    return m_countId;
}

quint64 CountSession::newCountId() {
    // Unique across runs of the station, so the rows of an earlier run left in the journal never meet
    // the rows of this one.
    static std::atomic<quint64> counter{0};
    // Example: the fourth id made within one millisecond T is T * 1000 + 3; the counter repeats
    // every 1000 ids.
    return quint64(QDateTime::currentMSecsSinceEpoch()) * 1000 + counter.fetch_add(1) % 1000;
}

std::optional<journal::Entry> CountSession::noteLocked(Row* row, bool force, bool removed) {
    // Without a sink the row is not stamped either, so rows changed before setJournal stay
    // unjournalled until checked or forced.
    if (!m_journal || !row || (!force && !row->data.checked && row->data.seq == 0))
        return std::nullopt;
    row->data.countId = m_countId;
    // Stamping seq on the row itself is what makes every later change of this row pass the seq !=
    // 0 test above.
    row->data.seq = ++m_seq;
    journal::Entry e;
    e.seq = row->data.seq;
    e.countId = m_countId;
    e.time = QDateTime::currentDateTime();
    // During a dump the rows keep the layout of the mode the dump returns to.
    const CountMode mode = m_cs.fCountMode == CountMode::Dumping ? m_cs.oldfCountMode.load() : m_cs.fCountMode.load();
    e.mode = toChar(mode);
    e.operatorName = SettingsStore::Operator_Name.get();
    e.removed = removed;
    // The copy is taken after stamping, so the entry's row carries the same countId and seq as the
    // entry.
    e.row = row->data;
    return e;
}

void CountSession::emitJournal(const std::optional<journal::Entry>& e) {
    if (!e)
        return;
    JournalSink sink;
    {
        QMutexLocker l(&m_mutex);
        // The sink is copied under the lock and called outside it, so a sink that reads the
        // session does not block on the mutex.
        sink = m_journal;
    }
    if (sink)
        sink(*e);
}
