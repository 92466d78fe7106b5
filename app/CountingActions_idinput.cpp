// The ID input box: a scanner types the code and ends it with Enter. With no count running the code
// is a source code that sets up the count of that source; during a count it is a packet code.
#include "app/CountingActions.h"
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
#include "core/CountSession.h"

#include "core/CountingRules.h"
#include "devices/CounterCard.h"
#include "dialogs/PacketEntryForm.h"
#include "store/NameRules.h"
#include "store/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

namespace {
constexpr const char* kFormatError = "BarCode format does not match !";
} // namespace

// Every format or identity failure in this file ends here, and the ID box gets focus back for the
// next scan.
void CountingActions::idError(const QString& text) {
    m_layout.showMessage({text + " Please Exit Program !"});
    m_view.focusIdEntry();
}

// countEnded decides how the scan is read: while no count runs it names a source, and during a
// count it is a packet code.
void CountingActions::tbIDinput_Enter() {
    const QString code = m_ui.tbIDinput->text();
    if (m_cs.countEnded)
        idSourceCode(code);
    else
        idPacketCode(code);
}

// A refused name stops the scan unless a prepared file has already taken its first code
// (iCodeinput_Flag not 0); in that case the code is a packet code and is passed on.
void CountingActions::idSourceCode(const QString& code) {
    // A source code the files would read back as a comment; a prepared file's first packet code is no name.
    if (const auto why = names::refusal(code);
        why && (m_cs.fCountMode != CountMode::PreparedFile || m_cs.iCodeinput_Flag == 0)) {
        m_layout.showMessage({*why});
        return m_view.focusIdEntry();
    }
    SettingsStore& cp = *m_cpData;
    // A failed zeroing is only reported; the set-up still goes on.
    if (!m_card->SetCount(0))
        m_layout.showMessage({"Clear counting number failed !"});

    const CountMode mode = m_cs.fCountMode;
    if (mode == CountMode::Totalize) {
        if (!cp.checkbarcodeFormat('0', 0, code))
            return idError(kFormatError);
        QStringList cells;
        // SourceBarcode[0] decides how many cells the new row gets. 1 gives the source ID and the
        // selected crop's first parameter, 2 the crop name, 3 adds the location and 4 adds the
        // remark. Any other value leaves the row with no cells.
        switch (cp.SourceBarcode[0]) {
        case 1:
            cells = {cp.SourceID, cp.cropParam[size_t(cp.iSelected())][0], "", "", ""};
            break;
        case 2:
            cells = {cp.SourceID, cp.Cropname, "", "", ""};
            break;
        case 3:
            cells = {cp.SourceID, cp.Cropname, cp.Location, "", ""};
            break;
        case 4:
            cells = {cp.SourceID, cp.Cropname, cp.Location, "", cp.Remark};
            break;
        default:
            break;
        }
        const CountSession::RowId row = m_rows.addEntryRow(cells);
        m_ui.lblBarcodeTotal->clear();
        m_ui.tbIDinput->setEnabled(false);
        ++m_cs.countEpoch; // zeroed above
        const int answer = m_feeder.start(cp.feedSpeed_h());
        const auto high = countrules::wholeNumber(cp.feedSpeed_h());
        // The start is taken only if the card's answer is within one of the high speed. For
        // example, a high speed of 120 accepts 119 to 121. A speed that is not a whole number
        // always fails.
        if (high && answer >= *high - 1 && answer <= *high + 1) {
            m_session->setCurrentRow(row);
            m_cs.sourceId.set(cp.SourceID);
            m_cs.countEnded = false;
            m_session->setColour(row, ResultList::red());
            m_cs.rowCount += 1;
            m_cs.iCurrentNo = 1;
            m_cs.iBatchNo = 0;
            m_view.setSampleState("Counting...", ResultList::green());
            m_view.setDone(true);
            m_cs.resultsSaved = false;
            m_view.setDump(false);
            // Only "Start" flips; a button already reading "Pause" stays as it is.
            if (m_ui.btStart->text() == "Start")
                m_ui.btStart->setText("Pause");
            m_layout.showControl(m_ui.btStart, true);
            m_layout.showControl(m_ui.lblID, false);
            if (m_ui.tbFeedSpeed->text() == "0")
                m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());
        } else {
            m_layout.showMessage({"Start failed! Try again !"});
            // The row added above is removed, so the list keeps no source that never started.
            m_session->removeRow(row);
            m_view.focusIdEntry(); // enabled and emptied for the next scan
        }
        return;
    }

    if (mode == CountMode::SingleBatch || mode == CountMode::MultipleBatch) {
        // Position 0 checks the code as a source code; idPacketCode checks position 1 with the
        // same mode character.
        if (!cp.checkbarcodeFormat(QChar(toChar(mode)), 0, code))
            return idError(kFormatError);
        const CountSession::RowId row = m_rows.addEntryRow({cp.SourceID});
        m_view.setBatchNo("1");
        m_view.setPacketNo("1");
        if (cp.idMode == IdMode::PacketCodes) {
            // If the plan cannot be arranged, the row just added is removed and the operator scans
            // again.
            if (!m_rows.arrangePlan(mode)) {
                m_session->removeRow(row);
                m_view.focusIdEntry();
                return;
            }
            // With iCodeinput_Flag at 1, later scans are read as packet codes, and the list shows
            // the plan's first row.
            m_cs.iCodeinput_Flag = 1;
            m_session->scrollTo(m_session->findRow(m_cs.planRowNumbers[0]));
            m_view.setIDLabel("Packet Code:");
            m_setup.startCount_Batch(m_cs.iBatchNo);
            m_view.focusIdEntry();
        } else {
            cp.PacketID = code;
            cp.myPackAl.clear();
            // The form lives only while batchCount runs: it is made here, handed its source ID,
            // then released, and myPackAl is emptied before and after.
            m_dialogs.packetEntryForm() = std::make_shared<PacketEntryForm>(&m_window);
            m_dialogs.packetEntryForm()->setSourceID(cp.SourceID);
            m_setup.batchCount();
            m_dialogs.packetEntryForm().reset();
            cp.myPackAl.clear();
        }
        return;
    }
    if (mode == CountMode::PreparedFile) {
        // A source code, or in identification mode '2' the packet code of its first row.
        if (m_cs.iCodeinput_Flag == 0)
            m_prepared.sourceCode(code);
        else
            m_prepared.packetCode(code, false);
    }
}

void CountingActions::idPacketCode(const QString& code) {
    SettingsStore& cp = *m_cpData;
    const CountMode mode = m_cs.fCountMode;
    // Prepared files handle the packet themselves (true marks a scan made during a count); modes
    // other than the batch ones ignore it.
    if (mode == CountMode::PreparedFile)
        return m_prepared.packetCode(code, true);
    if (mode != CountMode::SingleBatch && mode != CountMode::MultipleBatch)
        return;
    if (!cp.checkbarcodeFormat(QChar(toChar(mode)), 1, code))
        return idError(kFormatError);
    // bIDFlag records whether the packet belongs to the current source; a mismatch leaves it
    // false.
    if (cp.SourceID != cp.PacketSID) {
        m_cs.bIDFlag = false;
        return idError("ID does not Match!");
    }
    m_cs.bIDFlag = true;
    const bool valveClosed = m_card->ValveState() == CounterCard::ValveClosed;
    const int packet = m_cs.iPacket;
    const int packets = m_cs.rowPackets;

    if (mode == CountMode::MultipleBatch) {
        // In a multiple batch, a packet below the row's count is simply marked. At or past the
        // row's count with the valve closed, the packet is written to the row whose sample waits
        // in the chamber.
        if (packet < packets) {
            m_view.setSampleState("Barcode Ok", ResultList::red());
            m_session->setPacketID(cp.PacketID);
            m_session->setRemark("");
        } else if (valveClosed && m_cs.iCurrentNo <= m_cs.iBatchNo) {
            // The sample waiting in the chamber belongs to the row before the current one; while the
            // plan's first row is counted there is none, and the sample is the current row's.
            // That row is written by its identity: the current row, which the engine writes, stays.
            CountSession& session = *m_session;
            CountSession::RowId sampleRow = session.currentRow();
            const int pos = m_cs.iCurrentNo - 1;
            if (pos >= 0 && pos < CountState::kMaxPlanRows)
                sampleRow = session.findRow(m_cs.planRowNumbers[size_t(pos)]);
            m_view.setSampleState("Barcode Ok,Sample Ready", ResultList::red());
            session.setCell(sampleRow, rowlayout::batch().packetId, cp.PacketID);
            session.setCell(sampleRow, rowlayout::batch().remarks, "");
            session.scrollTo(session.currentRow());
        } else {
            m_view.setSampleState(m_cs.iCurrentNo > m_cs.iBatchNo ? "Barcode Ok,Samply Ready"
                                                                    : "Barcode Ok",
                                    ResultList::red());
            m_session->setPacketID(cp.PacketID);
            m_session->setRemark("");
        }
    } else {
        // In a single batch, a closed valve asks for the sample to be discharged. While the
        // sample-ready prompt is open, the text goes into that prompt instead.
        if (packet <= packets) {
            if (valveClosed) {
                if (m_prompts.sprdOpen())
                    m_prompts.setSampleInfo("Barcode Ok,Discharge Sample !");
                else
                    m_view.setSampleState("Barcode Ok,Discharge Sample !", ResultList::red());
            } else {
                m_view.setSampleState("Barcode Ok", ResultList::red());
            }
        } else {
            m_view.setSampleState(valveClosed ? "Barcode Ok,Samply Ready" : "Barcode Ok",
                                    ResultList::red());
        }
        m_session->setPacketID(cp.PacketID);
        m_session->setRemark("");
    }
    // Only an accepted packet disables the box; failures return earlier and leave it focused.
    m_ui.tbIDinput->setEnabled(false);
}
