#include "SteppedEngineRig.h"

#include "platform/UiCall.h"

#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

namespace {
// The rig whose counting thread this is (none on other threads).
thread_local const SteppedEngineRig* t_engineOf = nullptr;
// A counting thread that never hands back is a fault of the engine or the test: the test binary stops
// with a message instead of hanging until the suite's timeout. Wall clock, far above any real step.
constexpr int kHangMs = 120'000;
// Machine time allowed for the counting thread to end when the rig goes.
constexpr qint64 kEndLimitMs = 600'000;
} // namespace

CardMachine::Config SteppedEngineRig::handDriven() {
    CardMachine::Config c;
    c.seedsPerUnitSecond = 0;
    c.simulatedOperator = false;
    return c;
}

SteppedEngineRig::SteppedEngineRig(CardMachine::Config config)
    : machine(config), card(machine), view(state, &card, &store), engine(card, store, state, view, view, session) {
    auto d = std::make_unique<ScriptedEngineDialogs>();
    dialogs = d.get();
    // A window held up is the operator away: the machine's time goes on meanwhile.
    dialogs->heldStep = [this] {
        card.advance(20);
        step();
    };
    engine.setDialogs(std::move(d));
    engine.setSleep([this](int ms) {
        card.advance(ms);
        if (t_engineOf == this)
            ++pauses;
        step();
    });
    engine.setSecondsClock([this] { return card.nowMs() / 1000; });
    engine.setMillisecondClock([this] { return card.nowMs(); });
    card.beforeCommand = [this](const QString& entry) {
        // "t=<ms> Name(value)"
        const qsizetype from = entry.indexOf(' ') + 1;
        ++m_sent[entry.mid(from, entry.indexOf('(') - from)];
        step();
    };
    store.idMode = IdMode::NoCodes;
    store.setfeedSpeed_h("40");
    store.setfeedSpeed_l("9");
    store.setSensi("6");
}

SteppedEngineRig::~SteppedEngineRig() {
    if (!m_started)
        return;
    state._sendContinue = false;
    bool ended = false;
    {
        std::lock_guard l(m_turnMutex);
        ended = m_ended;
    }
    if (!ended) {
        m_until = [] { return false; };
        m_deadline = card.nowMs() + kEndLimitMs;
        runEngine();
        std::lock_guard l(m_turnMutex);
        if (!m_ended)
            qFatal("the counting thread did not end within %lld ms of machine time", kEndLimitMs);
    }
    m_thread.join();
}

void SteppedEngineRig::planRow(const QString& packets, const QString& seeds, const QString& source) {
    planEngineRow(session, state, store, engine, card, packets, seeds, source);
}

void SteppedEngineRig::start(CountMode mode) {
    Q_ASSERT(!m_started);
    state.fCountMode = mode;
    state.countEnded = false;
    state._sendContinue = true;
    view.clearLog();
    m_started = true;
    m_thread = std::thread([this] {
        t_engineOf = this;
        {
            std::unique_lock l(m_turnMutex);
            m_turnChanged.wait(l, [&] { return m_engineTurn; });
        }
        engine.sendRoutine();
        handBack(true);
    });
    // Up to its first exchange or pause: the counting thread has begun its run.
    m_until = [] { return true; };
    m_deadline = card.nowMs();
    runEngine();
}

bool SteppedEngineRig::stop(qint64 limitMs) {
    state._sendContinue = false;
    dialogs->wake();
    if (!m_started)
        return true;
    (void)waitFor([] { return false; }, limitMs);
    return !running();
}

bool SteppedEngineRig::running() const {
    if (!m_started)
        return false;
    std::lock_guard l(m_turnMutex);
    return !m_ended;
}

bool SteppedEngineRig::waitFor(const std::function<bool()>& pred, qint64 limitMs) {
    if (pred())
        return true;
    if (!running())
        return false;
    m_until = pred;
    m_deadline = card.nowMs() + limitMs;
    runEngine();
    m_until = nullptr;
    return pred();
}

bool SteppedEngineRig::showCount(int count) {
    machine.setCount(count);
    return waitFor([&] { return state.oldCount == count; });
}

bool SteppedEngineRig::gate(bool open) {
    const int before = sent("GetEnvelopeSensorState");
    machine.setGateOpen(open);
    return waitFor([&] { return sent("GetEnvelopeSensorState") >= before + 2; });
}

bool SteppedEngineRig::polls(int reads) {
    const int before = sent("GetCount");
    return waitFor([&] { return sent("GetCount") >= before + reads; });
}

bool SteppedEngineRig::loopPasses(int passes) {
    const int before = pauses;
    return waitFor([&] { return pauses >= before + passes; });
}

int SteppedEngineRig::sent(const QString& name) const {
    const auto it = m_sent.find(name);
    return it == m_sent.end() ? 0 : it->second;
}

void SteppedEngineRig::step() {
    if (t_engineOf != this)
        return; // a command of the test's own, made while the engine stands still
    bool handOver = false;
    ui::invoke([&] { handOver = !m_until || m_until() || card.nowMs() >= m_deadline; });
    if (!handOver)
        return;
    handBack(false);
    std::unique_lock l(m_turnMutex);
    m_turnChanged.wait(l, [&] { return m_engineTurn; });
}

void SteppedEngineRig::handBack(bool ended) {
    {
        std::lock_guard l(m_turnMutex);
        m_engineTurn = false;
        m_ended = m_ended || ended;
    }
    QMetaObject::invokeMethod(
        &m_wakes,
        [this] {
            if (m_loop)
                m_loop->quit();
        },
        Qt::QueuedConnection);
}

void SteppedEngineRig::runEngine() {
    {
        std::lock_guard l(m_turnMutex);
        if (m_ended)
            return;
        m_engineTurn = true;
    }
    m_turnChanged.notify_all();
    QEventLoop loop;
    bool hung = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        hung = true;
        loop.quit();
    });
    guard.start(kHangMs);
    for (;;) {
        {
            std::lock_guard l(m_turnMutex);
            if (!m_engineTurn)
                break;
        }
        if (hung)
            qFatal("the counting thread has not handed back within %d ms", kHangMs);
        // Wakes for the engine's hand-overs and its hand-back; nothing polls.
        m_loop = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_loop = nullptr;
    }
}
