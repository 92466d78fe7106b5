#pragma once

#include <QtGlobal>
#include <deque>
#include <map>

// The feeder's rate as the count reads show it, so the bands and stops can be judged on the count
// expected when a command takes effect.
//
// A count moves by whole seeds: over one 100 ms interval at 50 seeds a second, one seed more or less is
// a fifth of the rate. So the intervals between count reads are pooled by the speed the feeder ran
// at throughout (seeds over time, the last kPoolMs at that speed), and the rate at a speed is its own
// pool's. An interval across which the speed changed, the feeder stood or the count fell is no rate.
// Until a speed's pool holds kSettledMs, the rate per unit of speed learnt at the speed used before
// fills in for the time it lacks (the feeder's rate grows with its speed), so a new speed is judged
// from its first moment on.
class FeedRate {
public:
    static constexpr qint64 kPoolMs = 1000;
    static constexpr qint64 kSettledMs = 300;

    // A new run: nothing learnt yet.
    void clear();
    // The engine sent this speed at atMs (0: a stop). The same speed again changes nothing.
    void speedSent(int speed, qint64 atMs);
    // A speed went out unconfirmed: the card may run at it or at the one before. Until a speed is
    // confirmed no interval is taken for a rate (the pool of the wrong speed would keep it).
    void speedUnsure() { m_unsure = true; }
    // The count the card answered to a read sent at atMs.
    void countRead(int count, qint64 atMs);

    // Seeds a millisecond at the speed in force; 0 before anything was learnt or while stopped.
    double seedsPerMs() const;
    // Seeds a millisecond expected at another speed: its own pool once settled, else the rate per unit
    // of the speed in force (or learnt at any speed); 0 while nothing was learnt.
    double seedsPerMsAt(int speed) const;
    // Something was learnt: some interval at one speed (if only of a still count, as an empty hopper
    // gives) or a rate carried over.
    bool learnt() const;
    // Seeds expected past the sensor from the last count read until atMs.
    int seedsSinceRead(qint64 atMs) const;
    // Time from nowMs until the count is expected to have passed threshold (to read threshold + 1, the
    // feeder half-way through that seed); 0 when that is past already, -1 while no rate is known.
    qint64 msUntilPast(int threshold, qint64 nowMs) const;
    // Time between the last two count reads (100 ms before there were two).
    qint64 lastIntervalMs() const { return m_intervalMs; }

private:
    struct Pool {
        struct Interval {
            int seeds = 0;
            qint64 ms = 0;
        };
        std::deque<Interval> intervals; // oldest first
        int seeds = 0;
        qint64 ms = 0;
        void add(int seeds, qint64 ms);
    };
    double perUnit(int speed) const;

    int m_speed = 0;
    qint64 m_speedAtMs = -1;
    bool m_unsure = false;
    qint64 m_readAtMs = -1;
    int m_readCount = 0;
    qint64 m_intervalMs = 100;
    std::map<int, Pool> m_pools; // by speed
    double m_learntPerUnit = 0;  // seeds a millisecond for each unit of speed, at the speed used last
};
