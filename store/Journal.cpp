#include "store/Journal.h"

#include "store/StoreDiag.h"
#include "store/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <array>
#include <unistd.h>

namespace journal {

namespace {

quint32 crc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Cells may hold anything the keyboard or a scanner gave: tabs, line ends and backslashes are escaped
// so one event stays one line.
QString escape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

std::optional<QString> unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= s.size())
            return std::nullopt;
        switch (s.at(i).unicode()) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

QString sealed(const QString& body) {
    const QString withTab = body + '\t';
    return withTab + '#' + QString::number(crc32(withTab.toUtf8()), 16).rightJustified(8, '0');
}

// The fields of a sealed line whose check holds.
std::optional<QStringList> opened(const QString& line) {
    const qsizetype hash = line.lastIndexOf(QLatin1String("\t#"));
    if (hash < 0 || line.size() - hash != 10)
        return std::nullopt;
    bool ok = false;
    const quint32 want = line.mid(hash + 2).toUInt(&ok, 16);
    if (!ok || crc32(line.left(hash + 1).toUtf8()) != want)
        return std::nullopt;
    return line.left(hash).split('\t');
}

std::optional<quint64> number64(const QString& s) {
    bool ok = false;
    const quint64 v = s.toULongLong(&ok);
    return ok ? std::optional<quint64>(v) : std::nullopt;
}

} // namespace

QString encodeEntry(const Entry& e) {
    QStringList f{QStringLiteral("R"), QString::number(e.seq), QString::number(e.countId),
                  e.time.toUTC().toString(Qt::ISODateWithMs), QString(QChar::fromLatin1(e.mode)),
                  e.removed ? QStringLiteral("x") : (e.row.checked ? QStringLiteral("c") : QStringLiteral("-")),
                  escape(e.operatorName)};
    for (const QString& c : e.row.cells)
        f << escape(c);
    return sealed(f.join('\t'));
}

std::optional<Entry> decodeEntry(const QString& line) {
    const auto f = opened(line);
    if (!f || f->size() < 8 || f->at(0) != QLatin1String("R") || f->at(4).size() != 1 ||
        f->at(4).at(0).unicode() > 0x7F)
        return std::nullopt;
    Entry e;
    const auto seq = number64(f->at(1));
    const auto id = number64(f->at(2));
    const auto op = unescape(f->at(6));
    if (!seq || !id || !op)
        return std::nullopt;
    e.seq = *seq;
    e.countId = *id;
    e.time = QDateTime::fromString(f->at(3), Qt::ISODateWithMs);
    e.mode = f->at(4).at(0).toLatin1();
    const QString flag = f->at(5);
    if (flag == QLatin1String("x"))
        e.removed = true;
    else if (flag == QLatin1String("c"))
        e.row.checked = true;
    else if (flag != QLatin1String("-"))
        return std::nullopt;
    e.operatorName = *op;
    for (qsizetype i = 7; i < f->size(); ++i) {
        const auto c = unescape(f->at(i));
        if (!c)
            return std::nullopt;
        e.row.cells << *c;
    }
    e.row.countId = e.countId;
    e.row.seq = e.seq;
    return e;
}

QString encodeWritten(quint64 countId, int rowNumber, quint64 seq) {
    return sealed(QStringLiteral("W\t%1\t%2\t%3").arg(countId).arg(rowNumber).arg(seq));
}

std::optional<Written> decodeWritten(const QString& line) {
    const auto f = opened(line);
    if (!f || f->size() != 4 || f->at(0) != QLatin1String("W"))
        return std::nullopt;
    const auto id = number64(f->at(1));
    const auto seq = number64(f->at(3));
    bool ok = false;
    const int row = f->at(2).toInt(&ok);
    if (!id || !seq || !ok)
        return std::nullopt;
    return Written{*id, row, *seq};
}

Found scan(const QStringList& lines) {
    Found found;
    QMap<std::pair<quint64, int>, Entry> latest; // ordered: by count, then row number
    QMap<std::pair<quint64, int>, quint64> covered;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        if (const auto e = decodeEntry(line)) {
            const auto key = std::make_pair(e->countId, e->row.cell(0).toInt());
            const auto it = latest.find(key);
            if (it == latest.end() || it->seq < e->seq)
                latest.insert(key, *e);
        } else if (const auto w = decodeWritten(line)) {
            const auto key = std::make_pair(w->countId, w->rowNumber);
            covered[key] = std::max(covered.value(key), w->seq);
        } else {
            ++found.badLines;
        }
    }
    for (auto it = latest.cbegin(); it != latest.cend(); ++it) {
        if (it->removed || covered.value(it.key()) >= it->seq)
            continue;
        found.rows << *it;
    }
    return found;
}

Found recover(const QString& path) {
    if (!QFileInfo::exists(path))
        return {};
    const textfile::ReadResult r = textfile::readLines(path);
    if (!r.ok) {
        Found f;
        f.badLines = 1;
        return f;
    }
    return scan(r.lines);
}

// ---- Journal ----------------------------------------------------------------------------------------------

std::atomic<Journal*> Journal::s_station{nullptr};

Journal::Journal(QString path) : m_path(std::move(path)) {
    // A journal left by an earlier run that could not be recovered keeps its rows pending, so it is never
    // rotated away before they are covered.
    for (const Entry& e : recover(m_path).rows)
        m_pending.insert({e.countId, e.row.cell(0).toInt()}, e.seq);
}

Journal::~Journal() {
    Journal* self = this;
    s_station.compare_exchange_strong(self, nullptr);
}

bool Journal::openLocked() {
    if (m_file.isOpen())
        return true;
    m_file.setFileName(m_path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool Journal::appendLocked(const QByteArray& bytes) {
    if (!openLocked() || m_file.write(bytes) != bytes.size() || !m_file.flush() ||
        ::fdatasync(m_file.handle()) != 0) {
        if (!m_warned) {
            m_warned = true;
            storediag::line(QStringLiteral("Journal not written: ") + m_path);
        }
        m_file.close();
        return false;
    }
    return true;
}

bool Journal::record(const Entry& e) {
    const QByteArray bytes = (encodeEntry(e) + QLatin1String("\r\n")).toUtf8();
    QMutexLocker l(&m_mutex);
    const Key key{e.countId, e.row.cell(0).toInt()};
    if (e.removed)
        m_pending.remove(key);
    else if (m_pending.value(key) < e.seq)
        m_pending.insert(key, e.seq);
    return appendLocked(bytes);
}

void Journal::markWritten(const ResultRows& rows, int iTotal) {
    QByteArray bytes;
    QMutexLocker l(&m_mutex);
    for (const ResultRow& r : rows) {
        // Only what the data file holds is covered: an unchecked row (a batch still counting) stays
        // pending with the packets it has made.
        const int number = r.cell(0).toInt();
        if (r.countId == 0 || !r.checked || number < 1 || number > iTotal)
            continue;
        const Key key{r.countId, number};
        const auto it = m_pending.find(key);
        if (it == m_pending.end())
            continue;
        bytes += (encodeWritten(r.countId, key.row, r.seq) + QLatin1String("\r\n")).toUtf8();
        if (*it <= r.seq)
            m_pending.erase(it);
    }
    // The marks go to the disk before the rotation, so a kill between the two never leaves rows that
    // look uncovered although the data file holds them.
    if (!bytes.isEmpty() && !appendLocked(bytes))
        return;
    if (m_pending.isEmpty())
        rotateLocked();
}

bool Journal::rotate() {
    QMutexLocker l(&m_mutex);
    m_pending.clear();
    return rotateLocked();
}

bool Journal::rotateLocked() {
    m_file.close();
    if (!QFileInfo::exists(m_path))
        return true;
    const QString old = QFileInfo(m_path).dir().filePath(kRotatedName);
    QFile::remove(old);
    return QFile::rename(m_path, old);
}

void Journal::setStation(Journal* j) {
    s_station = j;
}

Journal* Journal::station() {
    return s_station;
}

} // namespace journal
