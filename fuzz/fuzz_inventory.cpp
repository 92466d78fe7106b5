// readInventory on any bytes: never crashes; every entry it read - source, remainder, time and order -
// survives a write and a second read, and so does every line it could not read: writing again gives
// the same file.
#include "FuzzStation.h"
#include "store/UsDateTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fixed clock: the two writes below must give the same header.
    static const bool ready =
        (fuzzstation::setUp(), usdate::setFixedNow(QDateTime(QDate(2026, 7, 3), QTime(9, 5, 7))), true);
    (void)ready;
    fuzzstation::writeSettingsFile("Inventory_TS.txt", data, size);
    SettingsStore s;
    const bool ok = s.readInventory();

    const QString path = SettingsStore::filePath("Inventory_TS.txt");
    fuzzstation::require(s.writeInventory(path));
    SettingsStore t;
    fuzzstation::require(t.readInventory() == ok);
    fuzzstation::require(t.myInventory.size() == s.myInventory.size());
    for (int i = 0; i < s.myInventory.size(); ++i) {
        const auto& a = s.myInventory.at(i);
        const auto& b = t.myInventory.at(i);
        fuzzstation::require(a.first == b.first && a.second.strRemainder == b.second.strRemainder &&
                             a.second.dtTime == b.second.dtTime);
    }
    QFile first(path);
    fuzzstation::require(first.open(QIODevice::ReadOnly));
    const QByteArray written = first.readAll();
    first.close();
    fuzzstation::require(t.writeInventory(path));
    QFile second(path);
    fuzzstation::require(second.open(QIODevice::ReadOnly) && second.readAll() == written);
    return 0;
}
