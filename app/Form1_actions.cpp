// The operator's buttons on the counting screen: "Start"/"Pause", "Next Count", "Done" (with the
// substitute), "Dump", "More..." (and the way home), "Next" and the remote screen's "Exit".
#include "app/Form1.h"
#include "app/RemoteMode.h"

#include "core/CountingEngine.h"
#include "app/SaveResults.h"
#include "devices/CounterCard.h"
#include "dialogs/SingleBatch.h"
#include "platform/UiCall.h"
#include "store/cropData.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const rowlayout::Columns& kRow = rowlayout::batch();
constexpr int kStopSettleMs = 150;
} // namespace

// The card's count once the feeder has stopped, shown on the count display; what the display showed
// when the card does not answer.
QString Form1::cardCountAfterStop() {
    // Seeds already on their way past the sensor when the feeder stopped are counted too.
    ui::sleepMs(kStopSettleMs);
    const int count = readCardCount();
    if (count < 0)
        return lblCountNo->text();
    const QString text = QString::number(count);
    setCounter(text);
    return text;
}

// ---- "Start" / "Pause" ---------------------------------------------------------------------------------

void Form1::btStart_Click() {
    const bool noCodes = m_cpData->cMode == '0';
    if (btStart->text() == "Pause") {
        if (!stopFeeder()) {
            showMessage({"Pause failed! Try again!"});
            return;
        }
        btStart->setText("Start");
        if (noCodes)
            showControl(btGoNext, false);
        setSampleState("Waiting...", origColor);
        return;
    }

    if (m_cs.iDone) {
        if (noCodes) {
            cropData& cp = *m_cpData;
            const QString source = "S000" + QString::number(m_cs.iTotal + 1);
            m_cs.sSourceId.set(source);
            const CountSession::RowId row = addEntryRow({source, cp.Cropname, cp.Location, "", cp.Remark});
            m_session->setCurrentRow(row);
            m_session->setColour(row, ResultList::red());
            btDump->setEnabled(false);
            zeroCount();
            m_cs.oldCount = 0;
            m_cs.iCurrentNo = 1;
            m_cs.iTotal += 1;
        }
        m_cs.iDone = false;
    }
    setDone(true);
    setDump(false);
    startFeeder(tbFeedSpeed->text()); // answer not used
    btStart->setText("Pause");
    lblBarcodeTotal->clear();
    focusOn(btStart);
    if (noCodes)
        showControl(btGoNext, true);
    setSampleState("Counting...", ResultList::green());
    m_cs.iFile_Save = false;
}

// ---- "Next Count"
// ------------------------------------------------------------------------------------------

void Form1::btGoNext_Click() {
    cropData& cp = *m_cpData;
    // 1. The current source is finished with what the card counted once the feeder stopped.
    stopFeeder();
    const QString counted = cardCountAfterStop();
    if (m_session->entryRow() != CountSession::kNoRow) {
        finishTotalizeRow(counted);
    }

    // 2-3. The next source starts at once.
    setDump(true);
    setDone(false);
    m_cs.iDone = false;
    const QString source = "S000" + QString::number(m_cs.iTotal + 1);
    m_cs.sSourceId.set(source);
    const CountSession::RowId row = addEntryRow({source, cp.Cropname, cp.Location, "", cp.Remark});
    m_session->setCurrentRow(row);
    m_session->setColour(row, ResultList::red());
    btDump->setEnabled(false);

    // 4.
    zeroCount();
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    m_cs.iCurrentNo = 1;
    m_cs.iTotal += 1;
    btStart->setText("Pause");
    focusOn(btStart);
    setDone(true);
    setDump(false);

    // 5.
    ui::sleepMs(500);
    startFeeder(cp.feedSpeed_h());
    setSampleState("Counting...", ResultList::green());
    m_cs.iFile_Save = false;
}

// ---- "Done"
// ------------------------------------------------------------------------------------------------

void Form1::btDone_Click() {
    cropData& cp = *m_cpData;
    m_card->GetSpeed(); // answer not used
    if (!stopFeeder()) {
        showMessage({"Stepper motor stop failed !"});
    } else if (m_cs.fCountMode == CountMode::Totalize) {
        // Polling stops first, so the engine cannot show a count from before the card was zeroed.
        m_cs.iDone = true;
        const QString counted = cardCountAfterStop();
        const CountSession::RowId entry = m_session->entryRow();
        if (counted != "0") {
            if (entry != CountSession::kNoRow) {
                finishTotalizeRow(counted);
            }
        } else if (entry != CountSession::kNoRow) {
            // Nothing was counted: the row goes, and no remainder is recorded for it (a source
            // counted earlier would lose its real remainder).
            m_session->removeRow(entry);
            m_cs.iTotal = std::max(0, m_cs.iTotal - 1);
            cp.Inventory = counted;
        }
        setFeedSpeed("0");
        tbFeedSpeed->setText(cp.feedSpeed_h());
        zeroCount();
        if (cp.cMode == '0') {
            showControl(btGoNext, false);
            btStart->setText("Start");
            focusOn(btStart);
        } else {
            setlblIDVH(true);
            showControl(btStart, false);
            FocuseID();
        }
        setSampleState("Waiting", origColor);
        m_cs.iCurrentNo = 0;
        setDump(true);
        setDone(false);
        m_cs.iDone = true;
        m_cs.newCount = 0;
        m_cs.oldCount = 0;
    } else if (cp.cMode == '1') {
        if (askQuestion("Substitute ?", "Use another seed to finish this batch count")) {
            m_cs.b_substituteFlag = true;
            // The engine rests while the operator clears the chamber and picks the substitute: the
            // open gate must not be taken for the end of an overfill.
            const bool wasDone = m_cs.iDone;
            m_cs.iDone = true;
            messgF({"Lift Discharge Bar", "to clear bottom chamber", "before going to next step"});
            ui::waitUntil([this] { return !messFrameOpen(); });

            CountSession& session = *m_session;
            const CountSession::RowId counted = session.currentRow();
            const QString packetsBefore = session.cell(counted, kRow.packetNo);
            if (counted != CountSession::kNoRow) {
                const QString packet = lblPacketNo->text();
                session.setCell(counted, kRow.packetNo, packetsBefore + "| " + packet);
                session.setCell(counted, kRow.remarks, packet + "p" + " |" + QString::number(m_card->GetCount()));
            }
            const SubstituteAnswer s = substituteDialog();
            if (s.ok) {
                cp.sSubsti = s.code;
                const int left = m_cs.subBatchNo - m_cs.iCurrentNo;
                for (int k = 0; k < left; ++k) {
                    const int pos = m_cs.iCurrentNo + k;
                    if (pos < 0 || pos >= CountState::kMaxPlanRows)
                        break;
                    const CountSession::RowId row = session.findRow(m_cs.iCurbatch[size_t(pos)]);
                    if (row != CountSession::kNoRow && !session.isChecked(row))
                        session.setCell(row, kRow.substituteId,
                                        (s.matched ? "Matched. " : "not Matched ! ") + s.code);
                }
                m_card->SetCount(0);
                setCounter("0");
                m_cs.oldCount = 0;
                m_cs.newCount = 0;
                setDone(false);
                setFeedSpeed(cp.feedSpeed_h());
                startFeeder(cp.feedSpeed_h());
                m_cs.iDone = wasDone;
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
    } else {
        m_engine->noSubstitute();
        tbFeedSpeed->setEnabled(true);
    }
    if (!saveAsToolStripMenuItem->isEnabled())
        setSaveas(true);
}

// ---- "Dump"
// ------------------------------------------------------------------------------------------------

void Form1::btDump_Click() {
    m_cs.idumpFlag = true;
    setMore(false);
    m_cs.feeder.allow(); // the operator's own start of the feeder
    m_engine->Dump("Dumping and Clean...");
}

// ---- "More..."
// -----------------------------------------------------------------------------------------------

void Form1::btMore_Click() {
    cropData& cp = *m_cpData;
    const bool totalize = m_cs.fCountMode == CountMode::Totalize;
    const QChar mode = totalize ? QChar('0') : (btDone->isEnabledTo(centralWidget()) ? QChar('1') : QChar('0'));
    const MoreAnswer more = moreDialog(mode, lblCountNo->text(), m_card->ValveState());
    if (!more.homePage) {
        if (totalize)
            setCounter(more.count);
        FocuseID();
        return;
    }

    auto emptyCard = [this] {
        if (m_card->ValveState() == CounterCard::ValveClosed)
            m_card->OpenValve();
        zeroCount();
    };
    // The feeder stops before anything waits for the operator, and stays stopped.
    const bool wasFeeding = isfeedRun();
    m_cs.iDone = true;
    stopFeeder();
    if (!m_cs.iFile_Save) {
        if (askQuestion("Data Has not been saved !", "Do you want to save ?")) {
            if (wasFeeding) {
                setFeedSpeed("0");
                const QString counted = totalize ? cardCountAfterStop() : lblCountNo->text();
                CountSession& session = *m_session;
                const CountSession::RowId current = session.currentRow();
                if (totalize) {
                    if (session.entryRow() != CountSession::kNoRow) {
                        finishTotalizeRow(counted);
                    }
                } else if (current != CountSession::kNoRow) {
                    session.setCell(current, kRow.packetNo,
                                    session.cell(current, kRow.packetNo) + "/" + lblPacketNo->text());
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
            prompts.notice = [this](const QString& text) { showMessage({text}); };
            prompts.question = [this](const QString& a, const QString& b) { return askQuestion(a, b); };
            results::saveEfile(rows, m_cs, cp, prompts);
            // A save that was cancelled or failed still leaves the results in the counting data file.
            if (!m_cs.iFile_Save && !results::writeCount(rows, m_cs)) {
                showMessage({results::kDataFileFailed});
                return; // the list stays on screen to be saved
            }
        } else {
            emptyCard();
            if (!results::writeCount(m_session->rows(), m_cs)) {
                showMessage({results::kDataFileFailed});
                return;
            }
            m_cs.iTotal = 0;
        }
    } else {
        emptyCard();
    }

    backtoMainform();
    showControl(btSignInOut, true); // the operator stays signed in
    m_cs.iCodeinput_Flag = 0;
}

// ---- "Next"
// -------------------------------------------------------------------------------------------------

void Form1::btNext_Click() {
    cropData& cp = *m_cpData;
    if (m_cs.fCountMode == CountMode::PreparedFile) {
        // The next source of the prepared file, or a further file (Form1_prepared.cpp).
        preparedNext();
        if (!m_cs.iDone)
            btNext->setEnabled(false);
        return;
    }
    if (cp.cMode != '0')
        return;
    // A batch count: the next plan, entered on the packet entry form.
    tbFeedSpeed->setEnabled(false);
    m_cs.iBatchNo = 0;
    m_cs.iCountBatch = 0;
    const CountSession::RowId row = addEntryRow({});
    cp.SourceID = "B0" + QString::number(m_cs.iTotal + 1);
    m_session->setCell(row, kRow.sourceId, cp.SourceID);
    setPacketNo("1");
    setBatchNo("1");
    setCounter("0");
    if (singleBatch1)
        singleBatch1->setSourceID(cp.SourceID);
    batchCount();
    if (!m_cs.iDone)
        btNext->setEnabled(false);
}

// ---- "Exit" of the remote screen ------------------------------------------------------------------------

void Form1::btExit_Click() {
    if (m_remoteMode)
        m_remoteMode->btExit_Click();
}
