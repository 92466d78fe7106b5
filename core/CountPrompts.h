#pragma once

#include <QString>
#include <QStringList>

// The counting engine's two prompts: "Sample Ready !" and the message frame (warnings of 1-3 lines).
// Each runs on a warning thread of its own, so the engine keeps polling while one is up; any thread
// may call these. Implemented by the station's EnginePrompts; tests use a recording implementation.
class CountPrompts {
public:
    virtual ~CountPrompts() = default;

    // Each starts a new warning thread showing one window and returns at once.
    virtual void showSampleReady(const QString& name) = 0;
    virtual void showMessageFrame(const QStringList& lines) = 0;
    virtual bool sprdOpen() const = 0;
    virtual bool messFrameOpen() const = 0;
    // Takes the open prompt down, then waits for its warning thread to end. Nothing when none is up.
    virtual void closeSprd() = 0;
    virtual void closeMessFrame() = 0;
};
