// What the benchmarks on the in-memory machine share: the screen reduced to what the engine reads
// back, and a plan's numbering.
#pragma once

#include "core/CountState.h"
#include "core/CountPrompts.h"
#include "core/ViewUpdate.h"

#include <QColor>
#include <QString>
#include <QStringList>

// The screen reduced to what the engine reads back (no hand-overs: the engine runs on this thread).
class SimBenchView : public ViewUpdate, public CountPrompts {
public:
    explicit SimBenchView(CountState& s) : m_s(s) {}
    void setCounter(const QString& t) override {
        m_s.counterText.set(t);
        ++counterChanges;
    }
    bool showCount(int count, quint64) override {
        m_s.counterText.set(QString::number(count));
        return true;
    }
    void setFeedSpeed(const QString& v) override { m_s.feedSpeedText.set(v); }
    void setFeedSpeedenable(bool) override {}
    void setPacketNo(const QString& t) override { m_s.packetNoText.set(t); }
    void setBatchNo(const QString& t) override { m_s.batchNoText.set(t); }
    void setSampleState(const QString&, const QColor&) override {}
    void setSampleStateColor(const QColor&) override {}
    void setNext(bool) override {}
    void setNextVH(bool) override {}
    void setStart(bool) override {}
    void offerStart() override {}
    void setExit(bool) override {}
    void setMore(bool) override {}
    void setDone(bool) override {}
    void setDump(bool) override {}
    void setSaveas(bool) override {}
    void setIDLabel(const QString&) override {}
    void setlblIDVH(bool) override {}
    void setinputVH(bool) override {}
    void focusIdEntry() override {}
    void setClose(bool) override {}
    void showSampleReady(const QString&) override { m_sprd = true; }
    void showMessageFrame(const QStringList&) override { m_mess = true; }
    bool sprdOpen() const override { return m_sprd; }
    bool messFrameOpen() const override { return m_mess; }
    void closeSprd() override { m_sprd = false; }
    void closeMessFrame() override { m_mess = false; }
    QColor sampleStateOrigColor() const override { return Qt::lightGray; }

    int counterChanges = 0;

private:
    CountState& m_s;
    bool m_sprd = false;
    bool m_mess = false;
};

// Rows 1..rows numbered in plan order, the first current.
inline void numberPlan(CountState& state, int rows) {
    for (int r = 0; r < rows; ++r)
        state.planRowNumbers[size_t(r)] = r + 1;
    state.rowCount = rows;
    state.iBatchNo = rows;
    state.subBatchNo = rows;
    state.iCurrentNo = 0;
    state.packetNoText.set("1");
    state.batchNoText.set("1");
}
