#pragma once

#include <QString>

// How a workbook cell's value becomes the text the station works with. Both workbook readers use it,
// so the same cell reads the same whatever the file format.
namespace celltext {

// Shortest plain decimal that reads back as the same number, never an exponent: 100000 -> "100000",
// 2.5 -> "2.5", 1e-7 -> "0.0000001".
QString plainNumber(double value);

// What a cell's number format shows of a date serial.
enum class DateKind { None, Date, Time, DateTime };

// The built-in number formats that show dates or times (14-22, 45-47).
DateKind builtinFormat(int numFmtId);
// A custom format code ("yyyy-mm-dd", "[$-409]h:mm AM/PM", "0.00"): only its first section counts.
DateKind formatCode(const QString& code);

// A date serial as the station writes dates (en-US): "7/3/2026" for a date, "9:05:07 AM" for a time,
// "7/3/2026 9:05:07 AM" for both. The 1904 system counts from 1904-01-01. Serials out of range stay
// numbers.
QString serialDate(double serial, DateKind kind, bool date1904);

} // namespace celltext
