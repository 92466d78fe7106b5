#pragma once

#include <QString>
#include <functional>

// Diagnostic lines of the settings store, written to standard output.
namespace storediag {

void line(const QString& text);

// Tests capture the lines instead; a null sink restores standard output.
void setSink(std::function<void(const QString&)> sink);

} // namespace storediag
