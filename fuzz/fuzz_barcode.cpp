// checkbarcodeFormat with any layout, delimiter index, count mode and code: never crashes, a rejected
// code changes no field, and an accepted one-item source code is taken whole.
#include "store/SettingsStore.h"

#include <cstdint>
#include <cstdlib>

namespace {
QStringList fields(const SettingsStore& s) {
    return {s.SourceID, s.Cropname, s.Location, s.Remark, s.PacketID, s.PacketSID, s.NoperPacket};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 14)
        return 0;
    SettingsStore s;
    const QChar mode = QChar(u"0123456789"[data[0] % 10]);
    const int kind = data[1] % 3;
    s.cDelimited = int(data[2] % 12) - 1; // -1 to 10: the table's 0-3 and indexes outside it
    for (int i = 0; i < 5; ++i)
        s.SourceBarcode[i] = data[3 + i] % 10;
    for (int i = 0; i < 6; ++i)
        s.PacketBarcode[i] = data[8 + i] % 10;
    const QString code = QString::fromUtf8(reinterpret_cast<const char*>(data + 14), qsizetype(size - 14));

    const QStringList before = {"a", "b", "c", "d", "e", "f", "g"};
    s.SourceID = before[0];
    s.Cropname = before[1];
    s.Location = before[2];
    s.Remark = before[3];
    s.PacketID = before[4];
    s.PacketSID = before[5];
    s.NoperPacket = before[6];

    const bool accepted = s.checkbarcodeFormat(mode, kind, code);
    if (!accepted && fields(s) != before)
        std::abort();
    if (accepted && (mode != u'0' && mode != u'1' && mode != u'2' && mode != u'3'))
        std::abort();
    if (accepted && s.SourceBarcode[0] == 1 && (mode != u'0' ? kind == 0 : true) && s.SourceID != code)
        std::abort();
    return 0;
}
