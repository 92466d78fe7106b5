#pragma once

#include "lab/LabSettings.h"

#include <QSqlDatabase>
#include <QString>

// Connections to the lab database through Qt SQL's PostgreSQL driver, and the schema's migrations.
namespace lab {

// The schema version this program writes and reads.
inline constexpr int kSchemaVersion = 1;

// A connection named connectionName, for the calling thread only (Qt SQL's rule). The password comes
// from the settings' password file or is left to libpq. False with error (never naming the password).
bool connect(const QString& connectionName, const Settings& settings, QString* error, int timeoutSeconds = 5);
// Closes and forgets the connection of that name.
void disconnect(const QString& connectionName);

// Brings the schema up to kSchemaVersion, one migration at a time in one transaction, under a lock held
// by the database, so stations starting together migrate it once. False with error; a database newer
// than this program is refused.
bool migrate(QSqlDatabase& db, QString* error);
int schemaVersion(QSqlDatabase& db);

} // namespace lab
