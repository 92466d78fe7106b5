/*
 * Stands in for the remote host computer and runs the counting engine's remote routine against it
 * on the simulated machine. A test calls hostStarts, which fills the hopper, stores the plan in
 * the host's fields and queues a Start command. runRemoteUntil then runs engine.remoteRoutine
 * until the test's condition holds. The engine reads the plan and command through the host, and
 * each frame it sends is recorded with the card's millisecond time. A pressed "Exit" is held back
 * until the card's next command that is not a speed change.
 */
#include "RemoteEngineRig.h"

#include "core/CountingRules.h"

void FakeRemoteHost::setPlan(const QString& speed, const std::vector<SimEngineRig::Batch>& batches) {
    remoteprotocol::RemoteFields f;
    f.speed = speed;
    // batchNo is the batch count; each batch adds one packetNo and one Amount entry in order, so
    // {{0, 0}} gives a single zero entry.
    f.batchNo = int(batches.size());
    f.sensitivityStr = "6";
    f.cropName = "Corn";
    f.hasPlan = true;
    for (const auto& b : batches) {
        f.packetNo.push_back(b.packets);
        f.Amount.push_back(b.seeds);
    }
    m_fields = f;
}

void FakeRemoteHost::command(remoteprotocol::HostCommand command) {
    // Each command takes the next serial, so a late clearCommand for an older command leaves a
    // newer one pending: Start gets serial 1, Stop serial 2, and clearCommand(1) leaves Stop in
    // place.
    m_command = {command, m_command.serial + 1};
}

void FakeRemoteHost::clearCommand(quint64 serial) {
    if (serial == m_command.serial)
        m_command.command = remoteprotocol::HostCommand::None;
}

void FakeRemoteHost::send(const QString& str1, const QString& str2, int val) {
    // Only a "Data" frame carries its arguments: send("Data", "17", 3) records "Data 17 3", and
    // any other frame records str1 alone.
    frames << (str1 == QLatin1String("Data") ? QString("Data %1 %2").arg(str2).arg(val) : str1);
    frameTimes.push_back(m_rig.card.nowMs());
}

void FakeRemoteHost::showWaiting(const QString& text) {
    waiting = text;
    waitingLog << text;
}


// As the window adds the host's rows: a totalize row, or one row per batch with the first made current
// and armed.
void FakeRemoteHost::newPlanRows(const remoteprotocol::RemoteFields& plan) {
    CountState& s = m_rig.state;
    CountSession& session = m_rig.session;
    if (s.fCountMode == CountMode::RemoteTotalize) {
        // The totalize row is numbered after the rows already shown, and it becomes the current
        // row.
        const int number = ++s.rowCount;
        s.iCurrentNo = 1;
        const CountSession::RowId row = session.addRow(number, {"T001", plan.cropName, "", "Totalize"});
        session.setCurrentRow(row);
        m_rig.store.setfeedSpeed_h(plan.speed);
    } else {
        int first = 0;
        for (size_t k = 0; k < plan.packetNo.size(); ++k) {
            const int number = s.rowCount + 1;
            session.addRow(number, {"B0" + QString::number(number), QString::number(plan.packetNo[k]),
                                    QString::number(plan.Amount[k]), "", ""});
            // planRowNumbers maps the batch's position k in the plan to its row number.
            s.planRowNumbers[k] = number;
            s.rowCount = number;
            // Row numbers start at rowCount + 1 and so are never 0, which lets 0 mean that no row
            // has been added yet.
            if (!first)
                first = number;
        }
        s.iBatchNo = m_rig.store.iBacNo;
        s.subBatchNo = s.iBatchNo.load();
        m_rig.store.PacketNo = QString::number(plan.packetNo.front());
        makeRowCurrent(session, m_rig.store, m_rig.engine, first);
        // Arms the card to close at one packet's seeds unless the valve is already closed.
        if (m_rig.card.ValveState() != CardLink::ValveClosed)
            m_rig.card.CloseValveAtCountAndZeroCounter(s.seedsPerPacket);
    }
    s.packetNoText.set("1");
    s.batchNoText.set("1");
    s.counterText.set("0");
}

void FakeRemoteHost::backToMain(bool swapLayout) {
    // A layout swap is only counted; the remote mode and the row state are left as they are.
    if (swapLayout) {
        ++swaps;
        return;
    }
    backAtStart = true;
    m_rig.state._sendContinue = false;
    m_rig.state.fCountMode = CountMode::Idle;
}

RemoteEngineRig::RemoteEngineRig(CardMachine::Config config) : SimEngineRig(config) {
    engine.setRemoteHost(&host);
    engine.setMillisecondClock([this] { return card.nowMs(); });
    card.beforeCommand = [this](const QString& entry) {
        // A speed command passes through untouched, so the stop lands after it.
        if (!host.exitPending || entry.contains("SetSpeed"))
            return;
        // As the counting screen's "Exit": the feeder stops and the count ends.
        host.exitPending = false;
        // exitAt is the card's command count at the moment "Exit" landed, for tests to compare
        // against later commands.
        host.exitAt = card.commands();
        state.countEnded = true;
        host.left = true;
        state.feeder.stop([this] { card.SetSpeed("0"); });
        state.feedSpeedText.set("0");
    };
    state.fCountMode = CountMode::Idle;
    state.countEnded = true;
}

void RemoteEngineRig::hostStarts(const QString& speed, const std::vector<SimEngineRig::Batch>& batches,
                                 qint64 extra) {
    // The hopper gets every batch's packets times seeds plus extra: {{2, 10}, {1, 5}} with extra
    // 200 holds 20 + 5 + 200 = 225 seeds.
    qint64 seeds = 0;
    for (const auto& b : batches)
        seeds += qint64(b.packets) * b.seeds;
    machine.setHopperSeeds(seeds + extra);
    host.setPlan(speed, batches);
    host.command(remoteprotocol::HostCommand::Start);
}

bool RemoteEngineRig::runRemoteUntil(const std::function<bool()>& done, qint64 limitMs) {
    // The rig's tick ends the routine once done() holds or the limit has passed.
    return runWith(done, limitMs, [this] { engine.remoteRoutine(); });
}
