// The journal read at start-up on any bytes: never crashes, and every row it recovers journals again
// to a line that reads back as the same row.
#include "store/Journal.h"
#include "store/TextFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = textfile::splitLines(textfile::decode(bytes));
    const journal::Found found = journal::scan(lines);
    if (found.badLines < 0 || found.rows.size() > lines.size())
        std::abort();
    for (const journal::Entry& e : found.rows) {
        const auto back = journal::decodeEntry(journal::encodeEntry(e));
        if (!back || back->row.cells != e.row.cells || back->row.checked != e.row.checked || back->seq != e.seq ||
            back->countId != e.countId || back->operatorName != e.operatorName || back->mode != e.mode)
            std::abort();
    }
    return 0;
}
