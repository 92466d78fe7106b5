/*
 * Builds and walks the rows of a count by combining the session, which holds the cells, with the
 * counters in CountState and the fields of SettingsStore. Local modes append through the session.
 * Remote modes build their rows from the plan stored by setRemotePlan. Selecting or starting a row
 * goes through loadRow, which switches the session and then applies the plan on the interface
 * thread; startRow also arms the counter card. Plan size checks and lookups are left to countplan,
 * and refusals are shown as the layout's message.
 */
#include "app/PlanRows.h"

#include "app/ResultList.h"
#include "app/StationParts.h"
#include "core/CountMode.h"
#include "core/CountPlan.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "core/ViewUpdate.h"
#include "devices/CounterCard.h"
#include "platform/UiCall.h"
#include "store/RowLayout.h"
#include "store/SettingsStore.h"

#include <QDateTime>

PlanRows::PlanRows(CountState& state, CountSession& session, SettingsStore& settings, CounterCard& card,
                   CountingEngine& engine, ScreenLayout& layout, ViewUpdate& view)
    : m_cs(state), m_session(session), m_cp(settings), m_card(card), m_engine(engine), m_layout(layout),
      m_view(view) {}

// ---- Rows ---------------------------------------------------------------------------------------------

CountSession::RowId PlanRows::addEntryRow(const QStringList& cells) {
    // The row takes the number rowCount + 1, but rowCount itself is not raised here.
    const CountSession::RowId row = m_session.addRow(m_cs.rowCount + 1, cells);
    m_session.setEntryRow(row);
    m_session.scrollTo(row);
    return row;
}

void PlanRows::finishTotalizeRow(const QString& counted) {
    const CountSession::RowId entry = m_session.entryRow();
    m_session.setCell(entry, rowlayout::totalize().count, counted);
    m_session.setColour(entry, ResultList::green());
    m_session.setChecked(entry, true);
    // The counted value is stored as the remainder, under the source id read back from the entry
    // row's source cell.
    storeRowRemainder(m_session.cell(entry, rowlayout::totalize().sourceId), counted);
}

void PlanRows::storeRowRemainder(const QString& sourceId, const QString& remainder) {
    m_cp.Inventory = remainder;
    m_cp.storeRemainder(sourceId, QDateTime::currentDateTime());
}

void PlanRows::setRemotePlan(const QString& speed, const std::vector<RemoteBatch>& batches) {
    // Written on the interface thread, which is where addRemoteRows reads these fields.
    ui::invoke([&] {
        m_remoteSpeed = speed;
        m_remoteBatches = batches;
    });
}

void PlanRows::appendRow(const QString& text) {
    const CountMode mode = m_cs.fCountMode;
    // Remote modes ignore text and add the remote plan's rows; oldfCountMode records the mode
    // those rows were built for.
    if (mode == CountMode::RemoteTotalize || isRemoteBatch(mode)) {
        ui::invoke([&] {
            addRemoteRows();
            m_cs.oldfCountMode = m_cs.fCountMode.load();
        });
        return;
    }
    QString packetNo;
    QString noperPacket;
    // The packet fields are read on the interface thread, the session append runs on the calling
    // thread, and the returned source id is written back through a second invoke.
    ui::invoke([&] {
        packetNo = m_cp.PacketNo;
        noperPacket = m_cp.NoperPacket;
    });
    const QString source = m_session.appendRow(text, packetNo, noperPacket);
    ui::invoke([&] { m_cp.SourceID = source; });
}

void PlanRows::addRemoteRows() {
    const CountMode mode = m_cs.fCountMode;
    if (mode == CountMode::RemoteTotalize) {
        // Pre-increment: the new row takes the next number, and rowCount counts it.
        const int number = ++m_cs.rowCount;
        m_cs.iCurrentNo = 1;
        m_cs.sourceId.set("T001");
        // The totalize row stays red until counted. It becomes current without loading a plan or
        // arming the card.
        const CountSession::RowId row = m_session.addRow(number, {"T001", m_cp.Cropname, "", "Totalize"});
        if (!m_remoteSpeed.isEmpty())
            m_cp.setfeedSpeed_h(m_remoteSpeed);
        m_session.setColour(row, ResultList::red());
        m_session.setCurrentRow(row);
        m_session.scrollTo(row);
        return;
    }
    // Batch modes need at least one received batch. With none, no row is added and no counter
    // changes.
    if (m_remoteBatches.empty()) {
        m_layout.showMessage({"No batch was received from the host !"});
        return;
    }
    if (mode == CountMode::RemoteSingleBatch) {
        const int number = ++m_cs.rowCount;
        m_cs.iCurrentNo = 1;
        const RemoteBatch& b = m_remoteBatches.front();
        const CountSession::RowId row =
            m_session.addRow(number, {"B00" + QString::number(number), b.packets, b.seeds, "", ""});
        m_cs.iBatchNo = m_cp.iBacNo;
        m_session.setColour(row, ResultList::red());
        startRow(number);
    } else {
        const int batches = int(m_remoteBatches.size());
        // The whole plan is checked before any row is added, so a refused plan adds none.
        if (!planFits(batches))
            return;
        for (int k = 0; k < batches; ++k) {
            const int number = ++m_cs.rowCount;
            const RemoteBatch& b = m_remoteBatches[size_t(k)];
            m_session.addRow(number, {"B0" + QString::number(number), b.packets, b.seeds, "", ""});
            // Plan slot k holds the row number. For example, rowCount 4 and 3 batches put rows 5,
            // 6 and 7 in slots 0 to 2.
            m_cs.planRowNumbers[size_t(k)] = number;
        }
        m_cp.PacketNo = m_remoteBatches.front().packets;
        m_cp.NoperPacket = m_remoteBatches.front().seeds;
        m_cs.iBatchNo = m_cp.iBacNo;
        // When iBacNo equals the number of batches, this is the plan's first row: rowCount 7 and
        // iBatchNo 3 give row 5.
        startRow(m_cs.rowCount - m_cs.iBatchNo + 1);
        m_session.setRowColour(ResultList::red());
    }
    // Both batch modes restart the display at packet 1, batch 1 and count 0.
    m_view.setPacketNo("1");
    m_view.setBatchNo("1");
    m_view.setCounter("0");
}

// ---- The current row ------------------------------------------------------------------------------------

void PlanRows::selectRow(int rowNumber) {
    int seeds = 0;
    // report is false, so an uncountable row gives no message here.
    loadRow(rowNumber, &seeds, false);
}

void PlanRows::startRow(int rowNumber) {
    int seeds = 0;
    // Behind a shut valve the card would close and restart its count at the target before the sample
    // waiting in the chamber is out; the engine arms it when it re-opens the valve.
    if (loadRow(rowNumber, &seeds) && m_card.ValveState() != CounterCard::ValveClosed)
        m_card.CloseValveAtCountAndZeroCounter(seeds); // result not used
}

bool PlanRows::loadRow(int rowNumber, int* seedsOut, bool report) {
    // One step in the session: a scan handled meanwhile sees the row before or after the switch.
    const CountSession::RowPlan plan = m_session.switchTo(rowNumber);
    *seedsOut = 0;
    // seedsOut is zeroed first, so every early return reports 0 seeds. arm turns true only once
    // the plan is applied.
    bool arm = false;
    ui::invoke([&] {
        if (!plan.found) {
            m_layout.showMessage({" Item does not Find!"});
            return;
        }
        // A remote totalize row carries no packet plan, so it becomes current but nothing is
        // armed.
        if (m_cs.fCountMode == CountMode::RemoteTotalize)
            return;
        if (!plan.loaded) {
            if (report)
                m_layout.showMessage({QString("Row %1: packets \"%2\" and seeds \"%3\" must be whole numbers !")
                                          .arg(plan.number, plan.packets, plan.seeds)});
            return;
        }
        m_cp.NoperPacket = plan.seeds;
        // seedsPerPacket is read only after NoperPacket is set and adjustSpeed has run.
        m_engine.adjustSpeed();
        *seedsOut = m_cs.seedsPerPacket;
        arm = true;
    });
    return arm;
}

// ---- Plan (core/CountPlan.h) -------------------------------------------------------------------------------

bool PlanRows::planFits(int rows) {
    const std::optional<QString> refused = countplan::tooLarge(rows);
    if (refused)
        m_layout.showMessage({*refused});
    return !refused;
}

int PlanRows::sourceRows(const QString& sourceId) {
    return countplan::sourceRows(m_session, m_cs, m_cp, sourceId);
}

bool PlanRows::arrangePlan(CountMode mode) {
    const int rows = countplan::arrangedRows(m_cp, mode);
    if (!planFits(rows))
        return false;
    // rows is computed once and used both for the size check and for building, so what was
    // accepted is what gets built.
    countplan::arrange(m_session, m_cs, m_cp, rows);
    return true;
}

bool PlanRows::findPacketRow(int packetNumber) {
    const countplan::PacketRow row = countplan::findPacket(m_session, m_cs, m_cp, packetNumber);
    // Any error text is shown whether or not a row was found; the result rests on found alone.
    if (!row.error.isEmpty())
        m_layout.showMessage({row.error});
    return row.found;
}
