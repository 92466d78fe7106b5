/*
 * Builds and parses the framed messages between the host and the station. Gatherer::take turns raw
 * host bytes into the handshake state and whole STX..ETX frames. prepareData then decodes one
 * frame into RemoteFields, sending parameter frames through Fields and applyParameters and command
 * texts through hostCommand. In the other direction, the frame builders write bytes, and
 * StationReader with parseStationFrame cuts and decodes station frames on the host side. Only
 * Gatherer and StationReader keep state between calls: a buffer holding an unfinished frame, plus
 * the Gatherer's handshake flags.
 */
#include "devices/RemoteProtocol.h"

#include <limits>

namespace remoteprotocol {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

QString text(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

// Walks a frame body field by field; every field must be closed by its separator.
class Fields {
public:
    // Holds a reference to body, not a copy, so body must outlive the walker. pos is the index of
    // the first field's first byte.
    Fields(const QByteArray& body, int pos) : m_body(body), m_pos(pos) {}

    // Returns the bytes up to the next US and moves past that US. With no US left it returns
    // nothing and the position stays put, so a last field without its separator is never returned.
    // Example: on "ab<US>cd" from 0, the first call gives "ab" and the second gives nothing, while
    // rest() gives "cd".
    std::optional<QByteArray> next() {
        const int us = m_body.indexOf(US, m_pos);
        if (us < 0)
            return std::nullopt;
        QByteArray f = m_body.mid(m_pos, us - m_pos);
        m_pos = us + 1;
        return f;
    }
    QByteArray rest() const { return m_body.mid(m_pos); }

private:
    const QByteArray& m_body;
    int m_pos;
};

// Only eCommand changes; every field written before the fault keeps its new value.
void fault(RemoteFields& f) {
    f.eCommand = HostCommand::Error;
}

struct CommandName {
    HostCommand command;
    const char* text;
};
// The table is shared by hostCommand and commandText. Lookups in both directions take the first
// match.
constexpr CommandName kCommandNames[] = {
    {HostCommand::Start, "Start"}, {HostCommand::Stop, "Stop"},   {HostCommand::Speed, "M"},
    {HostCommand::Zero, "Zero"},   {HostCommand::Dump, "Dump"},   {HostCommand::Reset, "Reset"},
    {HostCommand::Disconnect, "Disconnect"}, {HostCommand::Error, "Error"},
};

// Reads the fields in a fixed order: crop, B, B pairs of seeds and packets, the four texts, then
// the command text. The first missing separator or bad number faults and stops the walk.
void applyParameters(Fields& in, bool closed, RemoteFields& f) {
    const auto crop = in.next();
    if (!crop)
        return fault(f);
    f.cropName = text(*crop);

    const auto bText = in.next();
    // A missing field and a text that is not a number both end up as nullopt, so both fault below.
    const auto b = bText ? parseNumber(*bText) : std::nullopt;
    // Each batch is one row of the plan: more batches than rows would not fit.
    if (!b || *b < 0 || *b > kMaxBatches)
        return fault(f);
    f.batchNo = *b;
    // Both vectors are sized to b and zeroed before any row is read, so a fault partway leaves the
    // unread rows at 0 with hasPlan already set.
    f.packetNo.assign(size_t(*b), 0);
    f.Amount.assign(size_t(*b), 0);
    f.hasPlan = true;

    // Each batch takes two fields, seeds then packets; for B = 2 the loop reads four fields.
    for (int i = 0; i < *b; ++i) {
        const auto seedsText = in.next();
        const auto seeds = seedsText ? parseNumber(*seedsText) : std::nullopt;
        // A negative count would arm the card for a packet that can never be reached.
        if (!seeds || *seeds < 0)
            return fault(f);
        f.Amount[size_t(i)] = *seeds;
        const auto packetsText = in.next();
        const auto packets = packetsText ? parseNumber(*packetsText) : std::nullopt;
        if (!packets || *packets < 0)
            return fault(f);
        f.packetNo[size_t(i)] = *packets;
    }

    // The order matches parametersFrame: horizontal gap, vertical gap, sensitivity, speed. These
    // four are kept as text and not parsed.
    QString* texts[] = {&f.horigapStr, &f.vergapStr, &f.sensitivityStr, &f.speed};
    for (QString* t : texts) {
        const auto v = in.next();
        if (!v)
            return fault(f);
        *t = text(*v);
    }
    // The command text runs to ETX, so a US before ETX is part of it.
    if (!closed)
        return fault(f);
    // An empty text after the last US gives None, not Error.
    f.eCommand = hostCommand(text(in.rest()));
}

} // namespace

// The match is exact and case-sensitive: "start" is Unknown.
HostCommand hostCommand(const QString& text) {
    if (text.isEmpty())
        return HostCommand::None;
    for (const CommandName& n : kCommandNames)
        if (text == QLatin1String(n.text))
            return n.command;
    return HostCommand::Unknown;
}

// Error has its own table entry and prints as "Error". Unknown has none and falls through to "?".
QString commandText(HostCommand command) {
    if (command == HostCommand::None)
        return QString();
    for (const CommandName& n : kCommandNames)
        if (command == n.command)
            return QString::fromLatin1(n.text);
    return QStringLiteral("?");
}

// Trims spaces and tabs at both ends, takes one optional sign, then accepts digits only. "  -12 "
// gives -12; "", "+" and "1 2" give nothing.
std::optional<int> parseNumber(const QByteArray& t) {
    int i = 0;
    int end = int(t.size());
    while (i < end && isBlank(t[i]))
        ++i;
    while (end > i && isBlank(t[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    if (i == end)
        return std::nullopt;
    qint64 value = 0;
    for (; i < end; ++i) {
        const char c = t[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // The bound of INT_MAX + 1 lets "-2147483648" build its magnitude before the sign is
        // applied. Stopping at once keeps a long digit string from overflowing qint64.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // This rejects "+2147483648", which passed the bound above.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

bool prepareData(const QByteArray& gathered, RemoteFields& f) {
    // Only the last STX counts: an earlier, unclosed frame in the same bytes is ignored.
    const int stx = gathered.lastIndexOf(STX);
    if (stx < 0)
        return false;
    QByteArray frame = gathered.mid(stx);
    // The padding is removed before any index is taken, so every position below counts bytes after
    // removal, and '?' also vanishes from crop names and numbers.
    frame.replace('?', QByteArray()); // the host pads with '?': "S?tart" is "Start"

    // [0] STX, [1] kind letter, [2] not examined, [3..] fields, ETX.
    if (frame.size() < 2)
        return false;
    const char kind = frame[1];
    const bool command = kind == 'C' || kind == 'c';
    const bool parameters = kind == 'P' || kind == 'p';
    if (!command && !parameters)
        return false;

    // Only the first ETX matters; bytes after it are ignored.
    const int etx = frame.indexOf(ETX, 1);
    const bool closed = etx >= 0;
    // Without an ETX both kinds fault: a command frame at once, a parameter frame only after all
    // its fields were read.
    const QByteArray body = closed ? frame.left(etx) : frame;
    const int start = 3;
    // True is still returned here, because the frame was taken; false is kept for frames that are
    // ignored.
    if (body.size() < start) { // ETX or the end where the fields should begin
        fault(f);
        return true;
    }

    if (command) {
        if (!closed) {
            fault(f);
            return true;
        }
        const QByteArray cmd = body.mid(start);
        // Any command text beginning with 'M' is a speed; "M120" sets speed to "120".
        if (cmd.startsWith('M')) {
            f.speed = text(cmd.mid(1));
            f.eCommand = HostCommand::Speed;
        } else {
            f.eCommand = hostCommand(text(cmd));
        }
        return true;
    }

    Fields in(body, start);
    applyParameters(in, closed, f);
    return true;
}

// Before the connection, an ENQ sets sendAck and m_answered. A later ACK connects only if a
// previous call's ENQ was answered and this call saw no ENQ. Any other byte clears m_answered, so
// the handshake waits for the next ENQ.
Gatherer::Result Gatherer::take(const QByteArray& bytes) {
    Result r;
    if (!m_connected) {
        // Before the connection only the handshake counts; nothing else is kept.
        m_buf.clear();
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char b = bytes[i];
            if (b == ENQ) {
                r.sendAck = true;
                m_answered = true;
            } else if (b == ACK && m_answered && !r.sendAck) {
                m_connected = true;
                r.connected = true;
                // A host may send its first frame right behind its ACK: that frame is kept.
                const Result rest = take(bytes.mid(i + 1));
                r.frame = rest.frame;
                r.dropped = rest.dropped;
                r.refused = rest.refused;
                return r;
            } else {
                // An ACK that arrived before the station's answer went out (with the ENQ), or anything
                // between the answer and the host's ACK: noise.
                m_answered = false;
            }
        }
        return r;
    }
    for (const char b : bytes) {
        if (b == STX) {
            // A second STX throws the unfinished frame away and starts again.
            m_buf = QByteArray(1, STX); // the last STX wins
        } else if (m_buf.isEmpty()) {
            continue; // nothing outside a frame matters
        } else if (b == ETX) {
            m_buf.append(b);
            // When several frames close in one call, only the last is returned.
            r.frame = m_buf;
            m_buf.clear();
        } else if (m_buf.size() >= kMaxGather) {
            // A command or parameter frame this long is no frame the station can take: it is refused,
            // so the host hears of it, rather than lost without a word.
            const char kind = m_buf.size() > 1 ? m_buf[1] : 0;
            if (kind == 'C' || kind == 'c' || kind == 'P' || kind == 'p')
                r.refused = true;
            m_buf.clear();
            r.dropped = true;
        } else {
            m_buf.append(b);
        }
    }
    return r;
}

// Example: count "12" and packet 3 give STX d US 12 US 3 US ETX.
QByteArray dataFrame(const QString& count, int packet) {
    QByteArray f;
    f += STX;
    f += 'd';
    f += US;
    f += count.toLatin1();
    f += US;
    f += QByteArray::number(packet);
    f += US;
    f += ETX;
    return f;
}

QByteArray eventFrame(const QString& name) {
    QByteArray f;
    f += STX;
    f += 'c';
    f += US;
    f += name.toLatin1();
    f += US;
    f += ETX;
    return f;
}

// str2 and lBatch are used only for "Data".
QByteArray stationFrame(const QString& str1, const QString& str2, int lBatch) {
    return str1 == QLatin1String("Data") ? dataFrame(str2, lBatch) : eventFrame(str1);
}

// No US follows the command, because a US before ETX would join the command text.
QByteArray commandFrame(const QString& command) {
    QByteArray f;
    f += STX;
    f += 'C';
    f += US;
    f += command.toLatin1();
    f += ETX;
    return f;
}

// Writes the batch count from batches.size(); the station's prepareData faults on more than
// kMaxBatches.
QByteArray parametersFrame(const Parameters& p) {
    QByteArray f;
    f += STX;
    f += 'P';
    f += US;
    auto field = [&f](const QByteArray& v) {
        f += v;
        f += US;
    };
    field(p.crop.toLatin1());
    field(QByteArray::number(qint64(p.batches.size())));
    for (const Batch& b : p.batches) {
        field(QByteArray::number(b.seeds));
        field(QByteArray::number(b.packets));
    }
    field(p.horizontalGap.toLatin1());
    field(p.verticalGap.toLatin1());
    field(p.sensitivity.toLatin1());
    field(p.speed.toLatin1());
    // The command runs straight to ETX, as applyParameters reads it with rest().
    f += p.command.toLatin1();
    f += ETX;
    return f;
}

std::optional<StationFrame> parseStationFrame(const QByteArray& frame) {
    // STX kind US fields... ETX, every field closed by US.
    if (frame.size() < 4 || frame[0] != STX || frame[2] != US || !frame.endsWith(ETX))
        return std::nullopt;
    // Example: STX d US 12 US 3 US ETX gives the parts "12", "3" and "", the empty last part
    // coming from the closing US.
    const QList<QByteArray> parts = frame.mid(3, frame.size() - 4).split(US);
    StationFrame s;
    if (frame[1] == 'd') {
        // count US packet US -> "count", "packet", ""
        if (parts.size() != 3 || !parts[2].isEmpty())
            return std::nullopt;
        // Only the packet must be a number; the count stays text.
        const auto packet = parseNumber(parts[1]);
        if (!packet)
            return std::nullopt;
        s.kind = StationFrame::Data;
        s.text = text(parts[0]);
        s.packet = *packet;
        return s;
    }
    if (frame[1] == 'c') {
        if (parts.size() != 2 || !parts[1].isEmpty())
            return std::nullopt;
        s.kind = StationFrame::Event;
        s.text = text(parts[0]);
        return s;
    }
    return std::nullopt;
}

// An ACK counts only outside a frame; inside one it is kept as data. Unlike Gatherer, every closed
// frame is returned. One that does not parse has no frame but keeps its raw bytes. An overlong
// gathering is dropped without a word.
std::vector<StationReader::Item> StationReader::take(const QByteArray& bytes) {
    std::vector<Item> items;
    for (const char b : bytes) {
        if (m_buf.isEmpty() && b == ACK) {
            Item i;
            i.ack = true;
            i.raw = QByteArray(1, ACK);
            items.push_back(i);
        } else if (b == STX) {
            m_buf = QByteArray(1, STX);
        } else if (m_buf.isEmpty()) {
            continue;
        } else if (b == ETX) {
            m_buf.append(b);
            Item i;
            i.frame = parseStationFrame(m_buf);
            i.raw = m_buf;
            items.push_back(i);
            m_buf.clear();
        } else if (m_buf.size() >= kMaxGather) {
            m_buf.clear();
        } else {
            m_buf.append(b);
        }
    }
    return items;
}

QString readable(const QByteArray& bytes) {
    QString out;
    for (const char b : bytes) {
        switch (b) {
        case STX: out += "<STX>"; break;
        case ETX: out += "<ETX>"; break;
        case ENQ: out += "<ENQ>"; break;
        case ACK: out += "<ACK>"; break;
        case US: out += "<US>"; break;
        default:
            // Any other byte below space or from DEL up is shown as two hex digits: 0x0D becomes
            // "<0d>".
            if (uchar(b) < 0x20 || uchar(b) >= 0x7F)
                out += QStringLiteral("<%1>").arg(uchar(b), 2, 16, QLatin1Char('0'));
            else
                out += QLatin1Char(b);
        }
    }
    return out;
}

} // namespace remoteprotocol
