/*
 * Runs a real CountingEngine against a simulated counter card, with the engine's send routine on
 * its own thread and its dialogs replaced by scripted ones that record each text shown and answer
 * from a queue. Free helpers plan result rows the way a set-up does. The wait helpers poll the
 * simulator's command counts or the engine's sleep count through ui::waitUntil. A test plans rows,
 * then calls start; the destructor stops the thread before closing the card.
 */
#include "EngineRig.h"

#include "core/CountingRules.h"
#include "devices/CardProtocol.h"
#include "platform/UiCall.h"

#include <QElapsedTimer>

bool ScriptedEngineDialogs::adjustParameters(QString& feedSpeed, QString& noPerPacket,
                                             const KeepWaiting& keepWaiting) {
    // With no queued answer the dialog is declined and feedSpeed and noPerPacket keep their
    // values.
    Answer a;
    a.confirm = false;
    {
        std::lock_guard l(m_mutex);
        m_shown << "Adjust parameters: " + feedSpeed + ", " + noPerPacket;
        if (!m_answers.empty()) {
            a = m_answers.front();
            m_answers.pop_front();
        }
    }
    // The lock is already released here, because hold's waiting branch takes the same mutex.
    hold(keepWaiting);
    if (a.confirm) {
        feedSpeed = a.feedSpeed;
        noPerPacket = a.noPerPacket;
    }
    return a.confirm;
}

void ScriptedEngineDialogs::notice(const QString& text, const KeepWaiting& keepWaiting) {
    {
        std::lock_guard l(m_mutex);
        m_shown << text;
    }
    if (onNotice)
        onNotice(text);
    hold(keepWaiting);
}

// With heldStep set, the calling thread itself keeps working by calling it until release or until
// keepWaiting turns false; otherwise it sleeps on the condition variable until one of those
// happens. open tells a test the dialog is up.
void ScriptedEngineDialogs::hold(const KeepWaiting& keepWaiting) {
    open = true;
    if (heldStep) {
        while (holdOpen && keepWaiting())
            heldStep();
    } else {
        std::unique_lock l(m_mutex);
        // The predicate is checked again on each wake, so a wake after the engine's continue flag
        // drops lets keepWaiting end the wait.
        m_changed.wait(l, [&] { return !holdOpen || !keepWaiting(); });
    }
    open = false;
}

void ScriptedEngineDialogs::release() {
    holdOpen = false;
    wake();
}

void ScriptedEngineDialogs::wake() {
    // Taken once, so a window between its check and its wait still hears it.
    { std::lock_guard l(m_mutex); }
    m_changed.notify_all();
}

QStringList ScriptedEngineDialogs::shown() const {
    std::lock_guard l(m_mutex);
    return m_shown;
}

void ScriptedEngineDialogs::pushAnswer(const Answer& a) {
    std::lock_guard l(m_mutex);
    m_answers.push_back(a);
}

void makeRowCurrent(CountSession& session, SettingsStore& store, CountingEngine& engine, int number) {
    const CountSession::RowPlan plan = session.switchTo(number);
    // A row that did not load leaves the store's seeds per packet and the engine's speed
    // untouched.
    if (!plan.loaded)
        return;
    store.NoperPacket = plan.seeds;
    engine.adjustSpeed();
}

int addPlanRow(CountSession& session, const QString& source, const QString& packetId, const QString& packets,
               const QString& seeds) {
    // Row numbers are 1-based and consecutive: with two rows, the new one is 3.
    const int number = session.rowCount() + 1;
    const CountSession::RowId row = session.addRow(number, {source, packetId, packets, seeds, "", "", "", ""});
    session.setColour(row, colours::blueViolet());
    return number;
}

ResultRow sessionRow(const CountSession& session, int number) {
    const ResultRows rows = session.rows();
    const ResultRow* r = findResultRow(rows, number);
    // An unknown number gives a default ResultRow.
    return r ? *r : ResultRow{};
}

CardMachine::Config EngineRig::handDriven() {
    CardMachine::Config c = CardFixture::quietMachine();
    // With no counting rate the machine's count changes only when a test sets it, as showCount
    // does.
    c.seedsPerUnitSecond = 0;
    return c;
}

EngineRig::EngineRig(CardMachine::Config config)
    : fixture(config), card(fixture.ok() ? fixture.openCard() : nullptr), view(state, card.get(), &store),
      engine(*card, store, state, view, view, session) {
    auto d = std::make_unique<ScriptedEngineDialogs>();
    // The engine owns the dialogs; the rig keeps a plain pointer to script and release them.
    dialogs = d.get();
    engine.setDialogs(std::move(d));
    // Each engine sleep counts one pass, which loopPasses waits on.
    engine.setSleep([this](int ms) {
        ui::sleepMs(ms);
        ++pauses;
    });
    store.idMode = IdMode::NoCodes;
    store.setfeedSpeed_h("40");
    store.setfeedSpeed_l("9");
    store.setSensi("6");
}

EngineRig::~EngineRig() {
    stop();
    if (card)
        card->close();
}

void planEngineRow(CountSession& session, CountState& state, SettingsStore& store, CountingEngine& engine, CardLink& card,
                   const QString& packets, const QString& seeds, const QString& source) {
    const int number = addPlanRow(session, source, "P" + QString::number(state.rowCount + 1), packets, seeds);
    state.rowCount = number;
    // Only the first row gets the full set-up: entry row, current row, the card armed and its
    // valve opened. Later rows are only entered in planRowNumbers, e.g. row 3 at index 2.
    if (number == 1) {
        state.planRowNumbers[0] = 1;
        session.setEntryRow(session.findRow(1));
        makeRowCurrent(session, store, engine, 1);
        card.CloseValveAtCountAndZeroCounter(state.seedsPerPacket); // as a set-up arms the first row
        store.SourceID = source;
        store.PacketNo = packets;
        state.packetNoText.set("1");
        state.batchNoText.set("1");
        state.feedSpeedText.set(store.feedSpeed_h());
        card.OpenValve();
    } else {
        state.planRowNumbers[size_t(number - 1)] = number;
    }
    state.iBatchNo = number;
    state.subBatchNo = number;
}

void EngineRig::planRow(const QString& packets, const QString& seeds, const QString& source) {
    planEngineRow(session, state, store, engine, *card, packets, seeds, source);
}

void EngineRig::start(CountMode mode) {
    // The state is set before the thread starts, so the routine sees the continue flag from its
    // first pass.
    state.fCountMode = mode;
    state.countEnded = false;
    state._sendContinue = true;
    view.clearLog();
    thread.start("Send Thread", [this] { engine.sendRoutine(); });
}

bool EngineRig::stop(int timeoutMs) {
    state._sendContinue = false;
    // A dialog held on the condition variable must re-check keepWaiting, or the join could run out
    // of time while it waits.
    if (dialogs)
        dialogs->wake();
    if (!thread.started())
        return true;
    return thread.join(timeoutMs);
}

bool EngineRig::waitFor(const std::function<bool()>& pred, int timeoutMs) {
    return ui::waitUntil(pred, timeoutMs);
}

bool EngineRig::showCount(int count, int timeoutMs) {
    fixture.machine().setCount(count);
    return waitFor([&] { return state.oldCount == count; }, timeoutMs);
}

bool EngineRig::gate(bool open) {
    const int before = fixture.sim().received(cardprotocol::CmdGetEnvelopeSensorState);
    fixture.machine().setGateOpen(open);
    // Two further sensor queries are awaited because the first one may already have been under way
    // before the gate changed.
    return waitFor([&] { return fixture.sim().received(cardprotocol::CmdGetEnvelopeSensorState) >= before + 2; });
}

bool EngineRig::polls(int reads) {
    const int before = fixture.sim().received(cardprotocol::CmdGetCount);
    // At least reads further count queries must reach the simulator.
    return waitFor([&] { return fixture.sim().received(cardprotocol::CmdGetCount) >= before + reads; });
}

bool EngineRig::loopPasses(int passes) {
    const int before = pauses.load();
    return waitFor([&] { return pauses.load() >= before + passes; });
}
