#include "lab/Outbox.h"
#include "store/LineAppendFile.h"

#include "store/StoreDiag.h"
#include "store/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace lab {

namespace {

// A line torn by a kill or a power cut fails this and is never read as an item.
QString sealed(const QString& body) {
    const QByteArray bytes = body.toUtf8();
    return body + QStringLiteral("\t#") + QString::number(qChecksum(bytes), 16).rightJustified(4, '0');
}

std::optional<QString> opened(const QString& line) {
    const qsizetype hash = line.lastIndexOf(QLatin1String("\t#"));
    if (hash < 0 || line.size() - hash != 6)
        return std::nullopt;
    bool ok = false;
    const uint want = line.mid(hash + 2).toUInt(&ok, 16);
    const QString body = line.left(hash);
    if (!ok || qChecksum(body.toUtf8()) != want)
        return std::nullopt;
    return body;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString encodeItem(const Item& item) {
    if (item.row)
        return sealed(QStringLiteral("%1\tR\t").arg(item.serial) + journal::encodeEntry(*item.row));
    const InventoryChange& c = *item.inventory;
    const QJsonObject o{{"source", c.source},
                        {"remainder", c.remainder},
                        {"time", c.time.toUTC().toString(Qt::ISODateWithMs)},
                        {"removed", c.removed}};
    return sealed(QStringLiteral("%1\tI\t").arg(item.serial) +
                  QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

std::optional<Item> decodeItem(const QString& line) {
    const auto body = opened(line);
    if (!body)
        return std::nullopt;
    const qsizetype t1 = body->indexOf(u'\t');
    const qsizetype t2 = t1 < 0 ? -1 : body->indexOf(u'\t', t1 + 1);
    if (t2 != t1 + 2)
        return std::nullopt;
    Item item;
    bool ok = false;
    item.serial = body->left(t1).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    const QChar kind = body->at(t1 + 1);
    const QString payload = body->mid(t2 + 1);
    if (kind == u'R') {
        item.row = journal::decodeEntry(payload);
        if (!item.row)
            return std::nullopt;
    } else if (kind == u'I') {
        const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
        if (!doc.isObject())
            return std::nullopt;
        const QJsonObject o = doc.object();
        InventoryChange c;
        c.source = o.value("source").toString();
        c.remainder = o.value("remainder").toString();
        c.time = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs);
        c.removed = o.value("removed").toBool();
        item.inventory = c;
    } else {
        return std::nullopt;
    }
    return item;
}

Outbox::Outbox(QString folder)
    : m_folder(std::move(folder)), m_path(QDir(m_folder).filePath(kOutboxName)),
      m_cursorPath(QDir(m_folder).filePath(kCursorName)) {
    const textfile::ReadResult cursor = textfile::readLines(m_cursorPath);
    bool haveCursor = false;
    if (cursor.ok)
        for (const QString& line : cursor.lines)
            if (line.startsWith(QLatin1String("shipped="))) {
                m_shipped = line.mid(8).toULongLong(&haveCursor);
                if (!haveCursor)
                    m_shipped = 0;
            }
    quint64 last = m_shipped;
    quint64 first = 0;
    bool haveLines = false;
    if (QFileInfo::exists(m_path)) {
        const textfile::ReadResult r = textfile::readLines(m_path);
        for (const QString& line : r.lines)
            if (const auto item = decodeItem(line)) {
                last = std::max(last, item->serial);
                first = haveLines ? std::min(first, item->serial) : item->serial;
                haveLines = true;
            }
    }
    // Nothing shipped yet: everything the file holds waits.
    if (!haveCursor && haveLines)
        m_shipped = first - 1;
    // A station that never shipped starts its serials at the clock, so a removed outbox and cursor never
    // give a new item the serial of one the database already holds.
    m_next = (haveCursor || haveLines) ? last + 1 : quint64(QDateTime::currentMSecsSinceEpoch()) * 1000;
    if (!haveCursor && !haveLines)
        m_shipped = m_next - 1;
}

Outbox::~Outbox() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Outbox::openLocked() {
    if (m_fd >= 0)
        return true;
    m_fd = linefile::openForAppend(m_path, &m_lineEndFirst);
    return m_fd >= 0;
}

bool Outbox::append(Item item) {
    std::lock_guard l(m_mutex);
    if (!openLocked())
        return false;
    item.serial = m_next;
    QByteArray bytes = (encodeItem(item) + QLatin1String("\r\n")).toUtf8();
    if (m_lineEndFirst)
        bytes.prepend("\r\n");
    if (!writeAll(m_fd, bytes)) {
        // A part of the line may be in the file: the next one starts on a line of its own.
        m_lineEndFirst = true;
        return false;
    }
    m_lineEndFirst = false;
    ++m_next;
    return true;
}

bool Outbox::add(const journal::Entry& row) {
    Item item;
    item.row = row;
    return append(std::move(item));
}

bool Outbox::add(const InventoryChange& change) {
    Item item;
    item.inventory = change;
    return append(std::move(item));
}

QList<Item> Outbox::pending(int max) {
    int fd = -1;
    {
        std::lock_guard l(m_mutex);
        if (m_read.size() >= max || !openLocked())
            return m_read.mid(0, max);
        fd = m_fd;
    }
    // Synced outside the lock: a station adding an item meanwhile pays its write only. The descriptor
    // lives as long as the outbox.
    ::fdatasync(fd);
    std::lock_guard l(m_mutex);
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    if (size > m_readOffset) {
        QByteArray bytes(qsizetype(size - m_readOffset), Qt::Uninitialized);
        const ssize_t n = ::pread(m_fd, bytes.data(), size_t(bytes.size()), m_readOffset);
        bytes.truncate(n < 0 ? 0 : n);
        // Whole lines only: a line still being written is read next time.
        const qsizetype whole = bytes.lastIndexOf('\n') + 1;
        bytes.truncate(whole);
        m_readOffset += whole;
        for (const QString& line : textfile::splitLines(QString::fromUtf8(bytes)))
            if (const auto item = decodeItem(line); item && item->serial > m_shipped)
                m_read << *item;
    }
    return m_read.mid(0, max);
}

bool Outbox::markShipped(quint64 serial) {
    // Only the shipper writes the cursor: written (and synced) outside the lock.
    QString error;
    if (!textfile::replace(m_cursorPath, {QStringLiteral("shipped=%1").arg(serial)}, &error)) {
        storediag::line(QStringLiteral("Lab database cursor not written: %1").arg(error));
        return false;
    }
    std::lock_guard l(m_mutex);
    m_shipped = std::max(m_shipped, serial);
    while (!m_read.isEmpty() && m_read.first().serial <= m_shipped)
        m_read.removeFirst();
    // Everything in the file shipped and nothing written since it was read: it starts again empty.
    if (m_read.isEmpty() && m_fd >= 0 && m_readOffset > 0 && m_next == m_shipped + 1 &&
        ::lseek(m_fd, 0, SEEK_END) == m_readOffset) {
        if (::ftruncate(m_fd, 0) == 0)
            m_readOffset = 0;
    }
    return true;
}

quint64 Outbox::shipped() const {
    std::lock_guard l(m_mutex);
    return m_shipped;
}

quint64 Outbox::waiting() const {
    std::lock_guard l(m_mutex);
    return m_next - 1 - m_shipped;
}

} // namespace lab
