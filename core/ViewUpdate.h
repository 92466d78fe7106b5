#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// The only way the counting engines change the screen. It only shows: card commands stay with the
// engine, the rows of the count are the CountSession's. Every operation may be called from any thread;
// off the interface thread it is handed over and the caller waits until it has run (see ui::invoke).
// Implemented by the main window; tests use a recording implementation.
class ViewUpdate {
public:
    virtual ~ViewUpdate() = default;

    virtual void setCounter(const QString& text) = 0;           // lblCountNo
    // Shows a running count read by the engine unless the operator zeroed or recorded the count since
    // epoch was taken (CountState::countEpoch), or the count has ended. True when it was shown.
    virtual bool showCount(int count, quint64 epoch) = 0;
    virtual void setFeedSpeed(const QString& speed) = 0;        // tbFeedSpeed (the engine sends it)
    virtual void setFeedSpeedenable(bool enable) = 0;           // box enabled, text reset to feedSpeed_h
    virtual void setPacketNo(const QString& text) = 0;          // lblPacketNo
    virtual void setBatchNo(const QString& text) = 0;           // lblBatchNo
    virtual void setSampleState(const QString& text, const QColor& colour) = 0; // lblSampleState
    // The one direct change of the engine: the indicator's colour alone.
    virtual void setSampleStateColor(const QColor& colour) = 0;
    virtual void setNext(bool enable) = 0;
    virtual void setNextVH(bool enableAndShow) = 0;
    virtual void setStart(bool enable) = 0;
    // The feeder was stopped for the operator to start again (a lost card): "Start" shows, enabled.
    virtual void offerStart() = 0;
    virtual void setExit(bool show) = 0;
    virtual void setMore(bool enable) = 0;
    virtual void setDone(bool enable) = 0;
    virtual void setDump(bool enable) = 0;
    virtual void setSaveas(bool enable) = 0;
    virtual void setIDLabel(const QString& text) = 0;
    virtual void setlblIDVH(bool enableAndShow) = 0;
    virtual void setinputVH(bool enableAndShow) = 0;
    virtual void focusIdEntry() = 0;
    virtual void setClose(bool showClosingLabel) = 0;

    // The sample-state indicator's colour at start-up, which "Waiting..." restores.
    virtual QColor sampleStateOrigColor() const = 0;
};
