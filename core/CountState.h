#pragma once

#include "core/CountMode.h"
#include "core/FeederGate.h"

#include <QColor>
#include <QMutex>
#include <QString>
#include <array>
#include <atomic>

// A text shared between threads (the displays the engine reads, generated IDs).
class SharedText {
public:
    SharedText() = default;
    explicit SharedText(const QString& v) : m_value(v) {}
    QString get() const {
        QMutexLocker l(&m_mutex);
        return m_value;
    }
    void set(const QString& v) {
        QMutexLocker l(&m_mutex);
        m_value = v;
    }

private:
    mutable QMutex m_mutex;
    QString m_value;
};

// The state of the counting core shared by the interface thread and the counting thread
// (owned by the main window). Flags and counters are single words, hence atomics.
struct CountState {
    static constexpr int kMaxPlanRows = 1020;

    std::atomic<CountMode> fCountMode{CountMode::Idle};
    std::atomic<CountMode> oldfCountMode{CountMode::Idle}; // the mode a dump returns to

    std::atomic<bool> countEnded{true};
    std::atomic<bool> _sendContinue{false};

    std::atomic<int> rowCount{0};
    std::atomic<int> iBatchNo{0};
    std::atomic<int> subBatchNo{0};
    std::atomic<int> iCountBatch{0};
    std::atomic<int> iCurrentNo{0};
    std::atomic<int> iBatch{1};
    std::atomic<int> iPacket{0};
    std::atomic<int> rowPackets{0};
    std::atomic<int> seedsPerPacket{0};
    std::array<std::atomic<int>, kMaxPlanRows> planRowNumbers{};

    std::atomic<int> newCount{0};
    std::atomic<int> oldCount{0};
    // Moves on whenever the interface thread zeroes the card or records its count: an engine read taken
    // before that is not shown any more.
    std::atomic<quint64> countEpoch{0};

    FeederGate feeder;

    std::atomic<bool> resultsSaved{true};
    std::atomic<bool> idumpFlag{false};
    std::atomic<bool> bIDFlag{false};
    std::atomic<bool> bEnvelopFlag{false};
    std::atomic<bool> b_substituteFlag{false};
    std::atomic<int> iCodeinput_Flag{0};

    std::atomic<bool> ExittoDesk{false};
    std::atomic<bool> powerFlag{true};
    std::atomic<bool> bPowerFlag{false};

    SharedText sourceId;

    // Displays the engine reads directly; the view-update operations keep them current.
    SharedText feedSpeedText{"0"};  // tbFeedSpeed
    SharedText packetNoText{"0"};   // lblPacketNo
    SharedText batchNoText{"0"};    // lblBatchNo
    SharedText counterText{"0"};    // lblCountNo (setCounter keeps it current)

    void clearPlan() {
        for (auto& v : planRowNumbers)
            v = 0;
    }
};
