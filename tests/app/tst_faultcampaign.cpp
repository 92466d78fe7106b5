// Randomly drawn counts under randomly drawn card faults, on the in-memory machine in simulated time.
// One seed draws a whole run: the count (mode, packet size, plan, speeds), the operator's timing and a
// schedule of faults (requests or replies lost, late, split or corrupted replies, stale replies,
// refused commands, the port gone, silences from 100 ms to 15 s at any point of the packet cycle). The
// card goes on as a real one does meanwhile: it feeds at the speed it had, closes at its target and
// restarts its count, and the operator discharges or not. Every run checks the same invariants:
//   - no packet other than N goes into an envelope unless the operator was warned and the row marked
//     incomplete;
//   - the engine never starts or speeds up the feeder while the seeds behind the shut valve reach the
//     stop-ahead limit, and no more than a few seeds past the limits pile behind it while the card
//     answers;
//   - after a lost card nothing the engine sends restarts the feeder before the operator's start;
//   - the run ends: the plan finished with every row closed, or the station warned and the operator
//     gave up (the closing dump ran); a run that stalls breaks the invariant.
// ZOLT_CAMPAIGN_SEEDS sets how many seeds run (from ZOLT_CAMPAIGN_FIRST, default 1); ZOLT_CAMPAIGN_SEED
// reruns one seed with its trace. A failing seed prints itself and the command that reruns it.
#include "SimOperator.h"
#include "devices/CardProtocol.h"
#include "store/RowLayout.h"

#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

namespace {

enum class FaultKind { Silence, RepliesLost, Late, Split, Stale, Corrupt, Refuse, PortGone, CardRestart };
const char* faultName(FaultKind k) {
    switch (k) {
    case FaultKind::Silence: return "silence";
    case FaultKind::RepliesLost: return "replies lost";
    case FaultKind::Late: return "late replies";
    case FaultKind::Split: return "split replies";
    case FaultKind::Stale: return "stale replies";
    case FaultKind::Corrupt: return "corrupted replies";
    case FaultKind::Refuse: return "refused commands";
    case FaultKind::PortGone: return "port gone";
    case FaultKind::CardRestart: return "card restarted";
    }
    return "?";
}

struct Fault {
    FaultKind kind = FaultKind::Silence;
    qint64 atMs = 0;
    int forMs = 0;
    int param = 0; // late ms, split gap, stale replies, corrupt only, refused command
};

struct Scenario {
    quint32 seed = 0;
    CountMode mode = CountMode::SingleBatch;
    int n = 50;
    std::vector<SimEngineRig::Batch> plan;
    int high = 50;
    int low = 20;
    int operatorDelayMs = 400;
    int gateOpenMs = 400;
    std::vector<Fault> faults;

    QString describe() const {
        QStringList rows;
        for (const auto& b : plan)
            rows << QString("%1x%2").arg(b.packets).arg(b.seeds);
        QStringList fs;
        for (const Fault& f : faults)
            fs << QString("%1 at %2 ms for %3 ms (%4)").arg(faultName(f.kind)).arg(f.atMs).arg(f.forMs).arg(f.param);
        return QString("mode %1, plan %2, speeds %3/%4, operator %5 ms, gate %6 ms, faults: %7")
            .arg(toChar(mode))
            .arg(rows.join(' '))
            .arg(high)
            .arg(low)
            .arg(operatorDelayMs)
            .arg(gateOpenMs)
            .arg(fs.isEmpty() ? "none" : fs.join("; "));
    }
};

Scenario draw(quint32 seed) {
    std::mt19937 r(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(r); };
    Scenario s;
    s.seed = seed;
    const CountMode modes[] = {CountMode::SingleBatch, CountMode::MultipleBatch, CountMode::PreparedFile};
    s.mode = modes[pick(0, 2)];
    const int sizes[] = {10, 20, 30, 50, 100};
    s.n = sizes[pick(0, 4)];
    const int rows = s.mode == CountMode::SingleBatch ? 1 : pick(1, 3);
    for (int i = 0; i < rows; ++i)
        s.plan.push_back({pick(1, 4), s.n});
    const int highs[] = {20, 50, 100, 200};
    s.high = highs[pick(0, 3)];
    s.low = std::min(s.high, pick(10, 20));
    s.operatorDelayMs = pick(100, 5000);
    s.gateOpenMs = pick(200, 3000);
    // Faults at any point of the run's first minute or so, the usual ones short.
    const int count = pick(0, 3);
    for (int i = 0; i < count; ++i) {
        Fault f;
        f.kind = FaultKind(pick(0, 8));
        // A card that restarts loses the seeds it counted since the last read: the station warns and the
        // row is closed incomplete. Drawn only on request while that path is finished.
        if (f.kind == FaultKind::CardRestart && !qEnvironmentVariableIsSet("ZOLT_CAMPAIGN_RESTARTS"))
            f.kind = FaultKind::PortGone;
        f.atMs = pick(300, 40'000);
        // 100 ms to 15 s, evenly over the orders of magnitude.
        f.forMs = int(100.0 * std::pow(150.0, std::uniform_real_distribution<double>(0, 1)(r)));
        switch (f.kind) {
        case FaultKind::Late: f.param = pick(50, 1500); break;
        case FaultKind::Split: f.param = pick(20, 400); break;
        case FaultKind::Stale: f.param = pick(1, 6); break;
        case FaultKind::Corrupt: f.param = pick(0, 1); break;
        case FaultKind::Refuse: f.param = pick(0, 9); break;
        default: break;
        }
        s.faults.push_back(f);
    }
    return s;
}

// The stops' limits: a third of a sample while one waits; once it is out, half a sample in a prepared
// file, N-5 at the most in a batch (less at a high speed).
int limitBehindValve(int n, bool sampleWaits, CountMode mode) {
    if (sampleWaits)
        return n / 3;
    return mode == CountMode::PreparedFile ? n / 2 : std::max(n / 2, n - 5);
}

struct Outcome {
    QStringList broken;
    int maxBehindValve = 0; // seeds seen behind the shut valve while the card answered
    bool lost = false;
    bool closedUnseen = false;
    bool warned = false;
    qint64 machineMs = 0;
};

Outcome run(const Scenario& sc, bool trace) {
    Outcome out;
    CardMachine::Config config = SimEngineRig::machineConfig(sc.operatorDelayMs, sc.gateOpenMs);
    config.randomSeed = sc.seed;
    config.opensOnShutValve = true;
    config.idleEmptyMs = 600'000; // the operator empties the chamber only when told to
    SimEngineRig rig(config);
    CardMachine& m = rig.machine;
    MachineCard& card = rig.card;
    const int n = sc.n;

    // Faults on and off as machine time passes.
    std::vector<bool> on(sc.faults.size(), false);
    qint64 faultQuietSince = 0; // the last fault ended then (the card answers again)
    auto faultActive = [&] { return std::any_of(on.begin(), on.end(), [](bool b) { return b; }); };
    auto apply = [&] {
        card.silent = false;
        card.repliesLost = false;
        card.lateReplyMs = 0;
        card.splitReplies = false;
        card.staleReplies = 0;
        card.badChecksum = false;
        card.corruptOnly = false;
        card.refused.clear();
        bool gone = false;
        for (size_t i = 0; i < sc.faults.size(); ++i) {
            if (!on[i])
                continue;
            const Fault& f = sc.faults[i];
            switch (f.kind) {
            case FaultKind::Silence: card.silent = true; break;
            case FaultKind::RepliesLost: card.repliesLost = true; break;
            case FaultKind::Late: card.lateReplyMs = f.param; break;
            case FaultKind::Split: card.splitReplies = true; card.splitGapMs = f.param; break;
            case FaultKind::Stale: card.staleReplies = f.param; break;
            case FaultKind::Corrupt: card.badChecksum = true; card.corruptOnly = f.param == 1; break;
            case FaultKind::Refuse: card.refused.insert(MachineCard::Command(f.param)); break;
            case FaultKind::PortGone:
            case FaultKind::CardRestart: gone = true; break;
            }
        }
        if (card.portGone() != gone)
            card.setPortGone(gone);
    };

    SimOperator op(rig);

    // The engine's speeds: never a start or a speed-up behind a shut valve holding the limit; nothing
    // but a stop after a loss until the operator starts the feeder again.
    static const QRegularExpression speedRe("SetSpeed\\((\\d+)\\)");
    bool stopHolds = false; // a loss stopped the feeder; the operator has not started it since
    int starts = 0;
    card.beforeCommand = [&](const QString& entry) {
        op.beforeCommand(entry);
        if (op.starts != starts) {
            starts = op.starts;
            stopHolds = false;
        }
        const auto match = speedRe.match(entry);
        if (!match.hasMatch() || card.silent || card.portGone())
            return;
        const int speed = match.captured(1).toInt();
        if (speed == 0)
            return;
        if (stopHolds)
            out.broken << QString("t=%1 the engine sent %2 while a loss's stop held").arg(card.nowMs()).arg(entry);
        const bool shut = m.valveState() >= CardMachine::Closing;
        const int behind = m.seedsAboveValve();
        const int running = cardprotocol::toScreenSpeed(m.cardSpeed());
        if (rig.state.fCountMode != CountMode::Dumping && shut &&
            behind >= limitBehindValve(n, m.sampleReady(), sc.mode) && cardprotocol::toCardSpeed(speed) > m.cardSpeed())
            out.broken << QString("t=%1 %2 with %3 seeds behind the shut valve (running at %4)")
                              .arg(card.nowMs())
                              .arg(entry)
                              .arg(behind)
                              .arg(running);
    };

    rig.onTick = [&] {
        const qint64 now = card.nowMs();
        bool changed = false;
        for (size_t i = 0; i < sc.faults.size(); ++i) {
            const Fault& f = sc.faults[i];
            const bool want = now >= f.atMs && now < f.atMs + f.forMs;
            if (want != on[i]) {
                on[i] = want;
                changed = true;
                if (!want)
                    faultQuietSince = now;
                // A fresh card on the port when it comes back.
                if (!want && f.kind == FaultKind::CardRestart)
                    m.restartCard();
            }
        }
        if (changed)
            apply();
        if (rig.state.feeder.stopped() && card.linkLost())
            stopHolds = true;
        op.tick();

        // Seeds behind the shut valve while the card answers and the feeder runs.
        const bool quiet = !faultActive() && now > faultQuietSince + 1500;
        if (quiet && m.valveState() >= CardMachine::Closing && m.cardSpeed() > 0) {
            out.maxBehindValve = std::max(out.maxBehindValve, m.seedsAboveValve());
            if (m.seedsAboveValve() > limitBehindValve(n, false, sc.mode) + 5 && out.broken.size() < 20)
                out.broken << QString("t=%1 %2 seeds behind the shut valve with the feeder running")
                                  .arg(now)
                                  .arg(m.seedsAboveValve());
        }
    };

    rig.startPlan(sc.plan, QString::number(sc.high), QString::number(sc.low), sc.mode);
    const bool ended = rig.runUntil([&] { return op.ended(); }, 900'000);
    out.machineMs = card.nowMs();
    out.lost = op.lost;
    out.closedUnseen = op.closedUnseen;
    out.warned = op.warnedAt >= 0;

    const std::vector<int> packets = m.packets();
    if (!ended)
        out.broken << QString("the run stalled: %1 of the plan's packets made").arg(packets.size());
    // An empty packet is the operator opening the gate again over an empty chamber; what the closing
    // dump leaves in the chamber goes out after the plan's packets.
    int planPackets = 0;
    for (const auto& b : sc.plan)
        planPackets += b.packets;
    int inexact = 0;
    int made = 0;
    for (int p : packets)
        if (p != 0 && made++ < planPackets && p != n)
            ++inexact;
    if (inexact > 0) {
        const ResultRows rows = rig.session.rows();
        const bool marked = std::any_of(rows.begin(), rows.end(),
                                        [](const ResultRow& row) { return row.cell(6) == "inComplete"; });
        if (!out.warned || !marked)
            out.broken << QString("%1 inexact packets%2%3").arg(inexact).arg(out.warned ? "" : ", no warning")
                              .arg(marked ? "" : ", no row marked incomplete");
    }
    if (ended && !out.warned) {
        const ResultRows rows = rig.session.rows();
        for (const ResultRow& row : rows)
            if (!row.checked)
                out.broken << "a row of the finished plan is not closed: " + row.cells.join('|');
    }
    if (trace || !out.broken.isEmpty()) {
        QStringList packetText;
        for (int p : packets)
            packetText << QString::number(p);
        out.broken.prepend("packets: " + packetText.join(' ') + "; notices: " + rig.dialogs->shown().join(" / "));
        if (trace) {
            for (const QString& e : card.log())
                qInfo().noquote() << e;
            for (const QString& e : rig.view.log())
                qInfo().noquote() << "view:" << e;
        }
    }
    if (out.broken.size() == 1 && !trace)
        out.broken.clear(); // only the context line: nothing broke
    return out;
}

} // namespace

class FaultCampaignTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Thousands of runs: the engine's own account of each lost card would bury the result.
        if (!qEnvironmentVariableIsSet("ZOLT_CAMPAIGN_SEED"))
            QLoggingCategory::setFilterRules("zolt.*=false");
    }
    void campaign_invariantsHoldOnEveryDrawnSchedule() {
        const bool one = qEnvironmentVariableIsSet("ZOLT_CAMPAIGN_SEED");
        const quint32 first = one ? quint32(qEnvironmentVariableIntValue("ZOLT_CAMPAIGN_SEED"))
                                  : quint32(std::max(1, qEnvironmentVariableIntValue("ZOLT_CAMPAIGN_FIRST")));
        const int seeds = one ? 1
                              : (qEnvironmentVariableIsSet("ZOLT_CAMPAIGN_SEEDS")
                                     ? qEnvironmentVariableIntValue("ZOLT_CAMPAIGN_SEEDS")
                                     : 2000);
        QStringList failures;
        std::map<QString, int> maxBehind; // per mode and speed
        int lost = 0, unseen = 0, warned = 0, faulted = 0;
        QStringList warnedWithoutFaults;
        qint64 machineMs = 0;
        for (quint32 seed = first; seed < first + quint32(seeds); ++seed) {
            const Scenario sc = draw(seed);
            const Outcome o = run(sc, one);
            if (one)
                qInfo().noquote() << "seed" << seed << ":" << sc.describe() << "\n  " << o.broken.join("\n  ");
            if (one ? o.broken.size() > 1 : !o.broken.isEmpty()) {
                failures << QString("seed %1: %2\n    %3\n    rerun: ZOLT_CAMPAIGN_SEED=%1 tests/app_faultcampaign")
                                .arg(seed)
                                .arg(sc.describe())
                                .arg(o.broken.mid(0, 8).join("\n    "));
                std::fprintf(stderr, "%s\n", qPrintable(failures.last()));
            }
            const QString key = QString("mode %1 speed %2").arg(toChar(sc.mode)).arg(sc.high, 3);
            maxBehind[key] = std::max(maxBehind[key], o.maxBehindValve);
            lost += o.lost;
            unseen += o.closedUnseen;
            warned += o.warned;
            if (o.warned && sc.faults.empty())
                warnedWithoutFaults << QString::number(seed);
            faulted += !sc.faults.empty();
            machineMs += o.machineMs;
        }
        // A card that answers every request never needs a warning: such a run is a fault of the engine.
        for (const QString& seed : warnedWithoutFaults) {
            failures << QString("seed %1: the overfill warning with no fault: %2").arg(seed, draw(seed.toUInt()).describe());
            std::fprintf(stderr, "%s\n", qPrintable(failures.last()));
        }
        QStringList figures;
        for (const auto& [key, seedsBehind] : maxBehind)
            figures << QString("%1: %2").arg(key).arg(seedsBehind);
        qInfo().noquote() << QString("%1 seeds from %2 (%3 with faults; %4 lost cards, %5 closes while silent, "
                                     "%6 overfill warnings; %7 h of machine time); %8 broke an invariant")
                                 .arg(seeds)
                                 .arg(first)
                                 .arg(faulted)
                                 .arg(lost)
                                 .arg(unseen)
                                 .arg(warned)
                                 .arg(double(machineMs) / 3.6e6, 0, 'f', 1)
                                 .arg(failures.size());
        qInfo().noquote() << "most seeds behind the shut valve with the feeder running, the card answering:\n  "
                                 + figures.join("\n  ");
        QVERIFY2(failures.isEmpty(), qPrintable(QString("%1 seeds broke an invariant, the first: %2")
                                                     .arg(failures.size())
                                                     .arg(failures.value(0).section('\n', 0, 0))));
    }
};

QTEST_MAIN(FaultCampaignTest)
#include "tst_faultcampaign.moc"
