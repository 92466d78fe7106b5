// Dump and the dump cycle, the speed cap for small packets, and abandoning a source without substitute.
#include "core/CountSession.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "core/CountingRules.h"
#include "core/EngineDecisions.h"
#include "core/RemoteHost.h"
#include "core/ViewUpdate.h"
#include "devices/CardLink.h"
#include "store/SettingsStore.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

using namespace countrules;

namespace {
const rowlayout::Columns& kRow = rowlayout::batch();
} // namespace

std::optional<IdMode> CountingEngine::idMode() {
    std::optional<IdMode> id;
    withStore([&](SettingsStore& cp) { id = cp.idMode; });
    return id;
}

void CountingEngine::Dump(const QString& text) {
    const CountMode mode = m_s.fCountMode;
    if (mode == CountMode::Dumping)
        return; // a second start would make the dump return to itself
    if (isRemote(mode) || mode == CountMode::Idle) {
        if (m_remoteRun && m_host)
            m_host->clearCommand(m_host->pendingCommand().serial);
        else if (m_clearRemoteCommand)
            m_clearRemoteCommand();
        if (mode == CountMode::RemoteSingleBatch || mode == CountMode::RemoteMultipleBatch)
            m_s.iCountBatch += m_s.subBatchNo;
    } else {
        if (idMode() == IdMode::NoCodes)
            m_view.setNext(false);
        else
            m_view.setinputVH(false);
        m_view.setSaveas(false);
        m_view.setDone(false);
        m_s.iCountBatch += m_s.subBatchNo;
        m_view.setDump(false);
        m_s.iCodeinput_Flag = 0;
    }
    m_s.oldfCountMode = mode;
    m_quietOn = false;
    m_view.setSampleState(text, colours::red());
    feed("200");
    m_s.fCountMode = CountMode::Dumping;
    m_s.oldCount = 0;
}

// One pass of the dump: the feeder runs at 200 until the count has stood still for more than 3 s.
void CountingEngine::pollDump() {
    if (valveClosed())
        m_card.OpenValve();
    const int count = m_card.GetCount();
    if (count == -1)
        return;
    // While a stop holds (a lost card, a pause) the feeder stands still and the count with it: that is
    // no end of the seeds, and the remainder would be short. The dump goes on once the feeder is started.
    if (m_s.feeder.stopped())
        m_quietOn = false;
    else if (feedBoxStopped())
        feed("200"); // the dump began while a stop held: it feeds once the operator has started again
    const bool moved = count != m_s.oldCount;
    const decide::DumpPass pass =
        decide::dumpPass(count, m_s.oldCount, m_quietOn, m_quietStart, moved ? 0 : m_secondsClock());
    m_quietOn = pass.quietOn;
    m_quietStart = pass.quietSince;
    if (pass.moved) {
        m_s.oldCount = count;
        m_s.newCount = count;
        m_view.setCounter(QString::number(count));
        if (m_remoteRun)
            countToHost(count, 1);
    } else if (pass.ended && !m_s.feeder.stopped()) {
        // A still count ends the dump only with the feeder running: a start the card never took (its
        // request refused or lost) would leave the remainder short.
        if (m_card.GetSpeed() == 0) {
            qCWarning(lcEngine) << "the dump's feeder is stopped on the card; started again";
            feed("200");
            m_quietOn = false;
            return;
        }
        if (m_remoteRun)
            finishRemoteDump();
        else
            finishDump(count);
    }
}

void CountingEngine::finishDump(int count) {
    m_quietOn = false;
    m_card.CloseValve();
    pause(500);
    m_card.OpenValve();
    feed("0");
    const CountMode mode = m_s.oldfCountMode;
    m_s.fCountMode = mode;

    // The remainder: what the dump counted, unless the operator dumped by hand.
    if (!m_s.idumpFlag) {
        const QString inventory = QString::number(count);
        withStore([&](SettingsStore& cp) { cp.Inventory = inventory; });
        // A single batch never advances iCurrentNo: its one row is the source that was dumped.
        if ((m_s.iCurrentNo > 0 || mode == CountMode::SingleBatch) && m_session.hasCurrentRow()) {
            const QString source = m_session.currentCell(kRow.sourceId);
            const QDateTime now = QDateTime::currentDateTime();
            withStore([&](SettingsStore& cp) { cp.storeRemainder(source, now); });
            m_session.setRemainder(inventory);
        }
    } else {
        m_s.iCountBatch = 0;
    }

    // Ready the screen for the next source or plan.
    const std::optional<IdMode> c = idMode();
    if (c == IdMode::NoCodes) {
        if (m_s.iCountBatch == m_s.iBatchNo) {
            if (mode == CountMode::Totalize) {
                m_view.setStart(true);
            } else if (isLocalBatch(mode)) {
                m_s.iBatchNo = 0;
                m_s.iCountBatch = 0;
                m_view.setNext(true);
            }
        } else if (isLocalBatch(mode)) {
            m_view.setNext(true);
        }
    } else if (c == IdMode::SourceCodes || c == IdMode::PacketCodes) {
        if (mode == CountMode::Totalize) {
            m_view.focusIdEntry();
        } else if (mode == CountMode::SingleBatch || mode == CountMode::MultipleBatch) {
            m_s.iBatchNo = 0;
            m_s.subBatchNo = 0;
            m_s.iPacket = 0;
            m_view.setDone(false);
            m_view.setIDLabel("Source Code:");
            m_view.focusIdEntry();
        } else if (mode == CountMode::PreparedFile) {
            if (m_s.iCountBatch == m_s.iBatchNo) {
                m_s.iBatchNo = 0;
                m_s.iCountBatch = 0;
                m_view.setlblIDVH(false);
                m_view.setinputVH(false);
                m_view.setNextVH(true);
            } else {
                m_s.iPacket = 0;
                m_s.iCurrentNo = 0;
                m_view.setIDLabel("Source Code:");
                m_view.focusIdEntry();
            }
            m_s.iBatch = 1;
            m_s.subBatchNo = 0;
        }
    }

    m_card.SetCount(0);
    m_view.setCounter("0");
    m_view.setSaveas(true);
    m_s.oldCount = 0;
    m_s.newCount = 0;
    m_lastPacket = false;
    m_view.setSampleState("Waiting...", m_view.sampleStateOrigColor());
    m_view.setDump(true);
    m_view.setMore(true);
    m_s.idumpFlag = false;
    m_view.setFeedSpeedenable(true);
}

void CountingEngine::adjustSpeed() {
    const int n = m_s.seedsPerPacket;
    withStore([n](SettingsStore& cp) {
        const auto s = wholeNumber(cp.Sensi());
        const auto h = wholeNumber(cp.feedSpeed_h());
        if (!s || !h)
            return;
        if (const auto capped = cappedHighSpeed(*s, *h, n))
            cp.setfeedSpeed_h(*capped);
    });
}

void CountingEngine::noSubstitute() {
    const std::optional<IdMode> c = idMode();
    const QDateTime now = QDateTime::currentDateTime();
    const QString source = m_session.entryCell(kRow.sourceId);

    if (m_session.hasCurrentRow()) {
        m_session.setCurrentCell(kRow.packetNo,
                                 m_session.currentCell(kRow.packetNo) + "| " + m_s.packetNoText.get());
        m_session.setCurrentCell(kRow.noPerPacket,
                                 m_session.currentCell(kRow.noPerPacket) + "| " + m_s.counterText.get());
        m_session.setRemark("inComplete");
        m_session.setRemainder("Empty");
    }
    withStore([&](SettingsStore& cp) {
        cp.Inventory = "Empty";
        if (!source.isEmpty())
            cp.storeRemainder(source, now);
    });
    m_session.setRowColour(colours::purple());
    m_session.setRowChecked(true);

    // The source's rows not yet counted are abandoned. In the batch modes iCurrentNo is the position of
    // the row being counted, so the range starts on that row: it keeps the result written above.
    const int counted = wholeNumber(m_session.currentCell(kRow.number)).value_or(0);
    const int left = m_s.subBatchNo - m_s.iCurrentNo;
    for (int k = 0; k < left; ++k) {
        const int number = m_s.planRowNumbers[0] + m_s.iCurrentNo + k;
        if (number == counted)
            continue;
        m_session.makeCurrent(number);
        m_session.setRowChecked(true);
        m_session.setRemark("Abandon count");
        m_session.setCurrentCell(kRow.substituteId, "No subsitute");
    }
    if (left > 0)
        withStore([](SettingsStore& cp) { cp.Inventory = "Empty"; });

    m_view.setSampleState("Waiting...", m_view.sampleStateOrigColor());
    m_s.iCurrentNo += 1;
    m_s.countEnded = true;
    m_s.newCount = 0;
    m_s.oldCount = 0;

    if (m_s.subBatchNo < m_s.iBatchNo)
        m_s.iCountBatch += m_s.subBatchNo;
    else
        m_s.iCountBatch = m_s.iBatchNo.load();

    if (m_s.iCountBatch == m_s.iBatchNo) {
        if (c == IdMode::NoCodes) {
            m_view.setNextVH(true);
        } else if (m_s.fCountMode == CountMode::PreparedFile) {
            m_view.setlblIDVH(false);
            m_view.setinputVH(false);
            m_view.setNextVH(true);
        } else {
            if (c == IdMode::PacketCodes)
                m_view.setIDLabel("Source Code:");
            m_view.setlblIDVH(true);
            m_view.focusIdEntry();
        }
        m_s.iCountBatch = 0;
        m_s.iBatchNo = 0;
        m_s.subBatchNo = 0;
    } else if (c == IdMode::NoCodes) {
        m_view.setlblIDVH(false);
        m_view.setinputVH(false);
        m_view.setNextVH(true);
    } else {
        if (c == IdMode::PacketCodes)
            m_s.iCodeinput_Flag = 0;
        m_view.setIDLabel("Source Code:");
        m_view.focusIdEntry();
    }

    m_view.setDone(false);
    m_view.setDump(true);
}
