/*
 * Paces frames to the host by the time each takes on the line at the given bit rate. While the
 * line is busy, data frames wait in a single pending slot, where newer ones replace older ones.
 * flush must be called again later to send what waits. An event first sends any pending data, so
 * the order is kept.
 */
#include "core/HostFrames.h"

#include "devices/RemoteProtocol.h"

#include <algorithm>

HostFrames::HostFrames(Sink sink, Clock clock, int bitsPerSecond, int bitsPerByte)
    : m_sink(std::move(sink)), m_clock(std::move(clock)), m_bitsPerSecond(std::max(1, bitsPerSecond)),
      m_bitsPerByte(std::max(1, bitsPerByte)) {}

qint64 HostFrames::wireMs(const QString& str1, const QString& str2, int val) const {
    const qint64 bytes = remoteprotocol::stationFrame(str1, str2, val).size();
    // Rounds up, so 10 bytes at 10 bits each and 9600 bps takes 11 ms.
    return (bytes * m_bitsPerByte * 1000 + m_bitsPerSecond - 1) / m_bitsPerSecond;
}

// Room: what was written before has left the line, but for at most one frame still on its way.
bool HostFrames::lineHasRoom(qint64 now) const {
    return m_wireFreeAt <= now + wireMs("Data", "0000", 1);
}

void HostFrames::emitFrame(const QString& str1, const QString& str2, int val) {
    const qint64 now = m_clock();
    // Starting from now when the line is idle keeps idle time from being banked.
    m_wireFreeAt = std::max(m_wireFreeAt, now) + wireMs(str1, str2, val);
    if (m_sink)
        m_sink(str1, str2, val);
}

void HostFrames::data(const QString& count, int packet) {
    // Once a frame waits, later data also waits behind it, even when the line has room.
    if (m_pending || !lineHasRoom(m_clock())) {
        if (m_pending)
            ++m_coalesced;
        m_pending = Data{count, packet};
        flush();
        return;
    }
    emitFrame("Data", count, packet);
    ++m_dataSent;
}

void HostFrames::flush() {
    if (!m_pending || !lineHasRoom(m_clock()))
        return;
    const Data d = *m_pending;
    m_pending.reset();
    emitFrame("Data", d.count, d.packet);
    ++m_dataSent;
}

void HostFrames::event(const QString& name) {
    // The pending data goes out regardless of room, ahead of the event.
    if (m_pending) {
        const Data d = *m_pending;
        m_pending.reset();
        emitFrame("Data", d.count, d.packet);
        ++m_dataSent;
    }
    emitFrame(name, QString(), 0);
}

void HostFrames::reset() {
    m_pending.reset();
}
