#pragma once

#include <QDateTime>
#include <QString>

// The en-US general date-time form, whatever the machine's locale: "7/3/2026 9:05:07 AM".
namespace usdate {

QString format(const QDateTime& dt);

// Parses the en-US forms people and this program write: M/d/yyyy, optionally followed by h:mm or
// h:mm:ss with AM/PM (12-hour clock) or without (24-hour clock). An invalid QDateTime when it does not
// parse.
QDateTime parse(const QString& text);

// The current local time; tests may fix it (an invalid value returns to the real clock).
QDateTime now();
void setFixedNow(const QDateTime& dt);

} // namespace usdate
