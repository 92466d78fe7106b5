// Frames to the host against the count rate: what the 9600-baud line (7O1: 10 bits a character) carries
// in data frames per second, and what the remote engine sends during a remote totalize on the in-memory
// machine at feed speeds up to 200: seeds counted per second, count changes the engine saw, data frames
// sent and coalesced, and the longest time a frame waited behind the ones before it on the line.
//
// Usage: bench_remote_frames [seconds of simulated feeding] (default 30)
#include "core/CountSession.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "core/HostFrames.h"
#include "core/RemoteHost.h"
#include "core/ViewUpdate.h"
#include "bench/SimBenchView.h"
#include "devices/RemoteProtocol.h"
#include "sim/MachineCard.h"
#include "store/SettingsStore.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kBaud = 9600;
constexpr int kBitsPerChar = 10;

// The host: a totalize plan and "Start"; every frame is put on a simulated 9600-baud line.
class BenchHost : public RemoteHost {
public:
    BenchHost(CountState& s, SettingsStore& store, MachineCard& card, const QString& speed)
        : m_s(s), m_store(store), m_card(card) {
        m_fields.hasPlan = true;
        m_fields.speed = speed;
        m_fields.batchNo = 1;
        m_fields.packetNo = {0};
        m_fields.Amount = {0};
        m_command = {remoteprotocol::HostCommand::Start, 1};
    }
    Command pendingCommand() override { return m_command; }
    void clearCommand(quint64 serial) override {
        if (serial == m_command.serial)
            m_command.command = remoteprotocol::HostCommand::None;
    }
    remoteprotocol::RemoteFields fields() override { return m_fields; }
    void send(const QString& a, const QString& b, int v) override {
        const qint64 now = m_card.nowMs();
        const qint64 bytes = remoteprotocol::stationFrame(a, b, v).size();
        lineFreeAt = std::max(lineFreeAt, now) + bytes * kBitsPerChar * 1000 / kBaud;
        maxLagMs = std::max(maxLagMs, lineFreeAt - now);
        if (a == QLatin1String("Data"))
            ++dataFrames;
    }
    void showWaiting(const QString&) override {}
    void closeWaiting() override {}
    bool operatorLeft() override { return false; }
    void confirmConnected() override {}
    void newPlanRows(const remoteprotocol::RemoteFields& plan) override {
        m_store.setfeedSpeed_h(plan.speed);
        m_s.rowCount = 1;
    }
    void backToMain(bool) override {}

    qint64 lineFreeAt = 0;
    qint64 maxLagMs = 0;
    int dataFrames = 0;

private:
    CountState& m_s;
    SettingsStore& m_store;
    MachineCard& m_card;
    remoteprotocol::RemoteFields m_fields;
    Command m_command;
};

void run(int speed, int seconds) {
    CardMachine::Config c;
    c.seedsPerUnitSecond = 0.4;
    c.hopperSeeds = 1'000'000;
    CardMachine machine(c);
    MachineCard card(machine);
    SettingsStore store;
    store.idMode = IdMode::NoCodes;
    CountState state;
    SimBenchView view(state);
    CountSession session(state);
    CountingEngine engine(card, store, state, view, view, session);
    BenchHost host(state, store, card, QString::number(speed));
    engine.setRemoteHost(&host);
    engine.setSleep([&](int ms) { card.advance(ms); });
    engine.setSecondsClock([&] { return card.nowMs() / 1000; });
    engine.setMillisecondClock([&] { return card.nowMs(); });
    qint64 startMs = -1;
    card.afterAdvance = [&] {
        if (startMs < 0 && machine.cardSpeed() > 0)
            startMs = card.nowMs();
        if (startMs >= 0 && card.nowMs() - startMs >= qint64(seconds) * 1000)
            state._sendContinue = false;
    };
    card.OpenValve();
    state.fCountMode = CountMode::Idle;
    state.countEnded = true;
    state._sendContinue = true;
    engine.remoteRoutine();

    const double s = (card.nowMs() - startMs) / 1000.0;
    const double seedRate = machine.count() / s;
    std::printf("speed %3d: %6.1f seeds/s counted; %5.1f count changes/s seen; %5.1f data frames/s sent, "
                "%d coalesced; longest wait on the line %lld ms\n",
                speed, seedRate, (engine.hostDataFrames() + engine.hostFramesCoalesced()) / s,
                host.dataFrames / s, engine.hostFramesCoalesced(), static_cast<long long>(host.maxLagMs));
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    std::printf("9600 baud, %d bits a character:\n", kBitsPerChar);
    for (const char* count : {"9", "99", "999", "9999"}) {
        const qint64 bytes = remoteprotocol::dataFrame(count, 1).size();
        std::printf("  data frame with a %zu-digit count: %lld bytes, %.1f ms, %.0f frames/s\n", strlen(count),
                    static_cast<long long>(bytes), bytes * kBitsPerChar * 1000.0 / kBaud,
                    double(kBaud) / (bytes * kBitsPerChar));
    }
    std::printf("remote totalize on the in-memory machine, %d s of feeding:\n", seconds);
    for (int speed : {50, 100, 200})
        run(speed, seconds);
    return 0;
}
