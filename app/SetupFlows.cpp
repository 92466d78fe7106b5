// The count set-ups of the start screen: sign-in, crop and set-up sheet, "Totalize Count",
// "Batch Count", the packet entry of a batch plan and the arming of a plan.
#include "app/SetupFlows.h"

#include "app/ResultList.h"
#include "app/StationScreen.h"
#include "core/CountMode.h"
#include "core/CountState.h"

#include "core/CountingEngine.h"
#include "core/CountingRules.h"
#include "devices/CounterCard.h"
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

constexpr const char* kLogIn = "Log In";
constexpr const char* kLogOut = "Log Out";

bool withinOne(int answer, const QString& sent) {
    const auto v = countrules::wholeNumber(sent);
    return v && answer >= *v - 1 && answer <= *v + 1;
}

} // namespace

SetupFlows::SetupFlows(StationScreen& screen, const ScreenControls& controls)
    : StationParts(screen, controls) {}

// ---- Sign-in -----------------------------------------------------------------------------------------

bool SetupFlows::signIn(const QString& prompt) {
    if (m_ui.btSignInOut->text() != kLogIn)
        return true;
    const std::optional<QString> name = m_screen.askOperator(prompt);
    if (!name)
        return false;
    const QString who = name->isEmpty() ? QStringLiteral("001") : *name;
    SettingsStore::Operator_Name.set(who);
    m_ui.operatorToolStripMenuItem->setText("Operator: " + who);
    m_ui.operatorToolStripMenuItem->setVisible(true);
    return true;
}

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
        const std::optional<QString> name = m_screen.askOperator("Operator: ");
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
    for (;;) {
        const QString flag = m_screen.cropListDialog(mode);
        if (flag == "Back")
            return false;
        if (mode == 1 && flag == "storePrm") {
            *ranStoredProgram = true;
            return true;
        }
        if (const std::optional<SetupValues> v = m_screen.setupSheetDialog(mode)) {
            m_cpData->setfeedSpeed_h(v->high);
            m_cpData->setfeedSpeed_l(v->low);
            m_cpData->setSensi(v->sensi);
            return true;
        }
    }
}

void SetupFlows::startCountingThread() {
    ui::sleepMs(100);
    m_screen.startSendThread();
}

void SetupFlows::showCountModeLabel(const QString& text) {
    m_ui.lblCountMode->setText(text);
    m_screen.showControl(m_ui.lblCountMode, true);
}

CountSession::RowId SetupFlows::addEntryRow(const QStringList& cells) {
    const CountSession::RowId row = m_session->addRow(m_cs.rowCount + 1, cells);
    m_session->setEntryRow(row);
    m_session->scrollTo(row);
    return row;
}

void SetupFlows::storeRowRemainder(const QString& sourceId, const QString& remainder) {
    m_cpData->Inventory = remainder;
    m_cpData->storeRemainder(sourceId, QDateTime::currentDateTime());
}

// ---- "Totalize Count" --------------------------------------------------------------------------------

void SetupFlows::Totalize_Click() {
    for (;;) {
        if (!signIn("Operator:"))
            return;
        bool stored = false;
        if (chooseCropAndSheet(0, &stored))
            break;
        if (!goBackFromCropList())
            return;
    }

    m_ui.btSignInOut->setText(kLogOut);
    m_screen.showControl(m_ui.btSignInOut, false);
    startCountingThread();

    SettingsStore& cp = *m_cpData;
    m_cs.fCountMode = CountMode::Totalize;
    m_screen.listControl();
    m_screen.hideFirstItems();
    m_screen.disablemenuItem();
    showCountModeLabel("Totalize Count");
    m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());

    // The valve stays open for the whole totalize count.
    m_card->CloseValveAtCountAndZeroCounter(0);
    ui::sleepMs(50);
    m_card->OpenValve();
    // Seeds the card counted before (a speed test, the Counter State screen) are no source's.
    m_screen.zeroCount();

    if (cp.idMode == IdMode::NoCodes) {
        m_cs.iCurrentNo = 1;
        m_cs.sourceId.set("S0001");
        const CountSession::RowId row = addEntryRow({"S0001", cp.Cropname, "", "", ""});
        m_session->setCurrentRow(row);
        m_screen.setCounter("0");
        m_session->setColour(row, ResultList::red());
        m_screen.setDone(false);
        m_cs.countEnded = false; // the engine shows the count; the feeder waits for "Start"
        m_ui.btStart->setText("Start");
        m_screen.showControl(m_ui.btStart, true);
        m_screen.focusOn(m_ui.btStart);
        m_cs.rowCount += 1;
        m_cs.iBatchNo = 0;
    } else {
        m_screen.putOnScreen(m_ui.lblID, true);
        m_screen.putOnScreen(m_ui.tbIDinput, true);
        m_screen.setlblIDVH(true);
        m_screen.setIDLabel("Source Code:");
        m_ui.btStart->setText("Pause");
        m_screen.setSampleState("Waiting...", m_screen.sampleStateOrigColor());
        m_screen.showControl(m_ui.btStart, false);
        m_screen.focusIdEntry();
    }
}

// ---- "Batch Count" -----------------------------------------------------------------------------------

void SetupFlows::Batch_Click() {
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
    m_screen.showControl(m_ui.btSignInOut, false);
    m_card->SetCloseDelay(cp.iDelaytime);

    m_cs.fCountMode = cp.iBacNo > 1 ? CountMode::MultipleBatch : CountMode::PacketEntryForm;
    showCountModeLabel("Batch Mode");
    m_screen.setSampleState("Waiting...", m_screen.sampleStateOrigColor());
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    // A new packet entry form: the packet IDs of the last one are forgotten.
    cp.myPackAl.clear();
    m_screen.packetEntryForm() = std::make_shared<PacketEntryForm>(&m_screen.mainWindow());
    m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());
    startCountingThread();
    m_screen.disablemenuItem();
    m_ui.btDump->setEnabled(true);

    if (const auto id = cp.idMode; id == IdMode::SourceCodes || id == IdMode::PacketCodes) {
        m_screen.listControl();
        m_screen.hideFirstItems();
        showCountModeLabel("Batch Mode");
        m_screen.showControl(m_ui.btNext, false);
        m_screen.setIDLabel("Source Code:");
        m_screen.setlblIDVH(true);
        m_screen.setBatchNo("1");
        m_screen.setPacketNo("1");
        m_screen.setCounter("0");
        m_screen.showControl(m_ui.tbIDinput, true);
        m_screen.focusIdEntry();
    } else {
        const CountSession::RowId row = addEntryRow({});
        cp.SourceID = "B0" + QString::number(m_cs.rowCount + 1);
        m_session->setCell(row, rowlayout::batch().sourceId, cp.SourceID);
        m_screen.setPacketNo("1");
        m_screen.setBatchNo("1");
        m_screen.setCounter("0");
        m_screen.packetEntryForm()->setSourceID(cp.SourceID);
        m_screen.listControl();
        m_screen.hideFirstItems();
        showCountModeLabel("Batch Mode");
        m_screen.setNextVH(true);
        batchCount();
        if (!m_cs.countEnded)
            m_ui.btNext->setEnabled(false);
    }

    if (m_card->ValveState() == CounterCard::ValveClosed)
        m_card->OpenValve();
}

// ---- Entering a batch plan ------------------------------------------------------------------------------

void SetupFlows::batchCount() {
    SettingsStore& cp = *m_cpData;
    const std::optional<IdMode> mode = cp.idMode;
    CountSession& session = *m_session;
    const rowlayout::Columns& c = rowlayout::batch();
    auto fillRow = [&](CountSession::RowId row, const PacketEntry& e, const QString& substitute,
                       const QString& inventory) {
        session.setCells(row, c.packetId,
                         {e.packetId, e.packetNo, e.noPacket, e.location, e.remark, substitute, inventory});
    };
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
        if (mode == IdMode::NoCodes) {
            preset.packetId = "P0" + QString::number(m_cs.iBatchNo + 1);
            preset.packetIdLocked = true;
        } else if (cp.PacketBarcode[0] == 0) {
            preset.packetId = "P0" + QString::number(m_cs.rowCount + 1);
            preset.packetIdLocked = true;
        }

        // 2.
        const PacketAnswer a = m_screen.packetFormDialog(preset);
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
            m_cs.rowCount += 1;
            break;
        }
        if (a.button == PacketButton::Cancel) {
            // The rows of this plan go, the entry row last.
            while (m_cs.iBatchNo > 0) {
                session.removeRow(session.rowAt(m_cs.rowCount - m_cs.iBatchNo));
                m_cs.rowCount = std::max(0, m_cs.rowCount - 1);
                m_cs.iBatchNo = std::max(0, m_cs.iBatchNo - 1);
                if (cp.SourceBarcode[0] > 0)
                    m_screen.focusIdEntry();
            }
            session.removeRow(session.rowAt(m_cs.rowCount - m_cs.iBatchNo));
            session.setEntryRow(CountSession::kNoRow);
            break;
        }

        // "Next": this batch is entered; a new entry row takes the next one, if the plan has room.
        if (!m_screen.planFits(m_cs.iBatchNo + 2))
            continue;
        if (m_cs.iBatchNo == 0)
            takeFirstBatch(a.entry);
        if (const CountSession::RowId entry = session.entryRow(); entry != CountSession::kNoRow) {
            fillRow(entry, a.entry, cp.Substitute, cp.Inventory);
            session.setColour(entry, ResultList::blueViolet());
            session.scrollTo(entry);
        }
        cp.myPackAl.append(a.entry.packetId);
        m_cs.rowCount += 1;
        const CountSession::RowId row = addEntryRow({});
        if (mode == IdMode::NoCodes)
            cp.SourceID = "B0" + QString::number(m_cs.rowCount + 1);
        session.setCell(row, c.sourceId, cp.SourceID);
        m_cs.iBatchNo += 1;
        cp.Substitute = "";
        cp.Inventory = "";
        m_ui.tbIDinput->setEnabled(false);
    }

    // 6.
    const CountSession::RowId entry = session.entryRow();
    m_cs.subBatchNo =
        m_screen.getsubBatchNo(entry != CountSession::kNoRow ? session.cell(entry, c.sourceId) : cp.SourceID);

    // 7. Arm the plan.
    if (m_cs.iBatchNo <= 0) {
        m_ui.btNext->setEnabled(true);
        return;
    }
    const bool single = m_cs.iBatchNo == 1;
    m_cs.fCountMode = single ? CountMode::PacketEntryForm : CountMode::MultipleBatch;
    showCountModeLabel(single ? "SingleBatch Mode" : "MultipleBatch Mode");
    if (m_card->ValveState() == CounterCard::ValveClosed)
        m_card->OpenValve();
    m_screen.startRow(m_cs.planRowNumbers[0]);
    if (const CountSession::RowId current = session.currentRow(); current != CountSession::kNoRow) {
        session.setColour(current, ResultList::red());
        cp.PacketNo = session.cell(current, c.packetNo);
        session.setCell(current, c.packetNo, cp.PacketNo + "| 1");
        session.scrollTo(current);
    }
    m_engine->adjustSpeed();

    m_ui.tbIDinput->setEnabled(false);
    m_screen.setDone(true);
    m_screen.setDump(false);
    m_card->SetCount(0);
    m_screen.setCounter("0");
    m_screen.setSampleState("Counting...", ResultList::green());
    if (mode == IdMode::NoCodes)
        m_screen.setinputVH(false);

    ui::sleepMs(100);
    m_screen.setFeedSpeedenable(false);
    m_cs.countEnded = false;
    m_screen.setFeedSpeed(cp.feedSpeed_h());
    m_screen.startFeeder(cp.feedSpeed_h());
    m_cs.resultsSaved = false;
}

// ---- Arming a pre-arranged plan ------------------------------------------------------------------------

bool SetupFlows::startCount_Batch(int) {
    SettingsStore& cp = *m_cpData;
    const bool single = m_cs.iBatchNo == 1;
    m_cs.fCountMode = single ? CountMode::PacketEntryForm : CountMode::MultipleBatch;
    showCountModeLabel(single ? "SingleBatch Mode" : "MultipleBatch Mode");

    m_cs.iCurrentNo = 0;
    if (m_card->ValveState() == CounterCard::ValveClosed)
        m_card->OpenValve();
    m_card->SetCloseDelay(cp.iDelaytime);

    m_screen.startRow(m_cs.planRowNumbers[0]);
    m_session->setRowColour(ResultList::red());
    m_ui.tbIDinput->setEnabled(false);
    m_screen.setDone(true);
    m_screen.setDump(false);
    m_screen.setCounter("0");
    m_screen.setSampleState("Counting...", ResultList::green());
    m_cs.oldCount = 0;
    m_cs.countEnded = false;
    m_cs.resultsSaved = false;

    ui::sleepMs(50);
    if (m_ui.tbFeedSpeed->text() == "0")
        m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());
    if (withinOne(m_screen.startFeeder(cp.feedSpeed_h()), cp.feedSpeed_h()))
        return true;
    m_screen.showMessage({" Start failed !"});
    return false;
}
