#pragma once

#include "store/Journal.h"

#include <QString>
#include <optional>

class CountSession;
class QWidget;

// The station's link to a lab database, when "Lab database.txt" in the "Counter File" folder switches
// it on (lab/LabSettings.h): every journalled row and every inventory change goes to the outbox, a
// thread of its own ships it, and the start screen shows the link in one line. Without the file
// nothing of it exists and the station works alone.
namespace lablink {

// At start-up, after the journal is open. startPage: the start screen, which gets the link's line.
// Returns the operator's warning when the settings file is wrong (the station then counts without the
// database).
std::optional<QString> start(QWidget* startPage);
// Hands a journalled row to the outbox; any thread, never waits for the database.
void journalled(const journal::Entry& entry);
// At closing: the shipper ends (what waits stays in the outbox for the next start).
void stop();

// The start screen's line ("Lab database: connected"); empty when the database is off.
QString statusText();

} // namespace lablink
