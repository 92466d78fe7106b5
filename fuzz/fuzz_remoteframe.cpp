// The host link's reception with any bytes, in pieces of any size: never crashes, keeps its gathering
// bounded, and every parsed plan fits the plan array with one entry per batch.
#include "devices/RemoteProtocol.h"

#include <cstdint>
#include <cstdlib>

using namespace remoteprotocol;

namespace {
void check(const RemoteFields& f) {
    if (f.batchNo < 0 || f.batchNo > kMaxBatches)
        std::abort();
    if (f.hasPlan && (f.packetNo.size() != size_t(f.batchNo) || f.Amount.size() != size_t(f.batchNo)))
        std::abort();
    for (size_t i = 0; i < f.packetNo.size(); ++i)
        if (f.packetNo[i] < 0 || f.Amount[i] < 0)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int piece = 1 + (data[0] & 0x7F) % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    RemoteFields whole;
    prepareData(bytes, whole);
    check(whole);

    // Half the inputs start before the handshake, so ENQ, ACK and what follows them are fuzzed too.
    Gatherer g;
    if (data[0] & 0x80) {
        g.take(QByteArray(1, ENQ));
        g.take(QByteArray(1, ACK));
        if (!g.connected())
            std::abort();
    }
    RemoteFields f;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        const Gatherer::Result r = g.take(bytes.mid(at, piece));
        if (g.offset() > kMaxGather)
            std::abort();
        if (r.frame) {
            if (!r.frame->startsWith(STX) || !r.frame->endsWith(ETX))
                std::abort();
            prepareData(*r.frame, f);
            check(f);
        }
    }

    // The host side reads the same bytes; a data frame it accepts comes back the same when rebuilt.
    StationReader reader;
    for (const auto& item : reader.take(bytes)) {
        if (item.frame && item.frame->kind == StationFrame::Data && !item.frame->text.contains(QChar(US)) &&
            !item.frame->text.contains(QChar(STX)) && !item.frame->text.contains(QChar(ETX))) {
            const auto again = parseStationFrame(dataFrame(item.frame->text, item.frame->packet));
            if (!again || again->text != item.frame->text || again->packet != item.frame->packet)
                std::abort();
        }
    }
    return 0;
}
