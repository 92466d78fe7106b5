/*
 * Builds and searches the batch plan over the count session's rows and keeps the plan counters in
 * CountState in step. arrange appends the rows a packet-code set-up asks for and records their
 * numbers in planRowNumbers. sourceRows narrows that array to a scanned source's uncounted rows,
 * and findPacket searches it for the scanned packet code. Rows are found again by number through
 * makeCurrent, so sourceRows (with codes) and findPacket move the session's current row as they
 * look.
 */
#include "core/CountPlan.h"

#include "core/CountMode.h"
#include "core/CountSession.h"
#include "core/CountState.h"
#include "core/CountingRules.h"
#include "store/RowLayout.h"
#include "store/SettingsStore.h"

#include <algorithm>

namespace countplan {

namespace rows = rowlayout;

std::optional<QString> tooLarge(int rows) {
    if (rows <= CountState::kMaxPlanRows)
        return std::nullopt;
    return QString("A plan holds at most %1 rows; %2 were asked for !").arg(CountState::kMaxPlanRows).arg(rows);
}

int arrangedRows(const SettingsStore& cp, CountMode mode) {
    // Example: multiple batches with iBacNo 0 or 1 give 1 and with iBacNo 4 give 4; every other
    // mode gives 1 whatever the settings say.
    return mode == CountMode::MultipleBatch ? std::max(cp.iBacNo, 1) : 1;
}

void arrange(CountSession& session, CountState& cs, SettingsStore& cp, int batches) {
    const rows::Columns& c = rows::batch();
    const QString packets = QString::number(cp.iPacNo);
    const QString seeds = QString::number(cp.iNoPac);

    cp.PacketID = "";
    cp.PacketNo = packets;
    cp.NoperPacket = seeds;
    cp.Location = "";
    cp.Remark = "";
    cp.Substitute = "";
    cp.Inventory = "";
    if (const CountSession::RowId entry = session.entryRow(); entry != CountSession::kNoRow) {
        session.setCells(entry, c.packetId, {"", packets, seeds, "", "", "", ""});
        session.setColour(entry, colours::blueViolet());
    }

    // The entry row counts as number rowCount + 1 and the further rows follow it: with rowCount 4
    // and 3 batches, rows 6 and 7 are appended, planRowNumbers becomes 5, 6, 7 and rowCount ends
    // at 7.
    const int total = cs.rowCount;
    for (int k = 1; k < batches; ++k) {
        const int r = total + 1 + k;
        const CountSession::RowId row = session.addRow(r, {cp.SourceID, "", packets, seeds, "", "", "", ""});
        session.setColour(row, colours::blueViolet());
        cs.planRowNumbers[size_t(k)] = r;
    }
    cs.iBatchNo = batches;
    cs.subBatchNo = batches;
    cs.rowCount += batches;
    cs.planRowNumbers[0] = cs.rowCount - batches + 1;
}

int sourceRows(CountSession& session, CountState& cs, const SettingsStore& cp, const QString& sourceId) {
    const rows::Columns& c = rows::batch();
    cs.iCurrentNo = 0;
    // The clamp keeps k below kMaxPlanRows, the bound tooLarge holds plans to. The last plan is
    // the rows numbered rowCount - batchNo + 1 up to rowCount.
    const int batchNo = std::clamp(cs.iBatchNo.load(), 0, CountState::kMaxPlanRows);
    const int total = cs.rowCount;
    int found = 0;
    // Without codes no cell is compared and the current row does not move: with rowCount 7 and
    // iBatchNo 3 the plan is rows 5, 6, 7.
    if (cp.idMode == IdMode::NoCodes && cs.fCountMode != CountMode::PreparedFile) {
        for (int k = 0; k < batchNo; ++k)
            cs.planRowNumbers[size_t(k)] = total - batchNo + k + 1;
        return batchNo;
    }
    for (int k = 0; k < batchNo; ++k) {
        const int r = total - batchNo + k + 1;
        // The current row ends on the last row examined.
        session.makeCurrent(r);
        const CountSession::RowId row = session.currentRow();
        if (row != CountSession::kNoRow && session.cell(row, c.sourceId) == sourceId && !session.isChecked(row)) {
            // Matches are packed at the front of planRowNumbers in row order; slots past the
            // returned count keep whatever they held before.
            cs.planRowNumbers[size_t(found++)] = r;
            session.setColour(row, colours::blueViolet());
            session.scrollTo(row);
        }
    }
    return found;
}

PacketRow findPacket(CountSession& session, const CountState& cs, SettingsStore& cp, int iNo) {
    const rows::Columns& c = rows::batch();
    // At least the first slot is always tried, so iNo 0 behaves as 1.
    const int last = std::clamp(iNo, 1, CountState::kMaxPlanRows);
    for (int k = 0; k < last; ++k) {
        if (!session.makeCurrent(cs.planRowNumbers[size_t(k)]))
            continue;
        const CountSession::RowId row = session.currentRow();
        if (session.isChecked(row))
            continue;
        if (session.cell(row, c.packetId) != cp.PacketID || session.cell(row, c.sourceId) != cp.PacketSID)
            continue;
        const QString packetsText = session.cell(row, c.packetNo);
        const QString seedsText = session.cell(row, c.noPerPacket);
        const auto packets = countrules::wholeNumber(packetsText);
        const auto seeds = countrules::wholeNumber(seedsText);
        // The first matching row decides: a bad cell stops the search with found false and the
        // message, leaving that row current and the store's iPacNo and iNoPac unchanged.
        if (!packets || !seeds)
            return {false, QString("Row %1: packets \"%2\" and seeds \"%3\" must be whole numbers !")
                               .arg(session.cell(row, c.number), packetsText, seedsText)};
        cp.iPacNo = *packets;
        cp.iNoPac = *seeds;
        return {true, {}};
    }
    // No match gives found false with no error; the current row is left where the last makeCurrent
    // put it, which is none when that row number was missing.
    return {};
}

} // namespace countplan
