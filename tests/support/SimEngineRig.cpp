/*
 * Builds the in-memory counting rig: machine, card, store, state, session and engine wired so that
 * the engine's pauses advance the card's clock and its clocks read that same time. startPlan and
 * startTotalize leave the state as a set-up or "Start" would. runUntil or runWith then stores a
 * condition and a deadline and runs an engine routine on the test thread. The card's afterAdvance
 * hook clears _sendContinue to end that routine. planFinished checks the machine and state
 * afterwards.
 */
#include "SimEngineRig.h"

CardMachine::Config SimEngineRig::machineConfig(int operatorDelayMs, int gateOpenMs) {
    CardMachine::Config c;
    c.seedsPerUnitSecond = 0.4;
    c.simulatedOperator = true;
    c.operatorDelayMs = operatorDelayMs;
    c.gateOpenMs = gateOpenMs;
    return c;
}

SimEngineRig::SimEngineRig(CardMachine::Config config)
    : machine(config), card(machine), view(state, &card, &store), engine(card, store, state, view, view, session) {
    // The raw pointer is taken before ownership moves into the engine; tests reach the scripted
    // dialogs through it.
    auto d = std::make_unique<ScriptedEngineDialogs>();
    dialogs = d.get();
    engine.setDialogs(std::move(d));
    // A pause advances the card's time instead of waiting, so a long count costs no real time.
    engine.setSleep([this](int ms) { card.advance(ms); });
    engine.setSecondsClock([this] { return card.nowMs() / 1000; });
    engine.setMillisecondClock([this] { return card.nowMs(); });
    card.afterAdvance = [this] {
        if (onTick)
            onTick();
        // Checked after every advance: once done() holds or the deadline has passed, clearing
        // _sendContinue makes the routine return.
        if ((m_done && m_done()) || card.nowMs() > m_deadline)
            state._sendContinue = false;
    };
    store.idMode = IdMode::NoCodes;
    store.setSensi("6");
}

void SimEngineRig::startPlan(const std::vector<Batch>& batches, const QString& high, const QString& low,
                             std::optional<CountMode> mode) {
    store.setfeedSpeed_h(high);
    store.setfeedSpeed_l(low);
    m_planPackets = 0;
    qint64 seeds = 0;
    for (const Batch& b : batches) {
        seeds += qint64(b.packets) * b.seeds;
        const int number = addPlanRow(session, "S1", "P" + QString::number(state.rowCount + 1),
                                      QString::number(b.packets), QString::number(b.seeds));
        // planRowNumbers is indexed from 0, so the row numbered n fills slot n - 1.
        state.planRowNumbers[size_t(number - 1)] = number;
        state.rowCount = number;
        m_planPackets += b.packets;
    }
    // Some left over for the dump that ends the plan.
    machine.setHopperSeeds(seeds + 200);
    state.iBatchNo = int(batches.size());
    state.subBatchNo = int(batches.size());
    // A prepared file counts its rows from the first (iCurrentNo 1), a batch plan from 0.
    state.iCurrentNo = mode == CountMode::PreparedFile ? 1 : 0;
    session.setEntryRow(session.findRow(1));
    makeRowCurrent(session, store, engine, 1);
    store.SourceID = "S1";
    store.PacketNo = QString::number(batches.front().packets);
    state.packetNoText.set("1");
    state.batchNoText.set("1");
    card.OpenValve();
    card.CloseValveAtCountAndZeroCounter(state.seedsPerPacket);
    // A given mode wins; otherwise one batch counts as SingleBatch and two or more as
    // MultipleBatch.
    state.fCountMode = mode ? *mode : batches.size() == 1 ? CountMode::SingleBatch : CountMode::MultipleBatch;
    state.countEnded = false;
    state.oldCount = 0;
    // As the set-up starts the feeder: at the high speed, capped for small packets.
    const QString speed = store.feedSpeed_h();
    state.feedSpeedText.set(speed);
    state.feeder.allow();
    card.SetSpeed(speed);
}

void SimEngineRig::startTotalize(qint64 seeds, const QString& speed) {
    machine.setHopperSeeds(seeds);
    card.OpenValve();
    // A totalize arms no packet target: the valve is opened and the count zeroed.
    card.SetCount(0);
    state.fCountMode = CountMode::Totalize;
    state.countEnded = false;
    state.oldCount = 0;
    state.feedSpeedText.set(speed);
    state.feeder.allow();
    card.SetSpeed(speed);
}

bool SimEngineRig::runUntil(const std::function<bool()>& done, qint64 limitMs) {
    return runWith(done, limitMs, [this] { engine.sendRoutine(); });
}

bool SimEngineRig::runWith(const std::function<bool()>& done, qint64 limitMs, const std::function<void()>& routine) {
    m_done = done;
    // The deadline is in card time, measured from where the clock stands now.
    m_deadline = card.nowMs() + limitMs;
    state._sendContinue = true;
    routine();
    m_done = nullptr;
    // done() is asked again after the routine ends, so false means that the limit, not the
    // condition, ended the run.
    return done();
}

bool SimEngineRig::planFinished() const {
    // A plan is finished only when at least as many packets were made as planned, the count has
    // ended, no dump is running and the hopper is empty.
    return int(machine.packets().size()) >= m_planPackets && state.countEnded && state.fCountMode != CountMode::Dumping &&
           machine.hopperSeeds() == 0;
}
