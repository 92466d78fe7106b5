// A simulated batch of 10 packets of 50 seeds through the counting engine.
//
// Reports packets per minute against the ideal for the same seed rate (the feeder never waiting), and
// the CPU time of the station while it counts. The simulated card runs in a child process so that the
// station's CPU time is its own.
//
//   bench_batch [mode]     one batch in count mode '1' (single batch, default) or '2' (multiple batch)
#include "core/CountSession.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "core/ViewUpdate.h"
#include "devices/CounterCard.h"
#include "platform/UiCall.h"
#include "platform/Worker.h"
#include "sim/SimCard.h"
#include "store/cropData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kPackets = 10;
constexpr int kSeeds = 50;

// What the card's process reports when the batch is over.
struct MachineReport {
    long long seedsFed = 0;
    long long feederOnMs = 0;
    int packets = 0;
    int packetsOk = 0;
};

// The station's screen reduced to what the engine reads; every call is handed to the interface thread
// as the real window's are.
class BenchView : public ViewUpdate {
public:
    explicit BenchView(CountState& s) : m_s(s) {}

    void setCounter(const QString& t) override {
        ui::invoke([&] { m_s.counterText.set(t); });
    }
    bool showCount(int count, quint64 epoch) override {
        bool shown = false;
        ui::invoke([&] {
            if (epoch == m_s.countEpoch && !m_s.iDone) {
                m_s.counterText.set(QString::number(count));
                shown = true;
            }
        });
        return shown;
    }
    void setFeedSpeed(const QString& v) override {
        ui::invoke([&] { m_s.feedSpeedText.set(v); });
    }
    void setFeedSpeedenable(bool) override { nothing(); }
    void setPacketNo(const QString& t) override {
        ui::invoke([&] { m_s.packetNoText.set(t); });
    }
    void setBatchNo(const QString& t) override {
        ui::invoke([&] { m_s.batchNoText.set(t); });
    }
    void setSampleState(const QString&, const QColor&) override { nothing(); }
    void setSampleStateColor(const QColor&) override { nothing(); }
    void setNext(bool) override { nothing(); }
    void setNextVH(bool) override { nothing(); }
    void setStart(bool) override { nothing(); }
    void setExit(bool) override { nothing(); }
    void setMore(bool) override { nothing(); }
    void setDone(bool) override { nothing(); }
    void setDump(bool) override { nothing(); }
    void setSaveas(bool) override { nothing(); }
    void setIDLabel(const QString&) override { nothing(); }
    void setlblIDVH(bool) override { nothing(); }
    void setinputVH(bool) override { nothing(); }
    void FocuseID() override { nothing(); }
    void setClose(bool) override { nothing(); }
    void backtoMainform_remote(bool) override {}
    void samready(const QString&) override {
        ++prompts;
        m_sprd = true;
    }
    void messgF(const QStringList&) override { m_mess = true; }
    bool sprdOpen() const override { return m_sprd; }
    bool messFrameOpen() const override { return m_mess; }
    void closeSprd() override { m_sprd = false; }
    void closeMessFrame() override { m_mess = false; }
    void sendMessage(const QString&, const QString&, int) override {}
    QColor sampleStateOrigColor() const override { return Qt::lightGray; }

    std::atomic<int> prompts{0};

private:
    static void nothing() {
        ui::invoke([] {});
    }
    CountState& m_s;
    std::atomic<bool> m_sprd{false};
    std::atomic<bool> m_mess{false};
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The child: a simulated card with an operator who empties each sample soon after it is ready.
// Writes its device path, runs until the parent closes its end, then writes its report.
[[noreturn]] void runCard(int toParent, int fromParent) {
    CardMachine::Config config;
    config.simulatedOperator = true;
    config.operatorDelayMs = 100;
    config.gateOpenMs = 400;
    config.hopperSeeds = kPackets * kSeeds + 20;
    SimCard sim(config);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "card: %s\n", qPrintable(error));
        _exit(1);
    }
    const QByteArray path = sim.devicePath().toLocal8Bit() + '\n';
    (void)!write(toParent, path.constData(), size_t(path.size()));

    // Feeder running time, sampled every millisecond.
    std::atomic<bool> done{false};
    long long onMs = 0;
    std::thread sampler([&] {
        while (!done) {
            if (sim.machine().cardSpeed() > 0 && sim.machine().hopperSeeds() != 0)
                ++onMs;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    char c;
    while (read(fromParent, &c, 1) > 0) {
    }
    done = true;
    sampler.join();
    MachineReport r;
    r.seedsFed = sim.machine().seedsFed();
    r.feederOnMs = onMs;
    const auto packets = sim.machine().packets();
    r.packets = int(packets.size());
    for (int p : packets)
        r.packetsOk += p == kSeeds ? 1 : 0;
    (void)!write(toParent, &r, sizeof r);
    sim.stop();
    _exit(0);
}

} // namespace

int main(int argc, char** argv) {
    const char mode = argc > 1 && argv[1][0] == '2' ? '2' : '1';
    int up[2];
    int down[2];
    if (pipe(up) != 0 || pipe(down) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(up[0]);
        close(down[1]);
        runCard(up[1], down[0]);
    }
    close(up[1]);
    close(down[0]);
    QByteArray path;
    char c;
    while (read(up[0], &c, 1) == 1 && c != '\n')
        path.append(c);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CounterCard card(makeSerialPort(), QString::fromLocal8Bit(path));
    card.InitCom();
    card.releaseExchangeLock();
    card.OpenValve();
    card.SetCount(0);

    cropData store;
    store.cMode = '0';
    store.setSensi("6");
    store.setfeedSpeed_h("50");
    store.setfeedSpeed_l("20");
    CountState state;
    BenchView view(state);
    CountSession session(state);
    const CountSession::RowId row =
        session.addRow(1, {"S1", "P1", QString::number(kPackets), QString::number(kSeeds), "", "", "", ""});
    session.setEntryRow(row);
    session.setCurrentRow(row);
    CountingEngine engine(card, store, state, view, session);

    state.itPacketNo = kPackets;
    state.itNoperPacket = kSeeds;
    state.iTotal = 1;
    state.iBatchNo = 1;
    state.subBatchNo = 1;
    state.iCurbatch[0] = 1;
    state.iCurrentNo = 1;
    state.packetNoText.set("1");
    state.batchNoText.set("1");
    store.PacketNo = QString::number(kPackets);
    card.CloseValveAtCountAndZeroCounter(kSeeds);

    Worker sendThread;
    QElapsedTimer wall;
    double cpuStart = 0;
    double seconds = 0;
    double cpu = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (state.fCountMode == CountMode::Dumping || wall.elapsed() > 120000) {
            seconds = wall.elapsed() / 1000.0;
            cpu = cpuSeconds() - cpuStart;
            watch.stop();
            app.quit();
        }
    });
    QTimer::singleShot(0, [&] {
        cpuStart = cpuSeconds();
        wall.start();
        state.fCountMode = countModeFromChar(mode).value();
        state.iDone = false;
        state._sendContinue = true;
        sendThread.start("Send Thread", [&] { engine.sendRoutine(); });
        view.setFeedSpeed("50");
        card.SetSpeed("50");
        watch.start(100);
    });
    app.exec();
    state._sendContinue = false;
    sendThread.join();
    card.SetSpeed("0");

    close(down[1]);
    MachineReport r;
    if (read(up[0], &r, sizeof r) != sizeof r)
        return 1;
    waitpid(child, nullptr, 0);

    const double minutes = seconds / 60.0;
    const double packetsPerMinute = r.packets / minutes;
    const double seedRate = r.feederOnMs > 0 ? r.seedsFed / (r.feederOnMs / 60000.0) : 0; // seeds per minute
    const double ideal = seedRate / kSeeds;
    std::printf(
        "count mode '%c': batch of %d packets of %d seeds, high speed 50, low 20 (simulated card, operator "
        "100 ms + gate 400 ms)\n",
        mode, kPackets, kSeeds);
    std::printf("  packets discharged        %d (%d of exactly %d seeds)\n", r.packets, r.packetsOk, kSeeds);
    std::printf("  time to batch finish      %.2f s\n", seconds);
    std::printf("  seeds fed / feeder on     %lld / %.2f s (%.0f seeds/min)\n", r.seedsFed,
                r.feederOnMs / 1000.0, seedRate);
    std::printf("  packets per minute        %.2f (ideal %.2f, ratio %.3f, target >= 0.95)\n",
                packetsPerMinute, ideal, ideal > 0 ? packetsPerMinute / ideal : 0.0);
    std::printf("  station CPU while counting %.3f s over %.2f s = %.2f%% of one core (target < 2%%)\n", cpu,
                seconds, 100.0 * cpu / seconds);
    return 0;
}
