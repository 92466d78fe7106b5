#include "app/StationTrace.h"

#include "platform/HostPaths.h"
#include "platform/ServiceTrace.h"
#include "store/SettingsStore.h"

namespace stationtrace {

void installRedactor() {
    servicetrace::setRedactor([](const QString& message) {
        QString out = message;
        // Shorter codes would mask ordinary words and numbers; the codes themselves are never logged.
        for (const QString& code :
             {SettingsStore::authoCode.get(), SettingsStore::authoAdmin.get(), SettingsStore::authoCode_input.get()}) {
            if (code.size() >= 3)
                out.replace(code, QStringLiteral("****"));
        }
        return out;
    });
}

void start() {
    installRedactor();
    servicetrace::start(hostpaths::stationFolder());
}

} // namespace stationtrace
