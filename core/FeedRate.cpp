#include "core/FeedRate.h"

#include <algorithm>
#include <cmath>

void FeedRate::clear() {
    *this = FeedRate();
}

void FeedRate::Pool::add(int s, qint64 t) {
    intervals.push_back({s, t});
    seeds += s;
    ms += t;
    while (intervals.size() > 1 && ms - intervals.front().ms >= kPoolMs) {
        seeds -= intervals.front().seeds;
        ms -= intervals.front().ms;
        intervals.pop_front();
    }
}

void FeedRate::speedSent(int speed, qint64 atMs) {
    speed = std::max(0, speed);
    if (speed == m_speed && m_speedAtMs >= 0 && !m_unsure)
        return;
    // Confirmed again after a doubt: the intervals count from now.
    if (speed == m_speed && m_unsure) {
        m_unsure = false;
        m_speedAtMs = atMs;
        return;
    }
    m_unsure = false;
    // What the speed used until now showed carries over to the next one until it shows its own.
    if (m_speed > 0 && m_pools.count(m_speed))
        m_learntPerUnit = perUnit(m_speed);
    m_speed = speed;
    m_speedAtMs = atMs;
}

void FeedRate::countRead(int count, qint64 atMs) {
    if (count < 0)
        return;
    if (m_readAtMs >= 0 && atMs > m_readAtMs) {
        const qint64 ms = atMs - m_readAtMs;
        m_intervalMs = ms;
        // Only an interval the feeder ran through at the speed in force. A lower count is the card
        // restarting it on a packet (or a count set by hand): how many seeds passed is unknown.
        const bool oneSpeed = m_speed > 0 && m_speedAtMs >= 0 && m_speedAtMs <= m_readAtMs && !m_unsure;
        const int seeds = count - m_readCount;
        // A jump far past what the pool expects (a count set upwards) is no rate either.
        const auto pool = m_pools.find(m_speed);
        const bool settled = pool != m_pools.end() && pool->second.ms >= kSettledMs;
        const bool jump = settled && seeds > 2.0 * seedsPerMs() * double(ms) + 2.0;
        if (oneSpeed && seeds >= 0 && !jump)
            m_pools[m_speed].add(seeds, ms);
    }
    m_readAtMs = atMs;
    m_readCount = count;
}

double FeedRate::perUnit(int speed) const {
    const auto found = m_pools.find(speed);
    const qint64 pooledMs = found == m_pools.end() ? 0 : found->second.ms;
    const int pooledSeeds = found == m_pools.end() ? 0 : found->second.seeds;
    // The time the pool lacks is filled in at the rate learnt before, when there is one.
    const qint64 lacking = m_learntPerUnit > 0 ? std::max<qint64>(0, kSettledMs - pooledMs) : 0;
    const double ms = double(pooledMs + lacking);
    if (ms <= 0)
        return m_learntPerUnit;
    return (double(pooledSeeds) / double(speed) + m_learntPerUnit * double(lacking)) / ms;
}

double FeedRate::seedsPerMs() const {
    return m_speed > 0 ? perUnit(m_speed) * double(m_speed) : 0.0;
}

double FeedRate::seedsPerMsAt(int speed) const {
    if (speed <= 0)
        return 0.0;
    const auto found = m_pools.find(speed);
    if (found != m_pools.end() && found->second.ms >= kSettledMs)
        return perUnit(speed) * double(speed);
    double unit = m_speed > 0 ? perUnit(m_speed) : 0.0;
    if (unit <= 0)
        unit = m_learntPerUnit;
    if (unit <= 0) {
        // Whatever any speed showed: the feeder's rate grows with its speed.
        double seeds = 0, unitMs = 0;
        for (const auto& [at, pool] : m_pools) {
            seeds += pool.seeds;
            unitMs += double(pool.ms) * at;
        }
        unit = unitMs > 0 ? seeds / unitMs : 0.0;
    }
    return unit * double(speed);
}

bool FeedRate::learnt() const {
    if (m_learntPerUnit > 0)
        return true;
    for (const auto& [speed, pool] : m_pools)
        if (pool.ms > 0)
            return true;
    return false;
}

int FeedRate::seedsSinceRead(qint64 atMs) const {
    if (m_readAtMs < 0)
        return 0;
    return int(std::lround(seedsPerMs() * double(std::max<qint64>(0, atMs - m_readAtMs))));
}

qint64 FeedRate::msUntilPast(int threshold, qint64 nowMs) const {
    const double rate = seedsPerMs();
    if (m_readAtMs < 0 || rate <= 0)
        return -1;
    // A count read is whole seeds: the feeder stood half-way to the next one, taken over all reads. Aimed
    // half-way through the seed that makes the count read threshold + 1, as many land before as after.
    const double seeds = double(threshold + 1 - m_readCount);
    const qint64 at = m_readAtMs + qint64(std::ceil(seeds / rate));
    return std::max<qint64>(0, at - nowMs);
}
