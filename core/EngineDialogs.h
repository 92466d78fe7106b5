#pragma once

#include <QString>
#include <functional>

// The windows the counting engine shows itself and waits for on the counting thread.
// Each call returns once the window has closed, or as soon as keepWaiting() turns false (the window is
// then taken down), so ending the counting thread never waits for an operator.
class EngineDialogs {
public:
    using KeepWaiting = std::function<bool()>;
    virtual ~EngineDialogs() = default;

    // "Adjust parameters" with "Feeding Speed" and "No per Paqcket", prefilled. True when confirmed;
    // the two values are then replaced by the entered ones.
    virtual bool adjustParameters(QString& feedSpeed, QString& noPerPacket,
                                  const KeepWaiting& keepWaiting) = 0;
    // A notice of one text, waited for until dismissed.
    virtual void notice(const QString& text, const KeepWaiting& keepWaiting) = 0;
};
