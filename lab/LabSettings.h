#pragma once

#include <QString>
#include <optional>

// The lab database a station ships to: "Lab database.txt" in the "Counter File" folder. Without the
// file the station works alone, as it always did.
//
//   // comment lines start with '/'
//   host=lab-server            (or a socket folder such as /run/postgresql)
//   port=5432                  (optional, 5432)
//   database=zolt_lab
//   user=station1
//   sslmode=require            (optional: disable, allow, prefer, require, verify-ca, verify-full)
//   station=Station 1          (the name the lab knows this station by)
//   password file=/home/operator/.zolt-lab-password   (optional; else libpq's own password file)
namespace lab {

inline constexpr char kSettingsFileName[] = "Lab database.txt";

struct Settings {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString sslMode; // empty: libpq's default
    QString station;
    QString passwordFile; // empty: libpq finds the password itself (PGPASSFILE, ~/.pgpass)
};

struct SettingsResult {
    std::optional<Settings> settings; // none when the file is missing or wrong
    QString error;                    // what is wrong, naming the file and the line; empty when missing
};

// Reads the settings file at path. A missing file is no error: the database is simply off.
SettingsResult readSettings(const QString& path);
// The file in the station's "Counter File" folder.
QString settingsPath();

struct Password {
    std::optional<QString> password; // none: left to libpq
    QString error;                   // the file is refused or unreadable (the password itself never shown)
};
// Reads the first line of the password file. A file that group or others may read is refused, as libpq
// refuses such a password file.
Password readPassword(const QString& path);

} // namespace lab
