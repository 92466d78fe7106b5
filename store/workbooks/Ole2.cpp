/*
 * Reads an OLE2 compound file held in memory. File::load reads the header, gathers the FAT's
 * sector numbers from the header and the DIFAT chain, builds the FAT, then reads the directory
 * chain into a list of entries. Streams are taken by walking FAT chains (chain), or, for small
 * ones, the mini FAT over the root entry's mini stream (read). File keeps a reference to the
 * caller's bytes, so these must outlive it; each public function builds a fresh File. Every loop
 * counts its steps against the sector count, so a cyclic chain ends in failure.
 */
#include "store/workbooks/Ole2.h"

#include <QStringList>
#include <QVector>
#include <QtEndian>
#include <cstring>

namespace ole2 {
namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
// u32 returns this for an offset outside the file, so a truncated read never passes validSector.
constexpr quint32 kNoStream = 0xFFFFFFFF;
// A stream larger than this is not a workbook anyone prepares for the station.
constexpr qint64 kMaxStream = 256ll << 20;

struct Entry {
    QString name;
    int type = 0; // 1 storage, 2 stream, 5 root
    quint32 start = 0;
    // 64 bits because 4096-byte-sector files keep a high word of the size.
    quint64 size = 0;
};

class File {
public:
    explicit File(const QByteArray& bytes) : m_b(bytes) {}

    bool load() {
        if (m_b.size() < 512 || std::memcmp(m_b.constData(), kSignature, 8) != 0)
            return false;
        // Sector sizes are stored as powers of two: shift 9 gives 512-byte sectors and 12 gives
        // 4096-byte ones. The mini sector must be 64 bytes (2^6), which read assumes.
        const int shift = u16(0x1E);
        const int miniShift = u16(0x20);
        if (shift != 9 && shift != 12)
            return false;
        if (miniShift != 6)
            return false;
        m_sector = 1 << shift;
        m_miniCutoff = u32(0x38);
        // Example: a 2,048-byte file with 512-byte sectors holds 4 sectors; the header takes one,
        // leaving 3. A trailing partial sector is not counted.
        m_sectorCount = quint32(m_b.size() / m_sector - 1); // whole sectors after the header

        // The FAT's sectors: 109 in the header, the rest in the DIFAT chain.
        QVector<quint32> fatSectors;
        const quint32 fatCount = u32(0x2C);
        if (fatCount > m_sectorCount)
            return false;
        // The header holds up to 109 FAT sector numbers, starting at 0x4C.
        for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors << u32(0x4C + 4 * i);
        quint32 difat = u32(0x44);
        for (quint32 steps = 0; quint32(fatSectors.size()) < fatCount; ++steps) {
            if (steps > m_sectorCount || !validSector(difat))
                return false;
            const qint64 at = offset(difat);
            // Each DIFAT sector holds sector/4 - 1 FAT sector numbers and links to the next DIFAT
            // sector in its last slot: 127 numbers for 512-byte sectors.
            const int perSector = m_sector / 4 - 1;
            for (int i = 0; i < perSector && quint32(fatSectors.size()) < fatCount; ++i)
                fatSectors << u32(at + 4 * i);
            difat = u32(at + 4 * perSector);
        }
        // Each FAT sector adds sector/4 entries; entry s gives the sector that follows sector s in
        // its chain.
        m_fat.reserve(fatSectors.size() * (m_sector / 4));
        for (quint32 s : fatSectors) {
            if (!validSector(s))
                return false;
            const qint64 at = offset(s);
            for (int i = 0; i < m_sector / 4; ++i)
                m_fat << u32(at + 4 * i);
        }

        // The directory.
        const std::optional<QByteArray> dir = chain(u32(0x30), -1);
        if (!dir)
            return false;
        // Directory entries are 128 bytes each; a partial entry at the end is ignored.
        for (qint64 at = 0; at + 128 <= dir->size(); at += 128) {
            const uchar* e = reinterpret_cast<const uchar*>(dir->constData() + at);
            Entry entry;
            // A name longer than its 64-byte field is a damaged entry (FreeXL would read past it).
            const int nameBytes = qFromLittleEndian<quint16>(e + 0x40);
            if (nameBytes > 64)
                return false;
            // The length counts bytes, terminator included. Pairs of bytes are read as UTF-16, and
            // reading stops at the first null.
            for (int i = 0; i + 1 < nameBytes; i += 2) {
                const char16_t c = qFromLittleEndian<quint16>(e + i);
                if (c == 0)
                    break;
                entry.name += QChar(c);
            }
            entry.type = e[0x42];
            entry.start = qFromLittleEndian<quint32>(e + 0x74);
            entry.size = qFromLittleEndian<quint32>(e + 0x78); // version 3 files keep 32 bits
            if (shift == 12)
                entry.size |= quint64(qFromLittleEndian<quint32>(e + 0x7C)) << 32;
            m_entries << entry;
        }
        // The first entry must be the root (type 5), because read takes the mini stream from
        // m_entries.front().
        return !m_entries.isEmpty() && m_entries.front().type == 5;
    }

    // Scans every directory entry, matches streams only (type 2) without regard to case, and
    // returns the first match.
    const Entry* find(const QString& name) const {
        for (const Entry& e : m_entries)
            if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
                return &e;
        return nullptr;
    }
    // Any entry with a non-zero type counts, so storages and the root match too.
    bool has(const QString& name) const {
        for (const Entry& e : m_entries)
            if (e.type != 0 && e.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    std::optional<QByteArray> read(const Entry& e) {
        if (qint64(e.size) > kMaxStream)
            return std::nullopt;
        // Streams of at least the cutoff lie in regular sectors. Example: a cutoff of 4096 and a
        // 5,000-byte stream read 10 sectors of 512 bytes, cut to 5,000.
        if (e.size >= m_miniCutoff)
            return chain(e.start, qint64(e.size));
        // Small streams live in the mini stream, 64-byte sectors chained by the mini FAT.
        const Entry& root = m_entries.front();
        const std::optional<QByteArray> mini = chain(root.start, qint64(root.size));
        const std::optional<QByteArray> miniFatBytes = chain(u32(0x3C), -1);
        if (!mini || !miniFatBytes)
            return std::nullopt;
        QByteArray out;
        quint32 s = e.start;
        // limit is the number of mini FAT entries; mini sector s starts at byte s*64 of the mini
        // stream.
        const quint32 limit = quint32(miniFatBytes->size() / 4);
        for (quint32 steps = 0; qint64(out.size()) < qint64(e.size); ++steps) {
            if (steps > limit || s >= limit || qint64(s) * 64 + 64 > mini->size())
                return std::nullopt;
            out.append(mini->constData() + qint64(s) * 64, 64);
            s = qFromLittleEndian<quint32>(miniFatBytes->constData() + 4 * qint64(s));
        }
        out.truncate(qsizetype(e.size));
        return out;
    }

    // See workbookAsFreexlReads.
    FreexlWorkbook asFreexlReads(const QStringList& names) const {
        FreexlWorkbook out;
        const Entry* root = nullptr;
        // Looks only at the entries in the directory's first sector (4 for 512-byte sectors, 32
        // for 4096) and compares names exactly, with case. The first entry bearing any of the
        // names decides the result. The root is known only if its entry comes before that one.
        for (int i = 0; i < m_entries.size() && i < m_sector / 128; ++i) {
            const Entry& e = m_entries[i];
            if (e.name == QLatin1String("Root Entry"))
                root = &e;
            if (!names.contains(e.name))
                continue;
            out.found = true;
            const quint32 size = quint32(e.size); // it keeps 32 bits
            // With no mini FAT sectors (count at 0x40 is 0), the cutoff becomes 0, so only an
            // empty stream counts as small.
            const quint32 cutoff = u32(0x40) > 0 ? m_miniCutoff : 0;
            out.small = size <= cutoff;
            if (out.small) {
                // The first `size` bytes of the mini stream, which must hold them.
                if (!root || quint32(root->size) < size)
                    return out;
                const std::optional<QByteArray> mini = chain(root->start, qint64(quint32(root->size)));
                if (mini)
                    out.bytes = mini->left(qsizetype(size));
                return out;
            }
            // A chain of exactly the sectors the size needs: past its end FreeXL would keep reading.
            const qint64 sectors = (qint64(size) + m_sector - 1) / m_sector;
            if (sectors > qint64(m_sectorCount))
                return out;
            std::optional<QByteArray> bytes = chain(e.start, qint64(size));
            if (!bytes)
                return out;
            quint32 s = e.start;
            for (qint64 k = 0; k < sectors; ++k)
                s = m_fat[s]; // chain() has walked these
            // After that many links the chain must end. A chain longer than its size leaves bytes
            // empty while found stays true.
            if (s == kEndOfChain)
                out.bytes = std::move(bytes);
            return out;
        }
        return out;
    }

private:
    quint16 u16(qint64 at) const { return qFromLittleEndian<quint16>(m_b.constData() + at); }
    quint32 u32(qint64 at) const {
        if (at < 0 || at + 4 > m_b.size())
            return kNoStream;
        return qFromLittleEndian<quint32>(m_b.constData() + at);
    }
    // The header fills the first sector-sized block, so with 512-byte sectors sector 0 starts at
    // byte 512.
    qint64 offset(quint32 sector) const { return qint64(sector + 1) * m_sector; }
    bool validSector(quint32 s) const { return s < m_sectorCount && offset(s) + m_sector <= m_b.size(); }

    // A chain of sectors from start; size < 0 reads to the chain's end.
    std::optional<QByteArray> chain(quint32 start, qint64 size) const {
        QByteArray out;
        quint32 s = start;
        for (quint32 steps = 0; s != kEndOfChain; ++steps) {
            // A stream read to its size stops here even when the chain goes on.
            if (size >= 0 && out.size() >= size)
                break;
            // The FAT index check matters because the FAT can be shorter than the sector count
            // when fewer FAT sectors are declared.
            if (steps > m_sectorCount || !validSector(s) || s >= quint32(m_fat.size()) ||
                out.size() + m_sector > kMaxStream)
                return std::nullopt;
            out.append(m_b.constData() + offset(s), m_sector);
            s = m_fat[s];
        }
        // A chain that ends before the size fails. With size -1 the whole chain is returned, in
        // whole sectors.
        if (size >= 0) {
            if (out.size() < size)
                return std::nullopt;
            out.truncate(qsizetype(size));
        }
        return out;
    }

    const QByteArray& m_b;
    int m_sector = 512;
    quint32 m_miniCutoff = 4096;
    quint32 m_sectorCount = 0;
    QVector<quint32> m_fat;
    QVector<Entry> m_entries;
};

} // namespace

std::optional<QByteArray> stream(const QByteArray& bytes, const QString& name) {
    File f(bytes);
    if (!f.load())
        return std::nullopt;
    const Entry* e = f.find(name);
    if (!e)
        return std::nullopt;
    // Small streams pass through the mini stream, so a missing or broken root chain makes them
    // unreadable.
    return f.read(*e);
}

bool wellFormed(const QByteArray& bytes) {
    File f(bytes);
    return f.load();
}

FreexlWorkbook workbookAsFreexlReads(const QByteArray& bytes) {
    File f(bytes);
    if (!f.load())
        return {};
    // Either name can match; the one whose entry comes first in the directory is taken.
    return f.asFreexlReads({QStringLiteral("Workbook"), QStringLiteral("Book")});
}

bool hasEntry(const QByteArray& bytes, const QString& name) {
    File f(bytes);
    return f.load() && f.has(name);
}

} // namespace ole2
