// The card's reply decoder on any bytes: a reply is taken only when it is exactly one frame, and then
// it is the frame the codec builds from its own sequence, status and data; reading a number at any
// place of it stays inside it.
#include "devices/CardProtocol.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool whole = cardprotocol::isWholeFrame(bytes);
    if (whole) {
        const QByteArray rebuilt = cardprotocol::reply(quint8(bytes[1]), quint8(bytes[2]), bytes.mid(3, bytes.size() - 4));
        if (rebuilt != bytes)
            std::abort();
    }
    for (int i = -4; i <= int(bytes.size()) + 1; ++i)
        (void)cardprotocol::int32At(bytes, i);
    return 0;
}
