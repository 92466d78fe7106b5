/*
 * Refuses only names with a leading slash; any other passes.
 */
#include "store/NameRules.h"

namespace names {

std::optional<QString> refusal(const QString& name) {
    if (name.startsWith(QChar('/')))
        return kLeadingSlash;
    return std::nullopt;
}

} // namespace names
