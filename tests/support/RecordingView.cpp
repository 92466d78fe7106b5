#include "RecordingView.h"

#include "devices/CounterCard.h"
#include "platform/UiCall.h"
#include "store/cropData.h"

QString colourName(const QColor& c) {
    return c.name();
}

RecordingView::RecordingView(CountState& state, CardLink* card, cropData* store)
    : m_s(state), m_card(card), m_store(store) {}

void RecordingView::onUi(const std::function<void()>& fn) const {
    ui::invoke(fn);
}

void RecordingView::record(const QString& op, const QString& arg) {
    std::lock_guard l(m_mutex);
    m_log.push_back(op + "(" + arg + ")");
}

QStringList RecordingView::log() const {
    std::lock_guard l(m_mutex);
    return m_log;
}

void RecordingView::clearLog() {
    std::lock_guard l(m_mutex);
    m_log.clear();
}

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

int RecordingView::addRow(const QString& source, const QString& packetId, const QString& packets,
                          const QString& seeds) {
    std::lock_guard l(m_mutex);
    const int number = int(m_rows.size()) + 1;
    Row r;
    r.cells = {QString::number(number), source, packetId, packets, seeds, "", "", "", ""};
    r.colour = QColor(0x8A, 0x2B, 0xE2);
    m_rows.push_back(r);
    return number;
}

RecordingView::Row RecordingView::row(int number) const {
    std::lock_guard l(m_mutex);
    const Row* r = rowLocked(number);
    return r ? *r : Row{};
}

QString RecordingView::lastPromptName() const {
    std::lock_guard l(m_mutex);
    return m_promptName;
}

// Rows are found by the number in cell 0, exactly.
RecordingView::Row* RecordingView::rowLocked(int number) {
    for (Row& r : m_rows)
        if (!r.cells.isEmpty() && r.cells[0] == QString::number(number))
            return &r;
    return nullptr;
}

const RecordingView::Row* RecordingView::rowLocked(int number) const {
    return const_cast<RecordingView*>(this)->rowLocked(number);
}

void RecordingView::setCell(int cell, const QString& text) {
    std::lock_guard l(m_mutex);
    Row* r = rowLocked(m_current);
    if (!r)
        return;
    while (r->cells.size() <= cell)
        r->cells.push_back(QString());
    r->cells[cell] = text;
}

void RecordingView::setCounter(const QString& text) {
    onUi([&] {
        record("setCounter", text);
        m_s.counterText.set(text);
    });
}

bool RecordingView::showCount(int count, quint64 epoch) {
    bool shown = false;
    onUi([&] {
        if (epoch != m_s.countEpoch || m_s.iDone)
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

void RecordingView::setSampleState(const QString& text, const QColor& colour) {
    onUi([&] { record("setSampleState", text + ", " + colourName(colour)); });
}

void RecordingView::setSampleStateColor(const QColor& colour) {
    onUi([&] { record("setSampleStateColor", colourName(colour)); });
}

void RecordingView::setRemainder(const QString& text) {
    onUi([&] {
        record("setRemainder", text);
        setCell(8, text);
    });
}

void RecordingView::setlstvPackNo(const QString& text) {
    onUi([&] {
        record("setlstvPackNo", text);
        setCell(3, text);
    });
}

void RecordingView::setRemark(const QString& text) {
    onUi([&] {
        record("setRemark", text);
        setCell(6, text);
    });
}

void RecordingView::setPacketID(const QString& text) {
    onUi([&] {
        record("setPacketID", text);
        setCell(2, text);
    });
}

void RecordingView::setlstvState(bool checked) {
    onUi([&] {
        record("setlstvState", checked);
        std::lock_guard l(m_mutex);
        if (Row* r = rowLocked(m_current))
            r->checked = checked;
    });
}

void RecordingView::setlstvColor(const QColor& colour) {
    onUi([&] {
        record("setlstvColor", colourName(colour));
        std::lock_guard l(m_mutex);
        if (Row* r = rowLocked(m_current))
            r->colour = colour;
    });
}

void RecordingView::setlstvNewrow(const QString& text) {
    onUi([&] {
        record("setlstvNewrow", text);
        const QString packetId = currentRowCell(2);
        const int number = m_s.iTotal + 1;
        Row r;
        r.cells = {QString::number(number), "B0" + QString::number(number)};
        if (text == "0") {
            r.cells << packetId << (m_store ? m_store->PacketNo : QString())
                    << (m_store ? m_store->NoperPacket : QString()) << ""
                    << ""
                    << ""
                    << "";
        } else {
            r.cells << ""
                    << ""
                    << ""
                    << ""
                    << ""
                    << ""
                    << "";
        }
        r.colour = QColor(0xFF, 0, 0);
        if (m_store)
            m_store->SourceID = r.cells[1];
        {
            std::lock_guard l(m_mutex);
            m_rows.push_back(r);
        }
        m_current = number;
        m_s.oldfCountMode = m_s.fCountMode.load();
    });
}

void RecordingView::getNextItem(int rowNumber) {
    onUi([&] {
        record("getNextItem", QString::number(rowNumber));
        Row found;
        {
            std::lock_guard l(m_mutex);
            const Row* r = rowLocked(rowNumber);
            m_current = r ? rowNumber : 0;
            if (!r)
                return;
            found = *r;
        }
        m_s.itPacketNo = found.cells.value(3).toInt();
        m_s.itNoperPacket = found.cells.value(4).toInt();
        if (m_store)
            m_store->NoperPacket = found.cells.value(4);
        if (onAdjustSpeed)
            onAdjustSpeed();
    });
}

void RecordingView::getPreviousItem(int rowNumber) {
    onUi([&] {
        record("getPreviousItem", QString::number(rowNumber));
        std::lock_guard l(m_mutex);
        m_current = rowLocked(rowNumber) ? rowNumber : 0;
    });
}

void RecordingView::getcurrentItem(int rowNumber) {
    onUi([&] {
        record("getcurrentItem", QString::number(rowNumber));
        std::lock_guard l(m_mutex);
        m_current = rowLocked(rowNumber) ? rowNumber : 0;
    });
}

void RecordingView::samready(const QString& name) {
    record("samready", name);
    {
        std::lock_guard l(m_mutex);
        m_promptName = name;
    }
    m_sprdOpen = true;
}

void RecordingView::messgF(const QStringList& lines) {
    record("messgF", lines.join(" | "));
    m_messOpen = true;
}

void RecordingView::closeSprd() {
    record("closeSprd", QString());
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

void RecordingView::sendMessage(const QString& a, const QString& b, int v) {
    record("sendMessage", a + ", " + b + ", " + QString::number(v));
}

bool RecordingView::hasCurrentRow() const {
    std::lock_guard l(m_mutex);
    return rowLocked(m_current) != nullptr;
}

QString RecordingView::currentRowCell(int cell) const {
    std::lock_guard l(m_mutex);
    const Row* r = rowLocked(m_current);
    return r ? r->cells.value(cell) : QString();
}

void RecordingView::setCurrentRowCell(int cell, const QString& text) {
    onUi([&] {
        record("setCurrentRowCell", QString::number(cell) + ", " + text);
        setCell(cell, text);
    });
}

QString RecordingView::entryRowCell(int cell) const {
    std::lock_guard l(m_mutex);
    const Row* r = rowLocked(m_entry);
    return r ? r->cells.value(cell) : QString();
}
