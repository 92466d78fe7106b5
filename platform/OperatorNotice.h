#pragma once

#include <QString>
#include <functional>

// What a layer without windows (the settings files) has to tell the operator: a text under a caption,
// answered with OK. The station's entry installs the service that shows it (the platform's message
// box, platform/widgets/Services.h), so the store and the counting core link no display toolkit. The
// caller waits as long as the installed service does: a notice told while reading a file is answered
// before the reading goes on. Without a service the notice goes to standard error, so a process without
// a display still says it.
namespace operatornotice {

using Service = std::function<void(const QString& text, const QString& caption)>;

// Any thread; a null service restores standard error.
void setService(Service service);

// Tells the operator text under caption through the installed service. Any thread.
void tell(const QString& text, const QString& caption);

} // namespace operatornotice
