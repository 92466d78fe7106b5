#pragma once

#include <QString>

namespace linefile {

// Opens a file of lines for appending (created when missing). A line torn by a kill or a failed write
// has no end: *tornLastLine says so, and the next line must start with its own end so the two are not
// glued together. -1 when the file cannot be opened.
int openForAppend(const QString& path, bool* tornLastLine);

} // namespace linefile
