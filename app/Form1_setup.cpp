// The count set-ups of the start screen: sign-in, crop and set-up sheet, "Totalize Count",
// "Batch Count", the packet entry of a batch plan and the arming of a plan, "Counter State".
#include "app/Form1.h"

#include "core/CountingEngine.h"
#include "core/CountingRules.h"
#include "devices/CounterCard.h"
#include "diagnostics/CounterState.h"
#include "dialogs/SingleBatch.h"
#include "platform/UiCall.h"
#include "store/cropData.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr const char* kLogIn = "Log In";
constexpr const char* kLogOut = "Log Out";

// True only when countrules::wholeNumber yields a number from sent and answer lies within one of
// it. For example, sent "80" accepts answers 79 to 81, and text it cannot read gives false.
bool withinOne(int answer, const QString& sent) {
    const auto v = countrules::wholeNumber(sent);
    return v && answer >= *v - 1 && answer <= *v + 1;
}

} // namespace

// ---- Sign-in -----------------------------------------------------------------------------------------

bool Form1::signIn(const QString& prompt) {
    // An operator is already signed in when the button reads anything but "Log In", so no name is
    // asked. The button is not switched here; the callers set "Log Out" only after the set-up is
    // accepted.
    if (btSignInOut->text() != kLogIn)
        return true;
    const std::optional<QString> name = askOperator(prompt);
    // A cancelled name dialog ends the set-up. An empty name is taken as operator "001".
    if (!name)
        return false;
    const QString who = name->isEmpty() ? QStringLiteral("001") : *name;
    cropData::Operator_Name.set(who);
    operatorToolStripMenuItem->setText("Operator: " + who);
    operatorToolStripMenuItem->setVisible(true);
    return true;
}

// True when the set-up starts again with the sign-in (the operator signed in only for it).
bool Form1::goBackFromCropList() {
    // While the button still reads "Log In", the name came from signIn for this set-up alone. It
    // is cleared and the caller asks for the sign-in again. An operator signed in beforehand
    // stays, and the caller returns.
    if (btSignInOut->text() != kLogIn)
        return false;
    cropData::Operator_Name.set("");
    operatorToolStripMenuItem->setText("Operator: ");
    operatorToolStripMenuItem->setVisible(false);
    return true;
}

void Form1::btSignInOut_Click() {
    // In this branch the button text changes to "Log Out" at once, unlike signIn, which leaves
    // that to the count set-ups.
    if (btSignInOut->text() == kLogIn) {
        const std::optional<QString> name = askOperator("Operator: ");
        if (!name)
            return;
        const QString who = name->isEmpty() ? QStringLiteral("001") : *name;
        cropData::Operator_Name.set(who);
        operatorToolStripMenuItem->setText("Operator: " + who);
        operatorToolStripMenuItem->setVisible(true);
        btSignInOut->setText(kLogOut);
        return;
    }
    cropData::Operator_Name.set("");
    operatorToolStripMenuItem->setText("Operator: ");
    operatorToolStripMenuItem->setVisible(false);
    btSignInOut->setText(kLogIn);
    // No longer authorized, unless the operator's name itself is the code.
    cropData::authoCode_input.set("");
}

// Crop list, then the set-up sheet until it is accepted. False when the operator went back from the
// crop list. A stored program skips the sheet (batch counts only).
bool Form1::chooseCropAndSheet(int mode, bool* storedProgram) {
    *storedProgram = false;
    // The crop list comes back each time the set-up sheet returns no values. So leaving the sheet
    // goes back to the list, and only "Back" on the list leaves the loop.
    for (;;) {
        const QString flag = cropListDialog(mode);
        if (flag == "Back")
            return false;
        // The "storePrm" answer counts only in mode 1, the batch count. In mode 0 it falls through
        // to the sheet.
        if (mode == 1 && flag == "storePrm") {
            *storedProgram = true;
            return true;
        }
        // Speeds and sensitivity reach the store only from an accepted sheet.
        if (const std::optional<SetupValues> v = setupSheetDialog(mode)) {
            m_cpData->setfeedSpeed_h(v->high);
            m_cpData->setfeedSpeed_l(v->low);
            m_cpData->setSensi(v->sensi);
            return true;
        }
    }
}

// Waits 100 ms, then starts the send thread with its default body.
void Form1::startCountingThread() {
    ui::sleepMs(100);
    startSendThread();
}

void Form1::showCountModeLabel(const QString& text) {
    lblCountMode->setText(text);
    showControl(lblCountMode, true);
}

// The row is numbered iTotal + 1, but iTotal is left unchanged, so each caller raises it itself.
CountSession::RowId Form1::addEntryRow(const QStringList& cells) {
    const CountSession::RowId row = m_session->addRow(m_cs.iTotal + 1, cells);
    m_session->setEntryRow(row);
    m_session->scrollTo(row);
    return row;
}

void Form1::storeRowRemainder(const QString& sourceId, const QString& remainder) {
    // The remainder is set on the store before storeRemainder records it against the source with
    // the current time.
    m_cpData->Inventory = remainder;
    m_cpData->storeRemainder(sourceId, QDateTime::currentDateTime());
}

// ---- "Totalize Count" --------------------------------------------------------------------------------

void Form1::Totalize_Click() {
    // Sign in, then crop list (mode 0). Going back from the list repeats the sign-in only if it
    // was made for this count. Otherwise, or on a cancelled sign-in, nothing starts.
    for (;;) {
        if (!signIn("Operator:"))
            return;
        bool stored = false;
        if (chooseCropAndSheet(0, &stored))
            break;
        if (!goBackFromCropList())
            return;
    }

    // The sign-in is marked only now, once the set-up is accepted. The button is then hidden for
    // the count.
    btSignInOut->setText(kLogOut);
    showControl(btSignInOut, false);
    startCountingThread();

    cropData& cp = *m_cpData;
    m_cs.fCountMode = CountMode::Totalize;
    listControl();
    hideFirstItems();
    disablemenuItem();
    showCountModeLabel("Totalize Count");
    tbFeedSpeed->setText(cp.feedSpeed_h());

    // The valve stays open for the whole totalize count.
    m_card->CloseValveAtCountAndZeroCounter(0);
    // The card is told to close the valve and zero its counter, then after 50 ms the valve opens
    // again.
    ui::sleepMs(50);
    m_card->OpenValve();
    // Seeds the card counted before (a speed test, the Counter State screen) are no source's.
    zeroCount();

    // In mode '0' one row "S0001" is made at once and waits for "Start". The other modes ask for a
    // source code in tbIDinput first.
    if (cp.cMode == '0') {
        m_cs.iCurrentNo = 1;
        m_cs.sSourceId.set("S0001");
        const CountSession::RowId row = addEntryRow({"S0001", cp.Cropname, "", "", ""});
        m_session->setCurrentRow(row);
        setCounter("0");
        m_session->setColour(row, ResultList::red());
        setDone(false);
        m_cs.iDone = false; // the engine shows the count; the feeder waits for "Start"
        btStart->setText("Start");
        showControl(btStart, true);
        focusOn(btStart);
        // addEntryRow numbered the row iTotal + 1; the increment makes iTotal match it.
        m_cs.iTotal += 1;
        m_cs.iBatchNo = 0;
    } else {
        putOnScreen(lblID, true);
        putOnScreen(tbIDinput, true);
        setlblIDVH(true);
        setIDLabel("Source Code:");
        btStart->setText("Pause");
        setSampleState("Waiting...", origColor);
        showControl(btStart, false);
        FocuseID();
    }
}

// ---- "Batch Count" -----------------------------------------------------------------------------------

void Form1::Batch_Click() {
    for (;;) {
        if (!signIn("Operator:"))
            return;
        bool stored = false;
        if (chooseCropAndSheet(1, &stored))
            break;
        if (!goBackFromCropList())
            return;
    }

    cropData& cp = *m_cpData;
    btSignInOut->setText(kLogOut);
    showControl(btSignInOut, false);
    m_card->SetCloseDelay(cp.iDelaytime);

    // The batch count of the crop decides the mode for now. batchCount sets it again from the
    // batches actually entered.
    m_cs.fCountMode = cp.iBacNo > 1 ? CountMode::MultipleBatch : CountMode::SingleBatch;
    showCountModeLabel("Batch Mode");
    setSampleState("Waiting...", origColor);
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    // A new packet entry form: the packet IDs of the last one are forgotten.
    cp.myPackAl.clear();
    // Each "Batch Count" gets a new SingleBatch.
    singleBatch1 = std::make_shared<SingleBatch>(this);
    tbFeedSpeed->setText(cp.feedSpeed_h());
    startCountingThread();
    disablemenuItem();
    btDump->setEnabled(true);

    // Modes '1' and '2' wait for a source code. Any other mode makes the entry row now, with
    // source ID "B0" plus iTotal + 1 (iTotal 3 gives "B04"), and goes straight to the packet
    // entry.
    if (cp.cMode == '1' || cp.cMode == '2') {
        listControl();
        hideFirstItems();
        showCountModeLabel("Batch Mode");
        showControl(btNext, false);
        setIDLabel("Source Code:");
        setlblIDVH(true);
        setBatchNo("1");
        setPacketNo("1");
        setCounter("0");
        showControl(tbIDinput, true);
        FocuseID();
    } else {
        const CountSession::RowId row = addEntryRow({});
        cp.SourceID = "B0" + QString::number(m_cs.iTotal + 1);
        m_session->setCell(row, rowlayout::batch().sourceId, cp.SourceID);
        setPacketNo("1");
        setBatchNo("1");
        setCounter("0");
        singleBatch1->setSourceID(cp.SourceID);
        listControl();
        hideFirstItems();
        showCountModeLabel("Batch Mode");
        setNextVH(true);
        batchCount();
        // batchCount clears iDone when it arms a plan, so "Next" stays off while that plan counts.
        if (!m_cs.iDone)
            btNext->setEnabled(false);
    }

    if (m_card->ValveState() == CounterCard::ValveClosed)
        m_card->OpenValve();
}

// ---- Entering a batch plan ------------------------------------------------------------------------------

void Form1::batchCount() {
    cropData& cp = *m_cpData;
    const QChar mode = cp.cMode;
    CountSession& session = *m_session;
    const rowlayout::Columns& c = rowlayout::batch();
    // Seven cells are written side by side, starting at the packet ID column.
    auto fillRow = [&](CountSession::RowId row, const PacketEntry& e, const QString& substitute,
                       const QString& inventory) {
        session.setCells(row, c.packetId,
                         {e.packetId, e.packetNo, e.noPacket, e.location, e.remark, substitute, inventory});
    };
    // The first batch of a plan is copied into the store, with no substitute or inventory.
    auto takeFirstBatch = [&cp](const PacketEntry& e) {
        cp.PacketID = e.packetId;
        cp.PacketNo = e.packetNo;
        cp.NoperPacket = e.noPacket;
        cp.Location = e.location;
        cp.Remark = e.remark;
        cp.Substitute = "";
        cp.Inventory = "";
    };

    for (;;) {
        // 1. The packet ID the form offers.
        PacketEntry preset;
        preset.sourceId = cp.SourceID;
        // Mode '0' offers a locked "P0" ID from the batch number (third batch, iBatchNo 2, gives
        // "P03"). Other modes use iTotal + 1 when PacketBarcode[0] is zero, and otherwise offer
        // none.
        if (mode == '0') {
            preset.packetId = "P0" + QString::number(m_cs.iBatchNo + 1);
            preset.packetIdLocked = true;
        } else if (cp.PacketBarcode[0] == 0) {
            preset.packetId = "P0" + QString::number(m_cs.iTotal + 1);
            preset.packetIdLocked = true;
        }

        // 2.
        const PacketAnswer a = packetFormDialog(preset);
        // "OK" closes the plan with this batch. A first batch is marked red with empty substitute
        // and inventory, a later one blue-violet with the stored ones.
        if (a.button == PacketButton::Ok) {
            if (const CountSession::RowId entry = session.entryRow(); entry != CountSession::kNoRow) {
                if (m_cs.iBatchNo == 0) {
                    takeFirstBatch(a.entry);
                    fillRow(entry, a.entry, "", "");
                    session.setColour(entry, ResultList::red());
                } else {
                    fillRow(entry, a.entry, cp.Substitute, cp.Inventory);
                    session.setColour(entry, ResultList::blueViolet());
                }
            }
            m_cs.iBatchNo += 1;
            m_cs.iTotal += 1;
            break;
        }
        // Rows are removed at index iTotal - iBatchNo, which stays the same while both counts
        // drop. For example, iTotal 5 and iBatchNo 2 remove index 3 three times, the last being
        // the entry row.
        if (a.button == PacketButton::Cancel) {
            // The rows of this plan go, the entry row last.
            while (m_cs.iBatchNo > 0) {
                session.removeRow(session.rowAt(m_cs.iTotal - m_cs.iBatchNo));
                m_cs.iTotal = std::max(0, m_cs.iTotal - 1);
                m_cs.iBatchNo = std::max(0, m_cs.iBatchNo - 1);
                if (cp.SourceBarcode[0] > 0)
                    FocuseID();
            }
            session.removeRow(session.rowAt(m_cs.iTotal - m_cs.iBatchNo));
            session.setEntryRow(CountSession::kNoRow);
            break;
        }

        // "Next": this batch is entered; a new entry row takes the next one, if the plan has room.
        if (!planFits(m_cs.iBatchNo + 2))
            continue;
        // This is reached only when planFits accepts iBatchNo + 2 batches. Otherwise the form came
        // back and this entry was dropped.
        if (m_cs.iBatchNo == 0)
            takeFirstBatch(a.entry);
        if (const CountSession::RowId entry = session.entryRow(); entry != CountSession::kNoRow) {
            fillRow(entry, a.entry, cp.Substitute, cp.Inventory);
            session.setColour(entry, ResultList::blueViolet());
            session.scrollTo(entry);
        }
        // The list was emptied in Batch_Click, so it holds only this plan's packet IDs.
        cp.myPackAl.append(a.entry.packetId);
        m_cs.iTotal += 1;
        // Here iTotal is raised before the new row, so the row is numbered iTotal + 1 after the
        // increment. Mode '0' gives it a fresh "B0" source ID, and other modes keep cp.SourceID.
        const CountSession::RowId row = addEntryRow({});
        if (mode == '0')
            cp.SourceID = "B0" + QString::number(m_cs.iTotal + 1);
        session.setCell(row, c.sourceId, cp.SourceID);
        m_cs.iBatchNo += 1;
        cp.Substitute = "";
        cp.Inventory = "";
        // Once a batch is entered, the source code can no longer be changed.
        tbIDinput->setEnabled(false);
    }

    // 6.
    const CountSession::RowId entry = session.entryRow();
    // After "Cancel" there is no entry row, so the stored source ID is used.
    m_cs.subBatchNo =
        getsubBatchNo(entry != CountSession::kNoRow ? session.cell(entry, c.sourceId) : cp.SourceID);

    // 7. Arm the plan.
    if (m_cs.iBatchNo <= 0) {
        // With no batch entered nothing is armed; "Next" is turned on again.
        btNext->setEnabled(true);
        return;
    }
    // One batch gives a single batch count; two or more give a multiple batch count.
    const bool single = m_cs.iBatchNo == 1;
    m_cs.fCountMode = single ? CountMode::SingleBatch : CountMode::MultipleBatch;
    showCountModeLabel(single ? "SingleBatch Mode" : "MultipleBatch Mode");
    if (m_card->ValveState() == CounterCard::ValveClosed)
        m_card->OpenValve();
    startRow(m_cs.iCurbatch[0]);
    if (const CountSession::RowId current = session.currentRow(); current != CountSession::kNoRow) {
        session.setColour(current, ResultList::red());
        // The packet number cell gets "| 1" added, so "7" becomes "7| 1".
        cp.PacketNo = session.cell(current, c.packetNo);
        session.setCell(current, c.packetNo, cp.PacketNo + "| 1");
        session.scrollTo(current);
    }
    m_engine->adjustSpeed();

    tbIDinput->setEnabled(false);
    setDone(true);
    setDump(false);
    // The card count and the counter display are zeroed before the feeder starts.
    m_card->SetCount(0);
    setCounter("0");
    setSampleState("Counting...", ResultList::green());
    if (mode == '0')
        setinputVH(false);

    // After 100 ms the feeder starts at the high speed. iFile_Save is cleared last.
    ui::sleepMs(100);
    setFeedSpeedenable(false);
    m_cs.iDone = false;
    setFeedSpeed(cp.feedSpeed_h());
    startFeeder(cp.feedSpeed_h());
    m_cs.iFile_Save = false;
}

// ---- Arming a pre-arranged plan ------------------------------------------------------------------------

bool Form1::startCount_Batch(int) {
    cropData& cp = *m_cpData;
    // The same arming as the end of batchCount, for a plan whose batches are already in the
    // session, without the packet form.
    const bool single = m_cs.iBatchNo == 1;
    m_cs.fCountMode = single ? CountMode::SingleBatch : CountMode::MultipleBatch;
    showCountModeLabel(single ? "SingleBatch Mode" : "MultipleBatch Mode");

    m_cs.iCurrentNo = 0;
    if (m_card->ValveState() == CounterCard::ValveClosed)
        m_card->OpenValve();
    m_card->SetCloseDelay(cp.iDelaytime);

    startRow(m_cs.iCurbatch[0]);
    // Unlike batchCount, the colour goes through setlstvColor, not to a single row.
    m_session->setlstvColor(ResultList::red());
    tbIDinput->setEnabled(false);
    setDone(true);
    setDump(false);
    setCounter("0");
    setSampleState("Counting...", ResultList::green());
    m_cs.oldCount = 0;
    m_cs.iDone = false;
    m_cs.iFile_Save = false;

    ui::sleepMs(50);
    // A box showing "0" is filled from the stored high speed before the feeder starts.
    if (tbFeedSpeed->text() == "0")
        tbFeedSpeed->setText(cp.feedSpeed_h());
    // The start counts only when the feeder's answer is within one of the stored high speed.
    // Otherwise a message shows and false is returned, with the counting controls already set.
    if (withinOne(startFeeder(cp.feedSpeed_h()), cp.feedSpeed_h()))
        return true;
    showMessage({" Start failed !"});
    return false;
}

// ---- "Counter State" -------------------------------------------------------------------------------------

void Form1::ID_bnCOUNTERSTATE_Click() {
    m_cs.iDone = true;
    // A set counterState hook replaces the screen. Either way iDone is already true.
    if (actionDialogs.counterState) {
        actionDialogs.counterState();
        return;
    }
    CounterState::openScreen(*m_cpData, *m_card, this);
}
