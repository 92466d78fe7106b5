// The count set-ups of the start screen: sign-in, crop and set-up sheet, "Totalize Count",
// "Batch Count", the packet entry of a batch plan and the arming of a plan.
#include "app/SetupFlows.h"

#include "app/ResultList.h"
#include "app/EnginePrompts.h"
#include "app/FeederControl.h"
#include "app/PlanRows.h"
#include "app/PreparedFileFlow.h"
#include "app/SetupFlows.h"
#include "app/StationDialogs.h"
#include "app/StationLifecycle.h"
#include "core/ViewUpdate.h"
#include "core/CountMode.h"
#include "core/CountState.h"

#include "core/CountingEngine.h"
#include "core/CountingRules.h"
#include "devices/CounterCard.h"
#include "diagnostics/CounterState.h"
#include "dialogs/PacketEntryForm.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

using stationdialogs::PacketAnswer;
using stationdialogs::PacketButton;
using stationdialogs::PacketEntry;
using stationdialogs::SetupValues;

namespace {

// The button's text also holds the sign-in state: "Log In" means nobody is signed in yet.
constexpr const char* kLogIn = "Log In";
constexpr const char* kLogOut = "Log Out";

// True when answer is within one of the whole number in sent. For example, sent "30" accepts 29 to
// 31. When sent does not parse, the result is false.
bool withinOne(int answer, const QString& sent) {
    const auto v = countrules::wholeNumber(sent);
    return v && answer >= *v - 1 && answer <= *v + 1;
}

} // namespace

SetupFlows::SetupFlows(const StationParts& parts)
    : StationCollaborator(parts) {}

// ---- Sign-in -----------------------------------------------------------------------------------------

bool SetupFlows::signIn(const QString& prompt) {
    // Someone is already signed in (the button reads "Log Out"), so no name is asked for.
    if (m_ui.btSignInOut->text() != kLogIn)
        return true;
    // nullopt means the operator cancelled the prompt. An accepted empty name becomes "001" below.
    const std::optional<QString> name = m_dialogs.askOperator(prompt);
    if (!name)
        return false;
    const QString who = name->isEmpty() ? QStringLiteral("001") : *name;
    SettingsStore::Operator_Name.set(who);
    m_ui.operatorToolStripMenuItem->setText("Operator: " + who);
    m_ui.operatorToolStripMenuItem->setVisible(true);
    return true;
}

// The Totalize and Batch flows switch the button to "Log Out" only after the sheet is accepted. So
// "Log In" here means the operator signed in during this flow: the sign-in is undone and true
// makes the flow ask again. If the operator was signed in beforehand, false ends the click.
bool SetupFlows::goBackFromCropList() {
    if (m_ui.btSignInOut->text() != kLogIn)
        return false;
    SettingsStore::Operator_Name.set("");
    m_ui.operatorToolStripMenuItem->setText("Operator: ");
    m_ui.operatorToolStripMenuItem->setVisible(false);
    return true;
}

void SetupFlows::btSignInOut_Click() {
    if (m_ui.btSignInOut->text() == kLogIn) {
        const std::optional<QString> name = m_dialogs.askOperator("Operator: ");
        if (!name)
            return;
        const QString who = name->isEmpty() ? QStringLiteral("001") : *name;
        SettingsStore::Operator_Name.set(who);
        m_ui.operatorToolStripMenuItem->setText("Operator: " + who);
        m_ui.operatorToolStripMenuItem->setVisible(true);
        m_ui.btSignInOut->setText(kLogOut);
        return;
    }
    SettingsStore::Operator_Name.set("");
    m_ui.operatorToolStripMenuItem->setText("Operator: ");
    m_ui.operatorToolStripMenuItem->setVisible(false);
    m_ui.btSignInOut->setText(kLogIn);
    // No longer authorized, unless the operator's name itself is the code.
    SettingsStore::authoCode_input.set("");
}

// Crop list, then the set-up sheet until it is accepted. False when the operator went back from the
// crop list. A stored program skips the sheet (batch counts only).
bool SetupFlows::chooseCropAndSheet(int mode, bool* ranStoredProgram) {
    *ranStoredProgram = false;
    // Cancelling the set-up sheet leads back to the crop list. Only "Back", a stored program or an
    // accepted sheet leave the loop.
    for (;;) {
        const QString flag = m_dialogs.cropList(mode);
        if (flag == "Back")
            return false;
        // A stored program is honoured only in mode 1 (batch). In totalize a "storePrm" answer
        // falls through to the sheet.
        if (mode == 1 && flag == "storePrm") {
            *ranStoredProgram = true;
            return true;
        }
        if (const std::optional<SetupValues> v = m_dialogs.setupSheet(mode)) {
            m_cpData->setfeedSpeed_h(v->high);
            m_cpData->setfeedSpeed_l(v->low);
            m_cpData->setSensi(v->sensi);
            return true;
        }
    }
}

void SetupFlows::startCountingThread() {
    ui::sleepMs(100);
    m_life.startSendThread();
}

void SetupFlows::showCountModeLabel(const QString& text) {
    m_ui.lblCountMode->setText(text);
    m_layout.showControl(m_ui.lblCountMode, true);
}

// ---- "Counter State" --------------------------------------------------------------------------------

void SetupFlows::counterState_Click() {
    // When the counterState hook is set, it replaces the Counter State screen.
    m_cs.countEnded = true;
    if (m_dialogs.hooks().counterState) {
        m_dialogs.hooks().counterState();
        return;
    }
    CounterState::openScreen(*m_cpData, *m_card, &m_window);
}

// ---- "Totalize Count" --------------------------------------------------------------------------------

void SetupFlows::Totalize_Click() {
    // Sign-in, crop list and sheet repeat until a sheet is accepted. Going back from the crop list
    // re-asks for the operator only when the sign-in happened in this loop.
    for (;;) {
        if (!signIn("Operator:"))
            return;
        bool stored = false;
        if (chooseCropAndSheet(0, &stored))
            break;
        if (!goBackFromCropList())
            return;
    }

    // Only now does the button read "Log Out", which is what goBackFromCropList relies on above.
    m_ui.btSignInOut->setText(kLogOut);
    m_layout.showControl(m_ui.btSignInOut, false);
    startCountingThread();

    SettingsStore& cp = *m_cpData;
    m_cs.fCountMode = CountMode::Totalize;
    m_layout.layOutCountingScreen();
    m_layout.hideStartButtons();
    m_layout.lockMenusForCount();
    showCountModeLabel("Totalize Count");
    m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());

    // The valve stays open for the whole totalize count.
    m_card->CloseValveAtCountAndZeroCounter(0);
    ui::sleepMs(50);
    m_card->OpenValve();
    // Seeds the card counted before (a speed test, the Counter State screen) are no source's.
    m_feeder.zeroCount();

    // Without codes, one fixed source row "S0001" is added at once and "Start" is shown. With
    // codes, the screen waits for a source code, and the start button reads "Pause" and stays
    // hidden.
    if (cp.idMode == IdMode::NoCodes) {
        m_cs.iCurrentNo = 1;
        m_cs.sourceId.set("S0001");
        const CountSession::RowId row = m_rows.addEntryRow({"S0001", cp.Cropname, "", "", ""});
        m_session->setCurrentRow(row);
        m_view.setCounter("0");
        m_session->setColour(row, ResultList::red());
        m_view.setDone(false);
        m_cs.countEnded = false; // the engine shows the count; the feeder waits for "Start"
        m_ui.btStart->setText("Start");
        m_layout.showControl(m_ui.btStart, true);
        m_layout.focusOn(m_ui.btStart);
        m_cs.rowCount += 1;
        m_cs.iBatchNo = 0;
    } else {
        m_layout.putOnScreen(m_ui.lblID, true);
        m_layout.putOnScreen(m_ui.tbIDinput, true);
        m_view.setlblIDVH(true);
        m_view.setIDLabel("Source Code:");
        m_ui.btStart->setText("Pause");
        m_view.setSampleState("Waiting...", m_view.sampleStateOrigColor());
        m_layout.showControl(m_ui.btStart, false);
        m_view.focusIdEntry();
    }
}

// ---- "Batch Count" -----------------------------------------------------------------------------------

void SetupFlows::Batch_Click() {
    // This follows the same sign-in and sheet loop as Totalize_Click, in batch mode.
    for (;;) {
        if (!signIn("Operator:"))
            return;
        bool stored = false;
        if (chooseCropAndSheet(1, &stored))
            break;
        if (!goBackFromCropList())
            return;
    }

    SettingsStore& cp = *m_cpData;
    m_ui.btSignInOut->setText(kLogOut);
    m_layout.showControl(m_ui.btSignInOut, false);
    // The card gets the selected crop's valve delay before any batch is armed.
    m_card->SetCloseDelay(cp.iDelaytime);

    // This is provisional: armEnteredPlan and startCount_Batch reset the mode from the number of
    // batches actually entered.
    m_cs.fCountMode = cp.iBacNo > 1 ? CountMode::MultipleBatch : CountMode::SingleBatch;
    showCountModeLabel("Batch Mode");
    m_view.setSampleState("Waiting...", m_view.sampleStateOrigColor());
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    // A new packet entry form: the packet IDs of the last one are forgotten.
    cp.myPackAl.clear();
    m_dialogs.packetEntryForm() = std::make_shared<PacketEntryForm>(&m_window);
    m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());
    startCountingThread();
    m_layout.lockMenusForCount();
    m_ui.btDump->setEnabled(true);

    // With source or packet codes, the screen waits for the source code entry. Otherwise an entry
    // row is made with its own source ID "B0" + (rowCount + 1), for example "B03" after two rows,
    // and packet entry starts at once.
    if (const auto id = cp.idMode; id == IdMode::SourceCodes || id == IdMode::PacketCodes) {
        m_layout.layOutCountingScreen();
        m_layout.hideStartButtons();
        showCountModeLabel("Batch Mode");
        m_layout.showControl(m_ui.btNext, false);
        m_view.setIDLabel("Source Code:");
        m_view.setlblIDVH(true);
        m_view.setBatchNo("1");
        m_view.setPacketNo("1");
        m_view.setCounter("0");
        m_layout.showControl(m_ui.tbIDinput, true);
        m_view.focusIdEntry();
    } else {
        const CountSession::RowId row = m_rows.addEntryRow({});
        cp.SourceID = "B0" + QString::number(m_cs.rowCount + 1);
        m_session->setCell(row, rowlayout::batch().sourceId, cp.SourceID);
        m_view.setPacketNo("1");
        m_view.setBatchNo("1");
        m_view.setCounter("0");
        m_dialogs.packetEntryForm()->setSourceID(cp.SourceID);
        m_layout.layOutCountingScreen();
        m_layout.hideStartButtons();
        showCountModeLabel("Batch Mode");
        m_view.setNextVH(true);
        batchCount();
        // Arming a plan clears countEnded. "Next" is disabled only then, so it stays usable when
        // nothing was entered.
        if (!m_cs.countEnded)
            m_ui.btNext->setEnabled(false);
    }

    if (m_card->ValveState() == CounterCard::ValveClosed)
        m_card->OpenValve();
}

// ---- Entering a batch plan ------------------------------------------------------------------------------

namespace {

void fillPacketRow(CountSession& session, CountSession::RowId row, const PacketEntry& e, const QString& substitute,
                   const QString& inventory) {
    // The seven values go into consecutive cells, starting at the batch layout's packetId column.
    session.setCells(row, rowlayout::batch().packetId,
                     {e.packetId, e.packetNo, e.noPacket, e.location, e.remark, substitute, inventory});
}

// The first batch of a plan is the one the card is armed for.
void takeFirstBatch(SettingsStore& cp, const PacketEntry& e) {
    cp.PacketID = e.packetId;
    cp.PacketNo = e.packetNo;
    cp.NoperPacket = e.noPacket;
    cp.Location = e.location;
    cp.Remark = e.remark;
    cp.Substitute = "";
    cp.Inventory = "";
}

} // namespace

// Arming does nothing but re-enable "Next" when packet entry ended with no batch.
void SetupFlows::batchCount() {
    enterPackets();
    armEnteredPlan();
}

void SetupFlows::enterPackets() {
    SettingsStore& cp = *m_cpData;
    const std::optional<IdMode> mode = cp.idMode;
    CountSession& session = *m_session;
    for (;;) {
        // The packet ID the form offers.
        PacketEntry preset;
        preset.sourceId = cp.SourceID;
        // The offered packet ID is locked in two cases. Without codes it is "P0" + (iBatchNo + 1).
        // When PacketBarcode's first element is 0 it is "P0" + (rowCount + 1). Otherwise the
        // operator types it.
        if (mode == IdMode::NoCodes) {
            preset.packetId = "P0" + QString::number(m_cs.iBatchNo + 1);
            preset.packetIdLocked = true;
        } else if (cp.PacketBarcode[0] == 0) {
            preset.packetId = "P0" + QString::number(m_cs.rowCount + 1);
            preset.packetIdLocked = true;
        }

        // The operator fills the form: "Ok" ends the plan, "Next" asks for another packet.
        const PacketAnswer a = m_dialogs.packetForm(preset);
        // "Ok" fills the current entry row without adding another. The first batch is red because
        // it is the one armed; later ones are blue-violet. Both counters then take the row in.
        if (a.button == PacketButton::Ok) {
            if (const CountSession::RowId entry = session.entryRow(); entry != CountSession::kNoRow) {
                if (m_cs.iBatchNo == 0) {
                    takeFirstBatch(cp, a.entry);
                    fillPacketRow(session, entry, a.entry, "", "");
                    session.setColour(entry, ResultList::red());
                } else {
                    fillPacketRow(session, entry, a.entry, cp.Substitute, cp.Inventory);
                    session.setColour(entry, ResultList::blueViolet());
                }
            }
            m_cs.iBatchNo += 1;
            m_cs.rowCount += 1;
            return;
        }
        if (a.button == PacketButton::Cancel)
            return dropEnteredPackets();

        // "Next": this batch is entered; a new entry row takes the next one, if the plan has room.
        if (!m_rows.planFits(m_cs.iBatchNo + 2))
            continue;
        if (m_cs.iBatchNo == 0)
            takeFirstBatch(cp, a.entry);
        if (const CountSession::RowId entry = session.entryRow(); entry != CountSession::kNoRow) {
            fillPacketRow(session, entry, a.entry, cp.Substitute, cp.Inventory);
            session.setColour(entry, ResultList::blueViolet());
            session.scrollTo(entry);
        }
        // Only packets ended with "Next" are added to myPackAl; the one ended with "Ok" is not.
        cp.myPackAl.append(a.entry.packetId);
        m_cs.rowCount += 1;
        const CountSession::RowId row = m_rows.addEntryRow({});
        // Without codes each new row gets its own source ID. With codes every row of the plan
        // shares cp.SourceID.
        if (mode == IdMode::NoCodes)
            cp.SourceID = "B0" + QString::number(m_cs.rowCount + 1);
        session.setCell(row, rowlayout::batch().sourceId, cp.SourceID);
        m_cs.iBatchNo += 1;
        cp.Substitute = "";
        cp.Inventory = "";
        // Once a packet is taken, the source ID can no longer be changed.
        m_ui.tbIDinput->setEnabled(false);
    }
}

// The rows of this plan go, the entry row last.
void SetupFlows::dropEnteredPackets() {
    // The plan's rows form a block starting at index rowCount - iBatchNo, and each removal shifts
    // the next row into that place. For example, rowCount 5 and iBatchNo 2 remove index 3 twice,
    // leaving rowCount 3; the last removal at index 3 then takes the entry row.
    CountSession& session = *m_session;
    while (m_cs.iBatchNo > 0) {
        session.removeRow(session.rowAt(m_cs.rowCount - m_cs.iBatchNo));
        m_cs.rowCount = std::max(0, m_cs.rowCount - 1);
        m_cs.iBatchNo = std::max(0, m_cs.iBatchNo - 1);
        if (m_cpData->SourceBarcode[0] > 0)
            m_view.focusIdEntry();
    }
    session.removeRow(session.rowAt(m_cs.rowCount - m_cs.iBatchNo));
    // This happens after the entry row itself is removed, so the session keeps no entry row.
    session.setEntryRow(CountSession::kNoRow);
}

// The plan's first row current and armed, the feeder started; "Next" again when nothing was entered.
void SetupFlows::armEnteredPlan() {
    SettingsStore& cp = *m_cpData;
    CountSession& session = *m_session;
    const rowlayout::Columns& c = rowlayout::batch();
    // The plan's rows of this source.
    const CountSession::RowId entry = session.entryRow();
    // After "Ok" the entry row still exists and holds the last packet, so its source cell names
    // the plan's source. cp.SourceID is used only when no entry row remains.
    m_cs.subBatchNo =
        m_rows.sourceRows(entry != CountSession::kNoRow ? session.cell(entry, c.sourceId) : cp.SourceID);

    // Nothing was entered (for example, after "Cancel"): nothing is armed and "Next" is offered
    // again.
    if (m_cs.iBatchNo <= 0) {
        m_ui.btNext->setEnabled(true);
        return;
    }
    const bool single = m_cs.iBatchNo == 1;
    m_cs.fCountMode = single ? CountMode::SingleBatch : CountMode::MultipleBatch;
    showCountModeLabel(single ? "SingleBatch Mode" : "MultipleBatch Mode");
    if (m_card->ValveState() == CounterCard::ValveClosed)
        m_card->OpenValve();
    // Counting begins at the first row number of the plan.
    m_rows.startRow(m_cs.planRowNumbers[0]);
    if (const CountSession::RowId current = session.currentRow(); current != CountSession::kNoRow) {
        session.setColour(current, ResultList::red());
        // The row's packet number is kept in PacketNo, and "| 1" is appended to the shown cell,
        // for example "12" becomes "12| 1".
        cp.PacketNo = session.cell(current, c.packetNo);
        session.setCell(current, c.packetNo, cp.PacketNo + "| 1");
        session.scrollTo(current);
    }
    m_engine->adjustSpeed();

    m_ui.tbIDinput->setEnabled(false);
    m_view.setDone(true);
    m_view.setDump(false);
    // The card and the shown counter both start from zero for the armed batch.
    m_card->SetCount(0);
    m_view.setCounter("0");
    m_view.setSampleState("Counting...", ResultList::green());
    if (cp.idMode == IdMode::NoCodes)
        m_view.setinputVH(false);

    ui::sleepMs(100);
    m_view.setFeedSpeedenable(false);
    // countEnded is cleared just before the feeder starts at the high speed. resultsSaved is
    // cleared so that the plan's rows count as unsaved.
    m_cs.countEnded = false;
    m_view.setFeedSpeed(cp.feedSpeed_h());
    m_feeder.start(cp.feedSpeed_h());
    m_cs.resultsSaved = false;
}

// ---- Arming a pre-arranged plan ------------------------------------------------------------------------

bool SetupFlows::startCount_Batch(int) {
    // This arms a plan whose rows and planRowNumbers are already in place; the int argument is not
    // read. The mode is chosen by iBatchNo exactly as in armEnteredPlan.
    SettingsStore& cp = *m_cpData;
    const bool single = m_cs.iBatchNo == 1;
    m_cs.fCountMode = single ? CountMode::SingleBatch : CountMode::MultipleBatch;
    showCountModeLabel(single ? "SingleBatch Mode" : "MultipleBatch Mode");

    m_cs.iCurrentNo = 0;
    if (m_card->ValveState() == CounterCard::ValveClosed)
        m_card->OpenValve();
    m_card->SetCloseDelay(cp.iDelaytime);

    m_rows.startRow(m_cs.planRowNumbers[0]);
    m_session->setRowColour(ResultList::red());
    m_ui.tbIDinput->setEnabled(false);
    m_view.setDone(true);
    m_view.setDump(false);
    m_view.setCounter("0");
    m_view.setSampleState("Counting...", ResultList::green());
    m_cs.oldCount = 0;
    m_cs.countEnded = false;
    m_cs.resultsSaved = false;

    ui::sleepMs(50);
    // A feed speed field showing "0" is refilled with the crop's high speed before the feeder
    // starts.
    if (m_ui.tbFeedSpeed->text() == "0")
        m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());
    // The feeder's answer is accepted when it is within one of the requested speed, for example 31
    // for "30". Anything else shows " Start failed !" and returns false.
    if (withinOne(m_feeder.start(cp.feedSpeed_h()), cp.feedSpeed_h()))
        return true;
    m_layout.showMessage({" Start failed !"});
    return false;
}
