#pragma once

#include <QString>
#include <optional>

// Names the station writes at the start of a line of its settings and record files (crop and program
// names, source codes). Their readers take a line beginning with '/' for a comment, so such a name
// would be written and then silently dropped.
namespace names {

inline const QString kLeadingSlash = QStringLiteral("A name cannot begin with \"/\" !");

// The notice that refuses name, or nothing when the files can keep it.
std::optional<QString> refusal(const QString& name);

} // namespace names
