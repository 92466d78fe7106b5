// The operator's buttons on the counting screen: "Start"/"Pause", "Next Count", "Done" (with the
// substitute), "Dump", "More..." (and the way home), "Next".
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

#include "core/CountingEngine.h"
#include "app/SaveResults.h"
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

using stationdialogs::MoreAnswer;
using stationdialogs::SubstituteAnswer;

namespace {
const rowlayout::Columns& kRow = rowlayout::batch();
} // namespace

CountingActions::CountingActions(const StationParts& parts, SetupFlows& setup, PreparedFileFlow& prepared)
    : StationCollaborator(parts), m_setup(setup), m_prepared(prepared) {}

// ---- "Start" / "Pause" ---------------------------------------------------------------------------------

void CountingActions::btStart_Click() {
    const bool noCodes = m_cpData->idMode == IdMode::NoCodes;
    if (m_ui.btStart->text() == "Pause") {
        if (!m_feeder.stop()) {
            m_layout.showMessage({"Pause failed! Try again!"});
            return;
        }
        m_ui.btStart->setText("Start");
        if (noCodes)
            m_layout.showControl(m_ui.btGoNext, false);
        m_view.setSampleState("Waiting...", m_view.sampleStateOrigColor());
        return;
    }

    if (m_cs.countEnded) {
        if (noCodes) {
            SettingsStore& cp = *m_cpData;
            const QString source = "S000" + QString::number(m_cs.rowCount + 1);
            m_cs.sourceId.set(source);
            const CountSession::RowId row =
                m_rows.addEntryRow({source, cp.Cropname, cp.Location, "", cp.Remark});
            m_session->setCurrentRow(row);
            m_session->setColour(row, ResultList::red());
            m_ui.btDump->setEnabled(false);
            m_feeder.zeroCount();
            m_cs.oldCount = 0;
            m_cs.iCurrentNo = 1;
            m_cs.rowCount += 1;
        }
        m_cs.countEnded = false;
    }
    m_view.setDone(true);
    m_view.setDump(false);
    m_feeder.start(m_ui.tbFeedSpeed->text()); // answer not used
    m_ui.btStart->setText("Pause");
    m_ui.lblBarcodeTotal->clear();
    m_layout.focusOn(m_ui.btStart);
    if (noCodes)
        m_layout.showControl(m_ui.btGoNext, true);
    m_view.setSampleState("Counting...", ResultList::green());
    m_cs.resultsSaved = false;
}

// ---- "Next Count"
// ------------------------------------------------------------------------------------------

void CountingActions::btGoNext_Click() {
    SettingsStore& cp = *m_cpData;
    // The current source is finished with what the card counted once the feeder stopped.
    m_feeder.stop();
    const QString counted = m_feeder.countAfterStop();
    if (m_session->entryRow() != CountSession::kNoRow) {
        m_rows.finishTotalizeRow(counted);
    }

    // The next source starts at once.
    m_view.setDump(true);
    m_view.setDone(false);
    m_cs.countEnded = false;
    const QString source = "S000" + QString::number(m_cs.rowCount + 1);
    m_cs.sourceId.set(source);
    const CountSession::RowId row = m_rows.addEntryRow({source, cp.Cropname, cp.Location, "", cp.Remark});
    m_session->setCurrentRow(row);
    m_session->setColour(row, ResultList::red());
    m_ui.btDump->setEnabled(false);

    // The card counts the new source from zero.
    m_feeder.zeroCount();
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    m_cs.iCurrentNo = 1;
    m_cs.rowCount += 1;
    m_ui.btStart->setText("Pause");
    m_layout.focusOn(m_ui.btStart);
    m_view.setDone(true);
    m_view.setDump(false);

    // The feeder runs again at the high speed once the card has settled.
    ui::sleepMs(500);
    m_feeder.start(cp.feedSpeed_h());
    m_view.setSampleState("Counting...", ResultList::green());
    m_cs.resultsSaved = false;
}

// ---- "Done"
// ------------------------------------------------------------------------------------------------

void CountingActions::btDone_Click() {
    SettingsStore& cp = *m_cpData;
    // The speed is asked before the stop, as the card has always seen it; only the stop's answer decides.
    m_card->GetSpeed();
    if (!m_feeder.stop()) {
        m_layout.showMessage({"Stepper motor stop failed !"});
    } else if (m_cs.fCountMode == CountMode::Totalize) {
        finishTotalizeSource();
    } else if (cp.idMode == IdMode::SourceCodes) {
        offerSubstitute();
    } else {
        m_engine->noSubstitute();
        m_ui.tbFeedSpeed->setEnabled(true);
    }
    if (!m_ui.saveAsToolStripMenuItem->isEnabled())
        m_view.setSaveas(true);
}

// "Done" in a totalize count: the source's row gets what the card counted, and the next source waits.
void CountingActions::finishTotalizeSource() {
    SettingsStore& cp = *m_cpData;
    // Polling stops first, so the engine cannot show a count from before the card was zeroed.
    m_cs.countEnded = true;
    const QString counted = m_feeder.countAfterStop();
    const CountSession::RowId entry = m_session->entryRow();
    if (counted != "0") {
        if (entry != CountSession::kNoRow) {
            m_rows.finishTotalizeRow(counted);
        }
    } else if (entry != CountSession::kNoRow) {
        // Nothing was counted: the row goes, and no remainder is recorded for it (a source
        // counted earlier would lose its real remainder).
        m_session->removeRow(entry);
        m_cs.rowCount = std::max(0, m_cs.rowCount - 1);
        cp.Inventory = counted;
    }
    m_view.setFeedSpeed("0");
    m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());
    m_feeder.zeroCount();
    if (cp.idMode == IdMode::NoCodes) {
        m_layout.showControl(m_ui.btGoNext, false);
        m_ui.btStart->setText("Start");
        m_layout.focusOn(m_ui.btStart);
    } else {
        m_view.setlblIDVH(true);
        m_layout.showControl(m_ui.btStart, false);
        m_view.focusIdEntry();
    }
    m_view.setSampleState("Waiting", m_view.sampleStateOrigColor());
    m_cs.iCurrentNo = 0;
    m_view.setDump(true);
    m_view.setDone(false);
    m_cs.countEnded = true;
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
}

// "Done" in a batch with source codes: the rest of the source may be counted with another seed.
void CountingActions::offerSubstitute() {
    SettingsStore& cp = *m_cpData;
    if (m_dialogs.askQuestion("Substitute ?", "Use another seed to finish this batch count")) {
        m_cs.b_substituteFlag = true;
        // The engine rests while the operator clears the chamber and picks the substitute: the
        // open gate must not be taken for the end of an overfill.
        const bool wasDone = m_cs.countEnded;
        m_cs.countEnded = true;
        m_prompts.showMessageFrame({"Lift Discharge Bar", "to clear bottom chamber", "before going to next step"});
        ui::waitUntil([this] { return !m_prompts.messFrameOpen(); });

        CountSession& session = *m_session;
        const CountSession::RowId counted = session.currentRow();
        const QString packetsBefore = session.cell(counted, kRow.packetNo);
        if (counted != CountSession::kNoRow) {
            const QString packet = m_ui.lblPacketNo->text();
            session.setCell(counted, kRow.packetNo, packetsBefore + "| " + packet);
            session.setCell(counted, kRow.remarks,
                            packet + "p" + " |" + QString::number(m_card->GetCount()));
        }
        const SubstituteAnswer s = m_dialogs.substitute();
        if (s.ok) {
            cp.sSubsti = s.code;
            const int left = m_cs.subBatchNo - m_cs.iCurrentNo;
            for (int k = 0; k < left; ++k) {
                const int pos = m_cs.iCurrentNo + k;
                if (pos < 0 || pos >= CountState::kMaxPlanRows)
                    break;
                const CountSession::RowId row = session.findRow(m_cs.planRowNumbers[size_t(pos)]);
                if (row != CountSession::kNoRow && !session.isChecked(row))
                    session.setCell(row, kRow.substituteId,
                                    (s.matched ? "Matched. " : "not Matched ! ") + s.code);
            }
            m_card->SetCount(0);
            m_view.setCounter("0");
            m_cs.oldCount = 0;
            m_cs.newCount = 0;
            m_view.setDone(false);
            m_view.setFeedSpeed(cp.feedSpeed_h());
            m_feeder.start(cp.feedSpeed_h());
            m_cs.countEnded = wasDone;
            m_cs.b_substituteFlag = false;
        } else {
            // noSubstitute appends the packet display itself: the packets cell gets it once.
            if (counted != CountSession::kNoRow && session.currentRow() == counted)
                session.setCell(counted, kRow.packetNo, packetsBefore);
            m_engine->noSubstitute();
            m_cs.b_substituteFlag = false;
        }
    } else {
        m_engine->noSubstitute();
    }
}

// ---- "Dump"
// ------------------------------------------------------------------------------------------------

void CountingActions::btDump_Click() {
    m_cs.idumpFlag = true;
    m_view.setMore(false);
    m_cs.feeder.allow(); // the operator's own start of the feeder
    m_engine->Dump("Dumping and Clean...");
}

// ---- "More..."
// -----------------------------------------------------------------------------------------------

void CountingActions::btMore_Click() {
    SettingsStore& cp = *m_cpData;
    const bool totalize = m_cs.fCountMode == CountMode::Totalize;
    const QChar mode =
        totalize
            ? QChar('0')
            : (m_ui.btDone->isEnabledTo(m_window.centralWidget()) ? QChar('1') : QChar('0'));
    const MoreAnswer more = m_dialogs.more(m_card, mode, m_ui.lblCountNo->text(), m_card->ValveState());
    if (!more.homePage) {
        if (totalize)
            m_view.setCounter(more.count);
        m_view.focusIdEntry();
        return;
    }

    auto emptyCard = [this] {
        if (m_card->ValveState() == CounterCard::ValveClosed)
            m_card->OpenValve();
        m_feeder.zeroCount();
    };
    // The feeder stops before anything waits for the operator, and stays stopped.
    const bool wasFeeding = m_feeder.runs();
    m_cs.countEnded = true;
    m_feeder.stop();
    if (!m_cs.resultsSaved) {
        if (m_dialogs.askQuestion("Data Has not been saved !", "Do you want to save ?")) {
            if (wasFeeding) {
                m_view.setFeedSpeed("0");
                const QString counted = totalize ? m_feeder.countAfterStop() : m_ui.lblCountNo->text();
                CountSession& session = *m_session;
                const CountSession::RowId current = session.currentRow();
                if (totalize) {
                    if (session.entryRow() != CountSession::kNoRow) {
                        m_rows.finishTotalizeRow(counted);
                    }
                } else if (current != CountSession::kNoRow) {
                    session.setCell(current, kRow.packetNo,
                                    session.cell(current, kRow.packetNo) + "/" + m_ui.lblPacketNo->text());
                    session.setCell(current, kRow.noPerPacket,
                                    session.cell(current, kRow.noPerPacket) + "/" + counted);
                    session.setCell(current, kRow.remarks, "inComplete");
                    session.setCell(current, kRow.remainder, "Empty");
                    session.setChecked(current, true);
                    cp.Inventory = "Empty";
                }
            }
            emptyCard();
            const ResultRows rows = m_session->rows();
            results::Prompts prompts;
            prompts.notice = [this](const QString& text) { m_layout.showMessage({text}); };
            prompts.question = [this](const QString& a, const QString& b) {
                return m_dialogs.askQuestion(a, b);
            };
            results::saveEfile(rows, m_cs, cp, prompts);
            // A save that was cancelled or failed still leaves the results in the counting data file.
            if (!m_cs.resultsSaved && !results::writeCount(rows, m_cs)) {
                m_layout.showMessage({results::kDataFileFailed});
                return; // the list stays on screen to be saved
            }
        } else {
            emptyCard();
            if (!results::writeCount(m_session->rows(), m_cs)) {
                m_layout.showMessage({results::kDataFileFailed});
                return;
            }
            m_cs.rowCount = 0;
        }
    } else {
        emptyCard();
    }

    m_life.backtoMainform();
    m_layout.showControl(m_ui.btSignInOut, true); // the operator stays signed in
    m_cs.iCodeinput_Flag = 0;
}

// ---- "Next"
// -------------------------------------------------------------------------------------------------

void CountingActions::btNext_Click() {
    SettingsStore& cp = *m_cpData;
    if (m_cs.fCountMode == CountMode::PreparedFile) {
        // The next source of the prepared file, or a further file (PreparedFileFlow).
        m_prepared.next();
        if (!m_cs.countEnded)
            m_ui.btNext->setEnabled(false);
        return;
    }
    if (cp.idMode != IdMode::NoCodes)
        return;
    // A batch count: the next plan, entered on the packet entry form.
    m_ui.tbFeedSpeed->setEnabled(false);
    m_cs.iBatchNo = 0;
    m_cs.iCountBatch = 0;
    const CountSession::RowId row = m_rows.addEntryRow({});
    cp.SourceID = "B0" + QString::number(m_cs.rowCount + 1);
    m_session->setCell(row, kRow.sourceId, cp.SourceID);
    m_view.setPacketNo("1");
    m_view.setBatchNo("1");
    m_view.setCounter("0");
    if (m_dialogs.packetEntryForm())
        m_dialogs.packetEntryForm()->setSourceID(cp.SourceID);
    m_setup.batchCount();
    if (!m_cs.countEnded)
        m_ui.btNext->setEnabled(false);
}
