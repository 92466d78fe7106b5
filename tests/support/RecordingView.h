#pragma once

#include "core/CountState.h"
#include "core/CountPrompts.h"
#include "core/ViewUpdate.h"

#include <QColor>
#include <QHash>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class CardLink;
class SettingsStore;

// A ViewUpdate for engine tests. Every call is recorded as "name(arg)" (several arguments joined by
// ", "); each one is carried out on the interface thread like the real window's, so the test thread
// must keep serving events (ui::waitUntil) while an engine runs.
//
// The rows of the count are not the view's: tests read them from the CountSession the engine writes.
// The prompts only record that they are up; closing the sample-ready prompt applies its verification
// result.
class RecordingView : public ViewUpdate, public CountPrompts {
public:
    RecordingView(CountState& state, CardLink* card, SettingsStore* store);

    // ---- Test side ----------------------------------------------------------------------------------
    QStringList log() const;
    void clearLog();
    // Arguments of every call of one operation, in order.
    QStringList args(const QString& op) const;
    int count(const QString& op) const;
    // As count, without going through the log (for checks made at every step of a long run).
    int recorded(const QString& op) const;
    bool has(const QString& entry) const { return log().contains(entry); }
    // Index of the first log entry equal to entry at or after from; -1 when none.
    int indexOf(const QString& entry, int from = 0) const;

    // The stateBar() result of a verify prompt when it closes (the operator scanned a matching code).
    std::atomic<bool> verifyOnClose{false};
    QString lastPromptName() const;
    // The operator closes the overfill warning or the sample-ready prompt by hand.
    void operatorClosesMessFrame() { m_messOpen = false; }

    // ---- ViewUpdate ---------------------------------------------------------------------------------
    void setCounter(const QString& text) override;
    bool showCount(int count, quint64 epoch) override;
    void setFeedSpeed(const QString& speed) override;
    void setFeedSpeedenable(bool enable) override;
    void setPacketNo(const QString& text) override;
    void setBatchNo(const QString& text) override;
    void setSampleState(const QString& text, const QColor& colour) override;
    void setSampleStateColor(const QColor& colour) override;
    void setNext(bool enable) override { record("setNext", enable); }
    void setNextVH(bool v) override { record("setNextVH", v); }
    void setStart(bool v) override { record("setStart", v); }
    void offerStart() override { record("offerStart", true); }
    void setExit(bool v) override { record("setExit", v); }
    void setMore(bool v) override { record("setMore", v); }
    void setDone(bool v) override { record("setDone", v); }
    void setDump(bool v) override { record("setDump", v); }
    void setSaveas(bool v) override { record("setSaveas", v); }
    void setIDLabel(const QString& text) override { record("setIDLabel", text); }
    void setlblIDVH(bool v) override { record("setlblIDVH", v); }
    void setinputVH(bool v) override { record("setinputVH", v); }
    void focusIdEntry() override { record("FocuseID", QString()); }
    void setClose(bool v) override { record("setClose", v); }


    void showSampleReady(const QString& name) override;
    void showMessageFrame(const QStringList& lines) override;
    bool sprdOpen() const override { return m_sprdOpen; }
    bool messFrameOpen() const override { return m_messOpen; }
    void closeSprd() override;
    void closeMessFrame() override;

    QColor sampleStateOrigColor() const override { return QColor(0xF0, 0xF0, 0xF0); }

private:
    void record(const QString& op, const QString& arg);
    void record(const QString& op, bool v) { record(op, QString(v ? "true" : "false")); }
    // Runs fn on the interface thread (the window's hand-over).
    void onUi(const std::function<void()>& fn) const;

    CountState& m_s;
    CardLink* m_card;
    SettingsStore* m_store;

    mutable std::mutex m_mutex; // guards the log and the prompt name
    QStringList m_log;
    QHash<QString, int> m_counts;
    QString m_promptName;
    std::atomic<bool> m_sprdOpen{false};
    std::atomic<bool> m_messOpen{false};
};

// A colour as the log writes it ("#rrggbb").
QString colourName(const QColor& c);
