#pragma once

#include <QLoggingCategory>
#include <QString>
#include <functional>

// The service trace: what the card, UPS and host links and the operator did, for a technician reading
// what happened before a fault. Each link logs through its own category ("zolt.card", "zolt.ups",
// "zolt.host", declared by the links; "zolt.operator" here): events (link up, failures, faults) at the
// info and warning levels are on by default, frames (every exchange, every line) at the debug level are
// off. The rules file "service trace.ini" in the station folder switches them, in Qt's logging-rule
// syntax, e.g.
//     [Rules]
//     zolt.*.debug=true
// Messages of the "zolt." categories go to "service trace.txt" in the station folder, rotated when it
// grows past its cap ("service trace.1.txt" ... the oldest dropped); others go where they went before.
Q_DECLARE_LOGGING_CATEGORY(lcOperator)

namespace servicetrace {

inline constexpr char kFileName[] = "service trace.txt";
inline constexpr char kRulesName[] = "service trace.ini";

struct Options {
    qint64 maxBytes = 1024 * 1024; // per file
    int keepFiles = 3;             // rotated files kept besides the current one
};

// Starts writing the trace into folder (which must exist) and applies its rules file. Any thread may
// log meanwhile. Starting again moves the trace; stop() ends it.
void start(const QString& folder, Options options = {});
void stop();

// Applied to every message before it is written: the station masks its access codes with it, so a
// code typed for the operator or the administrator never reaches the file whatever logged it.
void setRedactor(std::function<QString(const QString&)> redactor);

// Bytes as hex pairs, for frame messages.
QString hex(const QByteArray& bytes);

} // namespace servicetrace
