/*
 * Records each view call as "op(arg)" in a log guarded by a mutex, with a tally per operation, and
 * mirrors the texts into the shared CountState. Display setters run their work through ui::invoke
 * on the interface thread. The prompt calls record directly and keep their open state in atomics.
 * args parses the log back, while recorded reads the tally; clearLog resets both.
 */
#include "RecordingView.h"

#include "devices/CounterCard.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

QString colourName(const QColor& c) {
    return c.name();
}

RecordingView::RecordingView(CountState& state, CardLink* card, SettingsStore* store)
    : m_s(state), m_card(card), m_store(store) {}

void RecordingView::onUi(const std::function<void()>& fn) const {
    ui::invoke(fn);
}

// The tally lets recorded() answer without copying the log; both change under the same lock, so
// they stay in step.
void RecordingView::record(const QString& op, const QString& arg) {
    std::lock_guard l(m_mutex);
    m_log.push_back(op + "(" + arg + ")");
    ++m_counts[op];
}

QStringList RecordingView::log() const {
    std::lock_guard l(m_mutex);
    return m_log;
}

void RecordingView::clearLog() {
    std::lock_guard l(m_mutex);
    m_log.clear();
    m_counts.clear();
}

int RecordingView::recorded(const QString& op) const {
    std::lock_guard l(m_mutex);
    return m_counts.value(op);
}

// The prefix keeps its "(", so "setNext" does not match "setNextVH(true)". For op "setCounter",
// the entry "setCounter(12)" gives "12".
QStringList RecordingView::args(const QString& op) const {
    QStringList out;
    const QString prefix = op + "(";
    for (const QString& e : log())
        if (e.startsWith(prefix))
            out.push_back(e.mid(prefix.size(), e.size() - prefix.size() - 1));
    return out;
}

int RecordingView::count(const QString& op) const {
    return int(args(op).size());
}

int RecordingView::indexOf(const QString& entry, int from) const {
    return int(log().indexOf(entry, from));
}

QString RecordingView::lastPromptName() const {
    std::lock_guard l(m_mutex);
    return m_promptName;
}

void RecordingView::setCounter(const QString& text) {
    onUi([&] {
        record("setCounter", text);
        m_s.counterText.set(text);
    });
}

bool RecordingView::showCount(int count, quint64 epoch) {
    bool shown = false;
    // A count from an earlier epoch, or one arriving after the count ended, is dropped unrecorded
    // and reported as false, so a late poll cannot overwrite the counter text.
    onUi([&] {
        if (epoch != m_s.countEpoch || m_s.countEnded)
            return;
        record("setCounter", QString::number(count));
        m_s.counterText.set(QString::number(count));
        shown = true;
    });
    return shown;
}

void RecordingView::setFeedSpeed(const QString& speed) {
    onUi([&] {
        record("setFeedSpeed", speed);
        m_s.feedSpeedText.set(speed);
    });
}

// Logs the flag, then reloads the speed text from the store whichever way the flag goes; without a
// store, only the call is logged.
void RecordingView::setFeedSpeedenable(bool enable) {
    onUi([&] {
        record("setFeedSpeedenable", enable);
        if (m_store)
            m_s.feedSpeedText.set(m_store->feedSpeed_h());
    });
}

void RecordingView::setPacketNo(const QString& text) {
    onUi([&] {
        record("setPacketNo", text);
        m_s.packetNoText.set(text);
    });
}

void RecordingView::setBatchNo(const QString& text) {
    onUi([&] {
        record("setBatchNo", text);
        m_s.batchNoText.set(text);
    });
}

// The colour follows the text in "#rrggbb" form, e.g. "Ready, #ff0000".
void RecordingView::setSampleState(const QString& text, const QColor& colour) {
    onUi([&] { record("setSampleState", text + ", " + colourName(colour)); });
}

void RecordingView::setSampleStateColor(const QColor& colour) {
    onUi([&] { record("setSampleStateColor", colourName(colour)); });
}

// Runs on the caller's thread, not through onUi; the name is kept for closeSprd to judge.
void RecordingView::showSampleReady(const QString& name) {
    record("samready", name);
    {
        std::lock_guard l(m_mutex);
        m_promptName = name;
    }
    m_sprdOpen = true;
}

void RecordingView::showMessageFrame(const QStringList& lines) {
    record("messgF", lines.join(" | "));
    m_messOpen = true;
}

void RecordingView::closeSprd() {
    record("closeSprd", QString());
    // exchange clears the flag and tells whether the prompt was up, so a second close, or one with
    // no prompt shown, is logged but changes nothing.
    if (!m_sprdOpen.exchange(false))
        return;
    // As the window does when the prompt closes: an empty name reports the packet identified.
    if (!m_s.bIDFlag)
        m_s.bIDFlag = lastPromptName().isEmpty() || verifyOnClose;
}

void RecordingView::closeMessFrame() {
    record("closeMessFrame", QString());
    m_messOpen = false;
}

