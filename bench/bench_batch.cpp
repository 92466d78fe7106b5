// A simulated batch of packets of 50 seeds through the counting engine and the card on a pseudo-terminal,
// on the wall clock.
//
// Reports packets per minute against the physical ideal (per packet: the seeds up to the slow-down
// threshold at the high speed, the rest at the low speed, never waiting; plus the last discharge), the
// packets that came out exact, the count at which each slow-down and each stop behind the shut valve
// reached the card, and the CPU time of the station while it counts. The simulated card runs in a child
// process so that the station's CPU time is its own.
//
//   bench_batch [mode] [packets]   count mode '1' (single batch, default) or '2' (multiple batch, rows
//                                  of five packets); 20 packets unless given
#include "core/CountSession.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "core/CountingRules.h"
#include "devices/CardProtocol.h"
#include "core/CountPrompts.h"
#include "core/ViewUpdate.h"
#include "bench/SimBenchView.h"
#include "devices/CounterCard.h"
#include "platform/UiCall.h"
#include "platform/Worker.h"
#include "sim/SimCard.h"
#include "store/SettingsStore.h"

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

constexpr int kSeeds = 50;
constexpr int kHigh = 50;
constexpr int kLow = 20;
constexpr int kOperatorDelayMs = 100;
constexpr int kGateOpenMs = 400;
constexpr int kMaxMarks = 128;

// What the card's process reports when the batch is over.
struct MachineReport {
    long long seedsFed = 0;
    int packets = 0;
    int packetsOk = 0;
    int slowMarks = 0;
    int stopMarks = 0;
    int slowAt[kMaxMarks] = {};
    int stopAt[kMaxMarks] = {};
};

// The station's screen reduced to what the engine reads; every call is handed to the interface thread
// as the real window's are.
class BenchView : public ViewUpdate, public CountPrompts {
public:
    explicit BenchView(CountState& s) : m_s(s) {}

    void setCounter(const QString& t) override {
        ui::invoke([&] { m_s.counterText.set(t); });
    }
    bool showCount(int count, quint64 epoch) override {
        bool shown = false;
        ui::invoke([&] {
            if (epoch == m_s.countEpoch && !m_s.countEnded) {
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
    void offerStart() override { nothing(); }
    void setExit(bool) override { nothing(); }
    void setMore(bool) override { nothing(); }
    void setDone(bool) override { nothing(); }
    void setDump(bool) override { nothing(); }
    void setSaveas(bool) override { nothing(); }
    void setIDLabel(const QString&) override { nothing(); }
    void setlblIDVH(bool) override { nothing(); }
    void setinputVH(bool) override { nothing(); }
    void focusIdEntry() override { nothing(); }
    void setClose(bool) override { nothing(); }
    void showSampleReady(const QString&) override {
        ++prompts;
        m_sprd = true;
    }
    void showMessageFrame(const QStringList&) override { m_mess = true; }
    bool sprdOpen() const override { return m_sprd; }
    bool messFrameOpen() const override { return m_mess; }
    void closeSprd() override { m_sprd = false; }
    void closeMessFrame() override { m_mess = false; }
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
[[noreturn]] void runCard(int toParent, int fromParent, int packets) {
    CardMachine::Config config;
    config.simulatedOperator = true;
    config.operatorDelayMs = kOperatorDelayMs;
    config.gateOpenMs = kGateOpenMs;
    config.hopperSeeds = qint64(packets) * kSeeds + 20;
    SimCard sim(config);
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "card: %s\n", qPrintable(error));
        _exit(1);
    }
    const QByteArray path = sim.devicePath().toLocal8Bit() + '\n';
    (void)!write(toParent, path.constData(), size_t(path.size()));

    // The count at each change of the feeder speed, sampled every millisecond (the card's process only).
    std::atomic<bool> done{false};
    MachineReport r;
    std::thread sampler([&] {
        int speed = sim.machine().cardSpeed();
        while (!done) {
            CardMachine& m = sim.machine();
            const int now = m.cardSpeed();
            if (now != speed) {
                if (now == cardprotocol::toCardSpeed(kLow) && r.slowMarks < kMaxMarks)
                    r.slowAt[r.slowMarks++] = m.count();
                else if (now == 0 && m.valveState() >= CardMachine::Closing && r.stopMarks < kMaxMarks)
                    r.stopAt[r.stopMarks++] = m.count();
                speed = now;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    char c;
    while (read(fromParent, &c, 1) > 0) {
    }
    done = true;
    sampler.join();
    r.seedsFed = sim.machine().seedsFed();
    const auto made = sim.machine().packets();
    r.packets = int(made.size());
    for (int p : made)
        r.packetsOk += p == kSeeds ? 1 : 0;
    (void)!write(toParent, &r, sizeof r);
    sim.stop();
    _exit(0);
}

} // namespace

int main(int argc, char** argv) {
    const char mode = argc > 1 && argv[1][0] == '2' ? '2' : '1';
    const int packets = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    int up[2];
    int down[2];
    if (pipe(up) != 0 || pipe(down) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(up[0]);
        close(down[1]);
        runCard(up[1], down[0], packets);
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

    SettingsStore store;
    store.idMode = IdMode::NoCodes;
    store.setSensi("6");
    store.setfeedSpeed_h(QString::number(kHigh));
    store.setfeedSpeed_l(QString::number(kLow));
    CountState state;
    BenchView view(state);
    CountSession session(state);
    // Multiple batch: the plan in rows of five packets.
    const int rows = mode == '1' ? 1 : (packets + 4) / 5;
    const int perRow = mode == '1' ? packets : 5;
    for (int r = 1; r <= rows; ++r)
        session.addRow(r, {"S1", "P" + QString::number(r), QString::number(perRow), QString::number(kSeeds), "", "",
                           "", ""});
    session.setEntryRow(session.findRow(1));
    session.switchTo(1);
    CountingEngine engine(card, store, state, view, view, session);

    numberPlan(state, rows);
    store.PacketNo = QString::number(perRow);
    card.CloseValveAtCountAndZeroCounter(kSeeds);

    Worker sendThread;
    QElapsedTimer wall;
    double cpuStart = 0;
    double seconds = 0;
    double cpu = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (state.fCountMode == CountMode::Dumping || wall.elapsed() > 300000) {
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
        state.countEnded = false;
        state._sendContinue = true;
        state.feeder.allow();
        view.setFeedSpeed(QString::number(kHigh));
        card.SetSpeed(QString::number(kHigh));
        sendThread.start("Send Thread", [&] { engine.sendRoutine(); });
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

    const int threshold = countrules::slowDownThreshold(countModeFromChar(mode).value(), kSeeds);
    const double perPacket = double(threshold + 1) / kHigh + double(kSeeds - threshold - 1) / kLow;
    const double idealSeconds = packets * perPacket + (kOperatorDelayMs + kGateOpenMs) / 1000.0;
    const double rate = r.packets / (seconds / 60.0);
    const double idealRate = packets / (idealSeconds / 60.0);
    std::printf("count mode '%c': %d packets of %d seeds, speeds %d/%d, operator %d ms + gate %d ms (pty, wall "
                "clock)\n",
                mode, packets, kSeeds, kHigh, kLow, kOperatorDelayMs, kGateOpenMs);
    std::printf("  packets made / exact      %d / %d\n", r.packets, r.packetsOk);
    std::printf("  time to batch finish      %.2f s (ideal %.2f s)\n", seconds, idealSeconds);
    std::printf("  packets per minute        %.1f (ideal %.1f): %.3f of the ideal (target >= 0.95)\n", rate,
                idealRate, rate / idealRate);
    std::printf("  slow-down threshold %d; low speed reached the card at counts:", threshold);
    for (int i = 0; i < r.slowMarks; ++i)
        std::printf(" %d", r.slowAt[i]);
    std::printf("\n  stop-ahead threshold %d; stops behind the shut valve at counts:", kSeeds / 3);
    for (int i = 0; i < r.stopMarks; ++i)
        std::printf(" %d", r.stopAt[i]);
    std::printf("\n  station CPU while counting %.3f s over %.2f s = %.2f%% of one core (target < 2%%)\n", cpu,
                seconds, 100.0 * cpu / seconds);
    return 0;
}
