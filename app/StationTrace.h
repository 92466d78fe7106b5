#pragma once

// The station's service trace (platform/ServiceTrace.h) in its station folder, with the access codes
// masked in every message.
namespace stationtrace {

// Starts the trace in the station folder and installs the mask.
void start();
// The mask alone: each current access code (operator, administrator, last typed) of three characters
// or more is replaced by "****".
void installRedactor();

} // namespace stationtrace
