#pragma once

#include "core/EngineDialogs.h"

#include <memory>

// The station's windows for the engine (MessagePrompt, the "Adjust parameters" input form), shown on
// the interface thread.
std::unique_ptr<EngineDialogs> makeStationEngineDialogs();
