// The counting screen and its result list: composition per count mode, rows and their cells, the
// current and entry rows, and the plan array planRowNumbers. Rows are found by their number in cell 0.
#include "app/StationWindow.h"

#include "core/CountPlan.h"
#include "core/CountingEngine.h"
#include "core/CountingRules.h"
#include "devices/CounterCard.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace {

namespace rows = rowlayout;

using countrules::wholeNumber;

} // namespace

// ---- Counting screen --------------------------------------------------------------------------------

void StationWindow::listControl() {
    // Lays out the counting screen step for step as layOutCountingScreen does; a change to one
    // needs the same change to the other to keep the two alike.
    const CountMode mode = m_cs.fCountMode;
    const bool noCodes = m_cpData->idMode == IdMode::NoCodes;
    for (QWidget* w : {static_cast<QWidget*>(tbFeedSpeed), static_cast<QWidget*>(lblSpeed),
                       static_cast<QWidget*>(lblSpeedRange), static_cast<QWidget*>(lblCountNo),
                       static_cast<QWidget*>(m_list->widget()), static_cast<QWidget*>(lblCountMode),
                       static_cast<QWidget*>(lblSampleState)})
        putOnScreen(w, true);
    btDone->setEnabled(false);

    auto place = [this](std::initializer_list<QWidget*> controls) {
        for (QWidget* w : controls)
            putOnScreen(w, true);
    };
    if (mode == CountMode::Totalize) {
        place({btMore, lblCount, btDone, btDump, btStart, btDecrease, btIncrease});
        if (noCodes) {
            showControl(btGoNext, false);
            place({btGoNext});
        }
        place({lblBarcodeTotal});
        m_list->setColumns(rows::totalize().titles);
    } else if (isLocalBatch(mode)) {
        m_list->setColumns(rows::batch().titles);
        place({btMore, lblCount, btDone, btDump, lblBatch, lblPacket, lblBatchNo, lblPacketNo});
        if (noCodes) {
            place({btNext});
        } else {
            tbIDinput->clear();
            place({lblID, tbIDinput, btNext});
        }
    } else if (mode == CountMode::RemoteTotalize) {
        showControl(btExit, false);
        place({btExit});
        m_list->setColumns(rows::remoteTotalize().titles);
        tbFeedSpeed->setEnabled(false);
    } else if (isRemoteBatch(mode)) {
        showControl(btExit, false);
        place({btExit});
        m_list->setColumns(rows::remoteBatch().titles);
        place({lblBatch, lblPacket, lblBatchNo, lblPacketNo});
        tbFeedSpeed->setEnabled(false);
    }
}

// Takes down the same controls as clearCountingScreen, columns first.
void StationWindow::listControlRemove() {
    m_list->setColumns({});
    // Everything the counting screen may hold goes, whatever the mode now is (a dump, for one, has
    // replaced the mode that built the screen). The count-mode label belongs to the start screen.
    for (QWidget* w : {static_cast<QWidget*>(btMore),          static_cast<QWidget*>(lblCount),
                       static_cast<QWidget*>(lblCountNo),      static_cast<QWidget*>(btDone),
                       static_cast<QWidget*>(btDump),          static_cast<QWidget*>(m_list->widget()),
                       static_cast<QWidget*>(lblSpeedRange),   static_cast<QWidget*>(lblSampleState),
                       static_cast<QWidget*>(lblSpeed),        static_cast<QWidget*>(tbFeedSpeed),
                       static_cast<QWidget*>(btStart),         static_cast<QWidget*>(btGoNext),
                       static_cast<QWidget*>(btDecrease),      static_cast<QWidget*>(btIncrease),
                       static_cast<QWidget*>(lblID),           static_cast<QWidget*>(tbIDinput),
                       static_cast<QWidget*>(lblBarcodeTotal), static_cast<QWidget*>(lblBatch),
                       static_cast<QWidget*>(lblPacket),       static_cast<QWidget*>(lblBatchNo),
                       static_cast<QWidget*>(lblPacketNo),     static_cast<QWidget*>(btNext),
                       static_cast<QWidget*>(btExit)})
        putOnScreen(w, false);
}

// ---- Rows ---------------------------------------------------------------------------------------------

int StationWindow::currentRowNumber() const {
    return m_session->currentRowNumber();
}

void StationWindow::deleteListitem() {
    m_session->clear();
}

ResultRows StationWindow::resultRows() {
    return m_session->rows();
}

bool StationWindow::planFits(int rows) {
    // countplan::tooLarge gives a refusal text when rows is more than the plan can hold; the text
    // is shown, false is returned and nothing else changes.
    const std::optional<QString> refused = countplan::tooLarge(rows);
    if (refused)
        showMessage({*refused});
    return !refused;
}

void StationWindow::setRemotePlan(const QString& speed, const std::vector<RemoteBatch>& batches) {
    // The plan is stored on the UI thread; the reference captures, like appendRow's reads after
    // its calls, rely on ui::invoke having run the lambda when it returns.
    ui::invoke([&] {
        m_remoteSpeed = speed;
        m_remoteBatches = batches;
    });
}

void StationWindow::appendRow(const QString& text) {
    const CountMode mode = m_cs.fCountMode;
    // Remote modes build their rows from the host's plan stored by setRemotePlan, so text is not
    // used for them; oldfCountMode then records the mode the rows were built for.
    if (mode == CountMode::RemoteTotalize || isRemoteBatch(mode)) {
        ui::invoke([&] {
            addRemoteRows(text);
            m_cs.oldfCountMode = m_cs.fCountMode.load();
        });
        return;
    }
    QString packetNo;
    QString noperPacket;
    // The settings are read and written on the UI thread, while the session's append runs on the
    // calling thread between the two calls.
    ui::invoke([&] {
        packetNo = m_cpData->PacketNo;
        noperPacket = m_cpData->NoperPacket;
    });
    const QString source = m_session->appendRow(text, packetNo, noperPacket);
    ui::invoke([&] { m_cpData->SourceID = source; });
}

void StationWindow::addRemoteRows(const QString&) {
    const CountMode mode = m_cs.fCountMode;
    CountSession& session = *m_session;
    if (mode == CountMode::RemoteTotalize) {
        // Row numbers continue from rowCount, so rows already in the list keep theirs; the single
        // totalize row is always source T001 and is made current and scrolled to without arming
        // the card.
        const int number = ++m_cs.rowCount;
        m_cs.iCurrentNo = 1;
        m_cs.sourceId.set("T001");
        const CountSession::RowId row = session.addRow(number, {"T001", m_cpData->Cropname, "", "Totalize"});
        // An empty host speed leaves the station's feed speed as it was.
        if (!m_remoteSpeed.isEmpty())
            m_cpData->setfeedSpeed_h(m_remoteSpeed);
        session.setColour(row, ResultList::red());
        session.setCurrentRow(row);
        session.scrollTo(row);
        return;
    }
    // Both batch modes need at least one batch; with none the message shows and the labels below
    // keep their values.
    if (m_remoteBatches.empty()) {
        showMessage({"No batch was received from the host !"});
        return;
    }
    if (mode == CountMode::RemoteSingleBatch) {
        const int number = ++m_cs.rowCount;
        m_cs.iCurrentNo = 1;
        const RemoteBatch& b = m_remoteBatches.front();
        // Single batch uses only the first batch; the id is "B00" plus the row number, so row 3
        // gives B003 and row 12 gives B0012. startRow then loads the row and arms the card for it.
        const CountSession::RowId row =
            session.addRow(number, {"B00" + QString::number(number), b.packets, b.seeds, "", ""});
        m_cs.iBatchNo = m_cpData->iBacNo;
        session.setColour(row, ResultList::red());
        startRow(number);
    } else {
        const int batches = int(m_remoteBatches.size());
        // A plan too large for planRowNumbers adds no rows and returns before the labels are
        // reset.
        if (!planFits(batches))
            return;
        for (int k = 0; k < batches; ++k) {
            const int number = ++m_cs.rowCount;
            const RemoteBatch& b = m_remoteBatches[size_t(k)];
            // Ids here are "B0" plus the row number (row 12 gives B012); planRowNumbers[k] keeps
            // the k-th batch's row number for the plan.
            session.addRow(number, {"B0" + QString::number(number), b.packets, b.seeds, "", ""});
            m_cs.planRowNumbers[size_t(k)] = number;
        }
        // The settings take the first batch's packets and seeds.
        m_cpData->PacketNo = m_remoteBatches.front().packets;
        m_cpData->NoperPacket = m_remoteBatches.front().seeds;
        m_cs.iBatchNo = m_cpData->iBacNo;
        // The row started is rowCount - iBatchNo + 1: with rowCount 5 and iBatchNo 3 that is row
        // 3. The current row is then coloured red.
        startRow(m_cs.rowCount - m_cs.iBatchNo + 1);
        session.setRowColour(ResultList::red());
    }
    // Both batch paths end here, showing packet 1, batch 1 and a counter of 0.
    setPacketNo("1");
    setBatchNo("1");
    setCounter("0");
}

// ---- Current row ----------------------------------------------------------------------------------------

void StationWindow::getNextItem(int rowNumber) {
    // seeds is filled but not used: moving on here never arms the card, and report false keeps a
    // bad row silent at this level.
    int seeds = 0;
    // The engine tells the operator about a row it cannot count.
    loadRow(rowNumber, &seeds, false);
}

void StationWindow::startRow(int rowNumber) {
    int seeds = 0;
    // Behind a shut valve the card would close and restart its count at the target before the sample
    // waiting in the chamber is out; the engine arms it when it re-opens the valve.
    if (loadRow(rowNumber, &seeds) && m_card->ValveState() != CounterCard::ValveClosed)
        m_card->CloseValveAtCountAndZeroCounter(seeds); // result not used
}

bool StationWindow::loadRow(int rowNumber, int* seedsOut, bool report) {
    // One step in the session: a scan handled meanwhile sees the row before or after the switch.
    const CountSession::RowPlan plan = m_session->switchTo(rowNumber);
    *seedsOut = 0;
    // arm is set only inside the UI call, when the row was found, loaded and the mode is not
    // remote totalize; seedsOut stays 0 otherwise.
    bool arm = false;
    ui::invoke([&] {
        if (!plan.found) {
            showMessage({" Item does not Find!"});
            return;
        }
        // In remote totalize a found row is only switched to; nothing is loaded or reported.
        if (m_cs.fCountMode == CountMode::RemoteTotalize)
            return;
        if (!plan.loaded) {
            if (report)
                showMessage({QString("Row %1: packets \"%2\" and seeds \"%3\" must be whole numbers !")
                                 .arg(plan.number, plan.packets, plan.seeds)});
            return;
        }
        // Only a loaded row changes NoperPacket and the engine's speed; seedsOut then takes
        // m_cs.seedsPerPacket as it stands after adjustSpeed.
        m_cpData->NoperPacket = plan.seeds;
        m_engine->adjustSpeed();
        *seedsOut = m_cs.seedsPerPacket;
        arm = true;
    });
    return arm;
}

// Both only make the row current in the session: no settings change and the card is not armed,
// unlike startRow.
void StationWindow::getPreviousItem(int rowNumber) {
    m_session->makeCurrent(rowNumber);
}

void StationWindow::getcurrentItem(int rowNumber) {
    m_session->makeCurrent(rowNumber);
}

// ---- Plan (core/CountPlan.h) -----------------------------------------------------------------------------

int StationWindow::getsubBatchNo(const QString& str) {
    return countplan::sourceRows(*m_session, m_cs, *m_cpData, str);
}

bool StationWindow::preArrangeID(CountMode mode) {
    // The row count is worked out and checked first, so a refused plan leaves the session and
    // state as they were.
    const int rows = countplan::arrangedRows(*m_cpData, mode);
    if (!planFits(rows))
        return false;
    countplan::arrange(*m_session, m_cs, *m_cpData, rows);
    return true;
}

int StationWindow::FindpID(int iNo) {
    // Any error text is shown whether or not the packet was found; the result is 1 when found,
    // else 0.
    const countplan::PacketRow row = countplan::findPacket(*m_session, m_cs, *m_cpData, iNo);
    if (!row.error.isEmpty())
        showMessage({row.error});
    return row.found ? 1 : 0;
}

// ---- Cells of the current row ---------------------------------------------------------------------------

void StationWindow::setRemainder(const QString& text) {
    // These cell setters write to the session's current row, which is whatever the last switch or
    // makeCurrent left it.
    m_session->setRemainder(text);
}

void StationWindow::setPacketNoCell(const QString& text) {
    m_session->setPacketNoCell(text);
}

void StationWindow::setRemark(const QString& text) {
    m_session->setRemark(text);
}

void StationWindow::setPacketID(const QString& text) {
    m_session->setPacketID(text);
}

void StationWindow::setRowChecked(bool checked) {
    m_session->setRowChecked(checked);
}

void StationWindow::setRowColour(const QColor& colour) {
    m_session->setRowColour(colour);
}

bool StationWindow::hasCurrentRow() const {
    return m_session->hasCurrentRow();
}
