// The ID input box: a scanner types the code and ends it with Enter. With no count running the code
// is a source code that sets up the count of that source; during a count it is a packet code.
#include "app/Form1.h"

#include "core/CountingRules.h"
#include "devices/CounterCard.h"
#include "dialogs/SingleBatch.h"
#include "store/NameRules.h"
#include "store/cropData.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr const char* kFormatError = "BarCode format does not match !";
} // namespace

void Form1::idError(const QString& text) {
    showMessage({text + " Please Exit Program !"});
    FocuseID();
}

void Form1::tbIDinput_Enter() {
    const QString code = tbIDinput->text();
    if (m_cs.iDone)
        idSourceCode(code);
    else
        idPacketCode(code);
}

void Form1::idSourceCode(const QString& code) {
    // A source code the files would read back as a comment; a prepared file's first packet code is no name.
    if (const auto why = names::refusal(code);
        why && (m_cs.fCountMode != CountMode::PreparedFile || m_cs.iCodeinput_Flag == 0)) {
        showMessage({*why});
        return FocuseID();
    }
    cropData& cp = *m_cpData;
    if (!m_card->SetCount(0))
        showMessage({"Clear counting number failed !"});

    const CountMode mode = m_cs.fCountMode;
    if (mode == CountMode::Totalize) {
        if (!cp.checkbarcodeFormat('0', 0, code))
            return idError(kFormatError);
        QStringList cells;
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
        const CountSession::RowId row = addEntryRow(cells);
        lblBarcodeTotal->clear();
        tbIDinput->setEnabled(false);
        ++m_cs.countEpoch; // zeroed above
        const int answer = startFeeder(cp.feedSpeed_h());
        const auto high = countrules::wholeNumber(cp.feedSpeed_h());
        if (high && answer >= *high - 1 && answer <= *high + 1) {
            m_session->setCurrentRow(row);
            m_cs.sSourceId.set(cp.SourceID);
            m_cs.iDone = false;
            m_session->setColour(row, ResultList::red());
            m_cs.iTotal += 1;
            m_cs.iCurrentNo = 1;
            m_cs.iBatchNo = 0;
            setSampleState("Counting...", ResultList::green());
            setDone(true);
            m_cs.iFile_Save = false;
            setDump(false);
            if (btStart->text() == "Start")
                btStart->setText("Pause");
            showControl(btStart, true);
            showControl(lblID, false);
            if (tbFeedSpeed->text() == "0")
                tbFeedSpeed->setText(cp.feedSpeed_h());
        } else {
            showMessage({"Start failed! Try again !"});
            m_session->removeRow(row);
            FocuseID(); // enabled and emptied for the next scan
        }
        return;
    }

    if (mode == CountMode::SingleBatch || mode == CountMode::MultipleBatch) {
        if (!cp.checkbarcodeFormat(QChar(toChar(mode)), 0, code))
            return idError(kFormatError);
        const CountSession::RowId row = addEntryRow({cp.SourceID});
        setBatchNo("1");
        setPacketNo("1");
        if (cp.cMode == '2') {
            if (!preArrangeID(QChar(toChar(mode)))) {
                m_session->removeRow(row);
                FocuseID();
                return;
            }
            m_cs.iCodeinput_Flag = 1;
            m_session->scrollTo(m_session->findRow(m_cs.iCurbatch[0]));
            setIDLabel("Packet Code:");
            startCount_Batch(m_cs.iBatchNo);
            FocuseID();
        } else {
            cp.PacketID = code;
            cp.myPackAl.clear();
            singleBatch1 = std::make_shared<SingleBatch>(this);
            singleBatch1->setSourceID(cp.SourceID);
            batchCount();
            singleBatch1.reset();
            cp.myPackAl.clear();
        }
        return;
    }
    if (mode == CountMode::PreparedFile) {
        // A source code, or in identification mode '2' the packet code of its first row.
        if (m_cs.iCodeinput_Flag == 0)
            preparedSourceCode(code);
        else
            preparedPacketCode(code, false);
    }
}

void Form1::idPacketCode(const QString& code) {
    cropData& cp = *m_cpData;
    const CountMode mode = m_cs.fCountMode;
    if (mode == CountMode::PreparedFile)
        return preparedPacketCode(code, true);
    if (mode != CountMode::SingleBatch && mode != CountMode::MultipleBatch)
        return;
    if (!cp.checkbarcodeFormat(QChar(toChar(mode)), 1, code))
        return idError(kFormatError);
    if (cp.SourceID != cp.PacketSID) {
        m_cs.bIDFlag = false;
        return idError("ID does not Match!");
    }
    m_cs.bIDFlag = true;
    const bool valveClosed = m_card->ValveState() == CounterCard::ValveClosed;
    const int packet = m_cs.iPacket;
    const int packets = m_cs.itPacketNo;

    if (mode == CountMode::MultipleBatch) {
        if (packet < packets) {
            setSampleState("Barcode Ok", ResultList::red());
            setPacketID(cp.PacketID);
            setRemark("");
        } else if (valveClosed && m_cs.iCurrentNo <= m_cs.iBatchNo) {
            // The sample waiting in the chamber belongs to the row before the current one; while the
            // plan's first row is counted there is none, and the sample is the current row's.
            // That row is written by its identity: the current row, which the engine writes, stays.
            CountSession& session = *m_session;
            CountSession::RowId sampleRow = session.currentRow();
            const int pos = m_cs.iCurrentNo - 1;
            if (pos >= 0 && pos < CountState::kMaxPlanRows)
                sampleRow = session.findRow(m_cs.iCurbatch[size_t(pos)]);
            setSampleState("Barcode Ok,Sample Ready", ResultList::red());
            session.setCell(sampleRow, rowlayout::batch().packetId, cp.PacketID);
            session.setCell(sampleRow, rowlayout::batch().remarks, "");
            session.scrollTo(session.currentRow());
        } else {
            setSampleState(m_cs.iCurrentNo > m_cs.iBatchNo ? "Barcode Ok,Samply Ready" : "Barcode Ok",
                           ResultList::red());
            setPacketID(cp.PacketID);
            setRemark("");
        }
    } else {
        if (packet <= packets) {
            if (valveClosed) {
                if (sprdOpen())
                    setSampleInfo("Barcode Ok,Discharge Sample !");
                else
                    setSampleState("Barcode Ok,Discharge Sample !", ResultList::red());
            } else {
                setSampleState("Barcode Ok", ResultList::red());
            }
        } else {
            setSampleState(valveClosed ? "Barcode Ok,Samply Ready" : "Barcode Ok", ResultList::red());
        }
        setPacketID(cp.PacketID);
        setRemark("");
    }
    tbIDinput->setEnabled(false);
}
