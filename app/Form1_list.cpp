// The counting screen and its result list: composition per count mode, rows and their cells, the
// current and entry rows, and the plan array iCurbatch. Rows are found by their number in cell 0.
#include "app/Form1.h"

#include "core/CountingEngine.h"
#include "core/CountingRules.h"
#include "devices/CounterCard.h"
#include "platform/UiCall.h"
#include "store/cropData.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const QStringList kTotalizeColumns{"No", "SourceID", "Seed", "Location", "Count", "Remarks"};
const QStringList kBatchColumns{"No",       "SourceID", "PacketID",     "Packet No", "No/Packet",
                                "Location", "Remarks",  "SubstituteID", "Remainder"};
const QStringList kRemoteTotalizeColumns{"No", "SourceID", "Seed", "Count", "Remarks"};
const QStringList kRemoteBatchColumns{"No", "SourceID", "Packet No", "No/Packet", "Remainder", "Remarks"};

// True for both remote batch modes; the remote totalize mode is tested apart wherever it differs.
bool isRemoteBatch(CountMode m) {
    return m == CountMode::RemoteSingleBatch || m == CountMode::RemoteMultipleBatch;
}

using countrules::wholeNumber;

} // namespace

// ---- Counting screen --------------------------------------------------------------------------------

void Form1::listControl() {
    const CountMode mode = m_cs.fCountMode;
    // Set when cropData's cMode is the character '0'. In that case Totalize keeps a hidden slot
    // for "Next Count", and local batch offers "Next" without the ID entry.
    const bool noCodes = m_cpData->cMode == '0';
    // These seven controls are placed in every mode. The branches below add the mode's own
    // controls.
    for (QWidget* w : {static_cast<QWidget*>(tbFeedSpeed), static_cast<QWidget*>(lblSpeed),
                       static_cast<QWidget*>(lblSpeedRange), static_cast<QWidget*>(lblCountNo),
                       static_cast<QWidget*>(m_list->widget()), static_cast<QWidget*>(lblCountMode),
                       static_cast<QWidget*>(lblSampleState)})
        putOnScreen(w, true);
    btDone->setEnabled(false);

    // putOnScreen only marks a control as placed. It is visible only if showControl has not also
    // marked it unwanted.
    auto place = [this](std::initializer_list<QWidget*> controls) {
        for (QWidget* w : controls)
            putOnScreen(w, true);
    };
    if (mode == CountMode::Totalize) {
        place({btMore, lblCount, btDone, btDump, btStart, btDecrease, btIncrease});
        if (noCodes) {
            // Hidden first and then placed, so "Next Count" keeps its slot in the row without
            // showing. Outside this case it stays off the screen and gives its room away.
            showControl(btGoNext, false);
            place({btGoNext});
        }
        place({lblBarcodeTotal});
        m_list->setColumns(kTotalizeColumns);
    } else if (isLocalBatch(mode)) {
        m_list->setColumns(kBatchColumns);
        place({btMore, lblCount, btDone, btDump, lblBatch, lblPacket, lblBatchNo, lblPacketNo});
        if (noCodes) {
            place({btNext});
        } else {
            // Cleared so a code typed during an earlier count is not carried into this one.
            tbIDinput->clear();
            place({lblID, tbIDinput, btNext});
        }
    } else if (mode == CountMode::RemoteTotalize) {
        // As with "Next Count" above, Exit holds its slot but stays hidden until something shows
        // it.
        showControl(btExit, false);
        place({btExit});
        m_list->setColumns(kRemoteTotalizeColumns);
        // The speed box is locked in both remote modes. A mode that matches no branch gets only
        // the common controls placed above.
        tbFeedSpeed->setEnabled(false);
    } else if (isRemoteBatch(mode)) {
        showControl(btExit, false);
        place({btExit});
        m_list->setColumns(kRemoteBatchColumns);
        place({lblBatch, lblPacket, lblBatchNo, lblPacketNo});
        tbFeedSpeed->setEnabled(false);
    }
}

void Form1::listControlRemove() {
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

QTreeWidgetItem* Form1::findRow(int number) const {
    return m_list->findRow(number);
}

void Form1::makeCurrent(int number) {
    // Becomes nullptr when no row carries that number. Every cell setter below then works on that
    // null row.
    subItemFirst = findRow(number);
}

int Form1::currentRowNumber() const {
    // 0 means "no current row". QString::toInt also yields 0 for a cell 0 that is not a number.
    if (!subItemFirst)
        return 0;
    return ResultList::cell(subItemFirst, 0).toInt();
}

void Form1::removeListRow(QTreeWidgetItem* row) {
    if (!row)
        return;
    // Both row pointers are dropped before removal, so neither is left pointing at a deleted item.
    if (row == subItem)
        subItem = nullptr;
    if (row == subItemFirst)
        subItemFirst = nullptr;
    m_list->removeRow(row);
}

void Form1::deleteListitem() {
    // The list receives both pointers before they are reset, so it can deal with the entry and
    // current rows itself.
    m_list->clear(subItem, subItemFirst);
    subItem = nullptr;
    subItemFirst = nullptr;
}

ResultRows Form1::resultRows() {
    ResultRows rows;
    // The rows are copied inside ui::invoke, that is, on the UI side, like every other list access
    // in this file.
    ui::invoke([&] { rows = m_list->rows(); });
    return rows;
}

bool Form1::planFits(int rows) {
    // iCurbatch is indexed up to the plan size. Every caller that fills it checks here first, and
    // a refusal is shown to the operator.
    if (rows <= CountState::kMaxPlanRows)
        return true;
    showMessage({QString("A plan holds at most %1 rows; %2 were asked for !")
                     .arg(CountState::kMaxPlanRows)
                     .arg(rows)});
    return false;
}

void Form1::setRemotePlan(const QString& speed, const std::vector<RemoteBatch>& batches) {
    ui::invoke([&] {
        // Only stored here. addRemoteRows reads both once the remote mode asks for its rows.
        m_remoteSpeed = speed;
        m_remoteBatches = batches;
    });
}

void Form1::setlstvNewrow(const QString& text) {
    ui::invoke([&] {
        const CountMode mode = m_cs.fCountMode;
        // In the remote modes the row is built from the host's plan, and text is ignored.
        if (mode == CountMode::RemoteTotalize || isRemoteBatch(mode)) {
            addRemoteRows(text);
        } else {
            // The number is not counted here. iTotal stays as it is, so with iTotal 11 the row
            // gets number 12 and SourceID "B012".
            const int number = m_cs.iTotal + 1; // the caller counts the row
            m_cpData->SourceID = "B0" + QString::number(number);
            QStringList cells{m_cpData->SourceID};
            // "0" copies the current row's cell 2 and the plan's packet figures into the new row.
            // Any other text leaves all seven cells after SourceID empty.
            if (text == "0")
                cells << ResultList::cell(subItemFirst, 2) << m_cpData->PacketNo << m_cpData->NoperPacket
                      << ""
                      << ""
                      << ""
                      << "";
            else
                cells << ""
                      << ""
                      << ""
                      << ""
                      << ""
                      << ""
                      << "";
            // addRow puts the number in cell 0, so the list passed in starts at cell 1 (SourceID).
            QTreeWidgetItem* row = m_list->addRow(number, cells);
            ResultList::setColor(row, ResultList::red());
            // The new row becomes the current row for the cell setters below.
            subItemFirst = row;
        }
        // setRemainder chooses its column from oldfCountMode. Recording the building mode here
        // keeps the remainder in the right column even after fCountMode has changed.
        m_cs.oldfCountMode = m_cs.fCountMode.load();
        m_list->widget()->viewport()->update();
    });
}

void Form1::addRemoteRows(const QString&) {
    const CountMode mode = m_cs.fCountMode;
    if (mode == CountMode::RemoteTotalize) {
        // Unlike setlstvNewrow, this path counts its own row by pre-incrementing iTotal.
        const int number = ++m_cs.iTotal;
        m_cs.iCurrentNo = 1;
        m_cs.sSourceId.set("T001");
        // Cells 1 to 4 follow kRemoteTotalizeColumns: source, crop as Seed, an empty Count that
        // setRemainder fills later, and "Totalize" as the remark.
        QTreeWidgetItem* row = m_list->addRow(number, {"T001", m_cpData->Cropname, "", "Totalize"});
        // The host's speed is applied only when it sent one. Otherwise the current feed speed
        // stays.
        if (!m_remoteSpeed.isEmpty())
            m_cpData->setfeedSpeed_h(m_remoteSpeed);
        ResultList::setColor(row, ResultList::red());
        subItemFirst = row;
        m_list->scrollTo(row);
        // Returns before the batch and packet labels are reset at the end, since Totalize shows
        // neither.
        return;
    }
    // Both batch modes need at least one received batch. Without one, no row is added and no
    // counter is touched.
    if (m_remoteBatches.empty()) {
        showMessage({"No batch was received from the host !"});
        return;
    }
    if (mode == CountMode::RemoteSingleBatch) {
        const int number = ++m_cs.iTotal;
        m_cs.iCurrentNo = 1;
        // Single batch uses only the first received batch, even when more arrived.
        const RemoteBatch& b = m_remoteBatches.front();
        QTreeWidgetItem* row =
            m_list->addRow(number, {"B00" + QString::number(number), b.packets, b.seeds, "", ""});
        // The batch count comes from cropData's iBacNo, not from the number of batches received.
        m_cs.iBatchNo = m_cpData->iBacNo;
        ResultList::setColor(row, ResultList::red());
        // Loads that row's plan and arms the card, unless the valve is closed.
        startRow(number);
    } else {
        const int batches = int(m_remoteBatches.size());
        if (!planFits(batches))
            return;
        for (int k = 0; k < batches; ++k) {
            const int number = ++m_cs.iTotal;
            const RemoteBatch& b = m_remoteBatches[size_t(k)];
            m_list->addRow(number, {"B0" + QString::number(number), b.packets, b.seeds, "", ""});
            // With iTotal at 4 and three batches, rows 5, 6 and 7 are added and iCurbatch holds
            // {5, 6, 7}.
            m_cs.iCurbatch[size_t(k)] = number;
        }
        m_cpData->PacketNo = m_remoteBatches.front().packets;
        m_cpData->NoperPacket = m_remoteBatches.front().seeds;
        m_cs.iBatchNo = m_cpData->iBacNo;
        // Continuing that example, iTotal is 7. With iBacNo 3 this starts row 7 − 3 + 1 = 5, the
        // first new row.
        startRow(m_cs.iTotal - m_cs.iBatchNo + 1);
        // subItemFirst is the row startRow made current. If that number was not found, it is null.
        ResultList::setColor(subItemFirst, ResultList::red());
    }
    // Both batch branches restart the packet and batch labels at 1 and the counter at 0.
    setPacketNo("1");
    setBatchNo("1");
    setCounter("0");
}

// ---- Current row ----------------------------------------------------------------------------------------

bool Form1::loadRowPlan(QTreeWidgetItem* row, int* seedsPerPacket, bool report) {
    const CountMode mode = m_cs.fCountMode;
    // Remote batch rows have no PacketID column, so Packet No sits in cell 2 instead of 3, with
    // No/Packet just after it.
    const int packetsCell = isRemoteBatch(mode) ? 2 : 3;
    const QString packets = ResultList::cell(row, packetsCell);
    const QString seeds = ResultList::cell(row, packetsCell + 1);
    const auto p = wholeNumber(packets);
    const auto n = wholeNumber(seeds);
    // Both cells must parse as whole numbers. On failure nothing is stored and *seedsPerPacket is
    // left untouched.
    if (!p || !n) {
        // With report false the row fails silently; getNextItem relies on that.
        if (report)
            showMessage({QString("Row %1: packets \"%2\" and seeds \"%3\" must be whole numbers !")
                         .arg(ResultList::cell(row, 0), packets, seeds)});
        return false;
    }
    // Packets and seeds go to the count state, and the seed text to cropData, before the caller
    // arms the card with the same seed figure.
    m_cs.itPacketNo = *p;
    m_cpData->NoperPacket = seeds;
    m_cs.itNoperPacket = *n;
    *seedsPerPacket = *n;
    return true;
}

void Form1::getNextItem(int rowNumber) {
    int seeds = 0;
    // The engine tells the operator about a row it cannot count.
    loadRow(rowNumber, &seeds, false);
}

void Form1::startRow(int rowNumber) {
    int seeds = 0;
    // Behind a shut valve the card would close and restart its count at the target before the sample
    // waiting in the chamber is out; the engine arms it when it re-opens the valve.
    if (loadRow(rowNumber, &seeds) && m_card->ValveState() != CounterCard::ValveClosed)
        m_card->CloseValveAtCountAndZeroCounter(seeds); // result not used
}

bool Form1::loadRow(int rowNumber, int* seedsOut, bool report) {
    // arm becomes true only when the row exists, the mode is not remote totalize and its plan
    // parsed. Only then does startRow arm the card.
    bool arm = false;
    int seeds = 0;
    ui::invoke([&] {
        makeCurrent(rowNumber);
        if (!subItemFirst) {
            showMessage({" Item does not Find!"});
            return;
        }
        // Remote totalize rows have no packet plan. The row is only made current and scrolled to,
        // and seeds stays 0.
        if (m_cs.fCountMode == CountMode::RemoteTotalize) {
            m_list->scrollTo(subItemFirst);
            return;
        }
        if (!loadRowPlan(subItemFirst, &seeds, report))
            return;
        // Called only after the row's plan has been stored in the count state.
        m_engine->adjustSpeed();
        m_list->scrollTo(subItemFirst);
        arm = true;
    });
    *seedsOut = seeds;
    return arm;
}

void Form1::getPreviousItem(int rowNumber) {
    // Only moves the current row. Unlike loadRow, no plan is read and nothing is armed.
    ui::invoke([&] { makeCurrent(rowNumber); });
}

void Form1::getcurrentItem(int rowNumber) {
    ui::invoke([&] { makeCurrent(rowNumber); });
}

// ---- Plan ------------------------------------------------------------------------------------------------

int Form1::getsubBatchNo(const QString& str) {
    // iCurrentNo restarts at 0 whenever the plan is rebuilt.
    m_cs.iCurrentNo = 0;
    // Clamped so the loops below never index iCurbatch past its size, and a negative batch count
    // yields an empty plan.
    const int batchNo = std::clamp(m_cs.iBatchNo.load(), 0, CountState::kMaxPlanRows);
    const int total = m_cs.iTotal;
    int found = 0;
    // Here the plan is simply the last batchNo rows. With iTotal 10 and batchNo 3, iCurbatch gets
    // {8, 9, 10} and 3 is returned.
    if (m_cpData->cMode == '0' && m_cs.fCountMode != CountMode::PreparedFile) {
        for (int k = 0; k < batchNo; ++k)
            m_cs.iCurbatch[size_t(k)] = total - batchNo + k + 1;
        return batchNo;
    }
    // Otherwise only those last rows whose cell 1 equals str and that are unchecked join the plan.
    // They are packed from index 0, so the return value counts matches, not rows looked at.
    for (int k = 0; k < batchNo; ++k) {
        const int r = total - batchNo + k + 1;
        // subItemFirst is left at the last row examined, matched or not, and may be null.
        subItemFirst = findRow(r);
        if (subItemFirst && ResultList::cell(subItemFirst, 1) == str &&
            !ResultList::isChecked(subItemFirst)) {
            m_cs.iCurbatch[size_t(found++)] = r;
            ResultList::setColor(subItemFirst, ResultList::blueViolet());
            m_list->scrollTo(subItemFirst);
        }
    }
    m_list->widget()->viewport()->update();
    return found;
}

bool Form1::preArrangeID(QChar Ch) {
    cropData& cp = *m_cpData;
    // The entry row is always part of the plan, even when the settings ask for no batch.
    const int batches = Ch == '2' ? std::max(cp.iBacNo, 1) : 1;
    if (!planFits(batches))
        return false;
    const QString packets = QString::number(cp.iPacNo);
    const QString seeds = QString::number(cp.iNoPac);

    // The plan fields start empty for the new source; only the packet figures carry over.
    cp.PacketID = "";
    cp.PacketNo = packets;
    cp.NoperPacket = seeds;
    cp.Location = "";
    cp.Remark = "";
    cp.Substitute = "";
    cp.Inventory = "";
    if (subItem) {
        // Written into cells 2 to 8 of the entry row: an empty PacketID, the packet figures, then
        // four empty cells.
        const QStringList cells{"", packets, seeds, "", "", "", ""};
        for (int i = 0; i < cells.size(); ++i)
            ResultList::setCell(subItem, i + 2, cells[i]);
        ResultList::setColor(subItem, ResultList::blueViolet());
    }

    const int total = m_cs.iTotal;
    // The entry row is counted as number iTotal + 1, so the extra rows start at iTotal + 2. With
    // iTotal 5 and three batches, rows 7 and 8 are added, iCurbatch becomes {6, 7, 8} and iTotal
    // becomes 8.
    for (int k = 1; k < batches; ++k) {
        const int r = total + 1 + k;
        QTreeWidgetItem* row = m_list->addRow(r, {cp.SourceID, "", packets, seeds, "", "", "", ""});
        ResultList::setColor(row, ResultList::blueViolet());
        m_cs.iCurbatch[size_t(k)] = r;
    }
    m_cs.iBatchNo = batches;
    m_cs.subBatchNo = batches;
    m_cs.iTotal += batches;
    // Index 0 is the entry row: 8 − 3 + 1 = 6 in the example above.
    m_cs.iCurbatch[0] = m_cs.iTotal - batches + 1;
    return true;
}

int Form1::FindpID(int iNo) {
    // At least one plan row is searched. iNo 0 still checks iCurbatch[0].
    const int last = std::clamp(iNo, 1, CountState::kMaxPlanRows);
    for (int k = 0; k < last; ++k) {
        // Missing rows and checked rows are passed over.
        subItemFirst = findRow(m_cs.iCurbatch[size_t(k)]);
        if (!subItemFirst || ResultList::isChecked(subItemFirst))
            continue;
        // A row must match both PacketID in cell 2 and PacketSID in cell 1.
        if (ResultList::cell(subItemFirst, 2) != m_cpData->PacketID ||
            ResultList::cell(subItemFirst, 1) != m_cpData->PacketSID)
            continue;
        const auto packets = wholeNumber(ResultList::cell(subItemFirst, 3));
        const auto seeds = wholeNumber(ResultList::cell(subItemFirst, 4));
        // The first matching row with bad figures ends the search with 0. Later matches are not
        // tried.
        if (!packets || !seeds) {
            showMessage({QString("Row %1: packets \"%2\" and seeds \"%3\" must be whole numbers !")
                             .arg(ResultList::cell(subItemFirst, 0), ResultList::cell(subItemFirst, 3),
                                  ResultList::cell(subItemFirst, 4))});
            return 0;
        }
        // On a match its figures go to cropData and subItemFirst stays on that row. On 0 it is
        // left at the last row examined.
        m_cpData->iPacNo = *packets;
        m_cpData->iNoPac = *seeds;
        return 1;
    }
    return 0;
}

// ---- Cells of the current row ---------------------------------------------------------------------------

void Form1::setRemainder(const QString& text) {
    ui::invoke([&] {
        // Without a current row the remainder is dropped.
        if (!subItemFirst)
            return;
        // The column follows the mode that built the row (see setlstvNewrow): Count for remote
        // totalize, Remainder for either batch layout. Totalize appends a cell rather than setting
        // one.
        const CountMode before = m_cs.oldfCountMode;
        if (before == CountMode::RemoteTotalize)
            ResultList::setCell(subItemFirst, 3, text);
        else if (isRemoteBatch(before))
            ResultList::setCell(subItemFirst, 4, text);
        else if (before == CountMode::Totalize)
            ResultList::appendCell(subItemFirst, text);
        else
            ResultList::setCell(subItemFirst, 8, text);
    });
}

void Form1::setlstvPackNo(const QString& text) {
    // Packet No is cell 2 in the remote batch layout and cell 3 in the local one.
    ui::invoke([&] { ResultList::setCell(subItemFirst, isRemoteBatch(m_cs.fCountMode) ? 2 : 3, text); });
}

void Form1::setRemark(const QString& text) {
    // Remarks is cell 5 in the remote batch layout and cell 6 in the local one.
    ui::invoke([&] { ResultList::setCell(subItemFirst, isRemoteBatch(m_cs.fCountMode) ? 5 : 6, text); });
}

void Form1::setPacketID(const QString& text) {
    // Writes cell 2 in every mode; only in the local batch layout is that PacketID.
    ui::invoke([&] { ResultList::setCell(subItemFirst, 2, text); });
}

void Form1::setlstvState(bool checked) {
    // Checked rows are the ones getsubBatchNo and FindpID leave out of a plan.
    ui::invoke([&] { ResultList::setChecked(subItemFirst, checked); });
}

void Form1::setlstvColor(const QColor& colour) {
    ui::invoke([&] { ResultList::setColor(subItemFirst, colour); });
}

bool Form1::hasCurrentRow() const {
    bool has = false;
    // Read inside ui::invoke, like the setters, rather than from the calling thread.
    ui::invoke([&] { has = subItemFirst != nullptr; });
    return has;
}

QString Form1::currentRowCell(int cell) const {
    QString text;
    ui::invoke([&] { text = ResultList::cell(subItemFirst, cell); });
    return text;
}

void Form1::setCurrentRowCell(int cell, const QString& text) {
    ui::invoke([&] { ResultList::setCell(subItemFirst, cell, text); });
}

QString Form1::entryRowCell(int cell) const {
    QString text;
    // Reads the entry row (subItem), not the current row that currentRowCell reads.
    ui::invoke([&] { text = ResultList::cell(subItem, cell); });
    return text;
}
