#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// The frames to the host, paced to what the serial line carries. Every event goes out, in order. A
// count change goes out at once while the line has room; when counts change faster than frames can be
// sent, only the latest count waits for the line (the frames coalesce), so the host is never more than
// one frame behind the count.
class HostFrames {
public:
    using Sink = std::function<void(const QString& str1, const QString& str2, int val)>;
    using Clock = std::function<qint64()>; // monotonic milliseconds

    HostFrames(Sink sink, Clock clock, int bitsPerSecond = 9600, int bitsPerByte = 10);

    void data(const QString& count, int packet);
    // Any count waiting for the line goes first: the host sees the count a "Full" was reached at.
    void event(const QString& name);
    // Sends the waiting count once the line has room. Called on every poll.
    void flush();
    // Forgets the waiting count (the link is gone).
    void reset();

    // Milliseconds the line needs for one frame.
    qint64 wireMs(const QString& str1, const QString& str2, int val) const;
    int dataSent() const { return m_dataSent; }
    int coalesced() const { return m_coalesced; }
    bool pending() const { return m_pending.has_value(); }

private:
    void emitFrame(const QString& str1, const QString& str2, int val);
    bool lineHasRoom(qint64 now) const;

    Sink m_sink;
    Clock m_clock;
    int m_bitsPerSecond;
    int m_bitsPerByte;
    qint64 m_wireFreeAt = 0; // when the bytes already written will have left
    struct Data {
        QString count;
        int packet = 0;
    };
    std::optional<Data> m_pending;
    int m_dataSent = 0;
    int m_coalesced = 0;
};
