#pragma once

#include <QtGlobal>
#include <mutex>
#include <random>
#include <vector>

// The physical seed counter as the counter card sees it, moved on by advance(ms).
//
// The feeder puts seeds past the counting sensor at a rate that grows with its speed (card units);
// each seed is counted and falls through the main valve into the chamber, or waits above the valve while
// it is shut. Armed with a target, the valve shuts as the count reaches it (and the count restarts from
// 0 when asked), so the chamber holds exactly the sample. Below the chamber a discharge gate, watched by
// the envelope sensor, empties it into a packet; a simulated operator opens it a while after a sample is
// ready and closes it again, and empties seeds left in the chamber (after a dump, a speed test) once
// nothing has fallen in for a while; or a test works the gate by hand. All operations are thread-safe.
class CardMachine {
public:
    struct Config {
        double seedsPerUnitSecond = 0.4; // seeds per second for each card speed unit (speed 50 -> 50/s)
        quint32 randomSeed = 1;          // the feeder's unevenness is repeatable
        int valveOpenMs = 40;            // how long the valve reports "opening"
        bool simulatedOperator = true;
        int operatorDelayMs = 1500; // sample ready -> gate opened
        int gateOpenMs = 600;       // gate held open
        // An operator who goes by what happens rather than by the clock alone: opens the gate only
        // once the valve has shut above the sample (operatorDelayMs counted from then), and shuts it
        // only once the station has read the open gate this many times (after gateOpenMs at least;
        // after ten times gateOpenMs whatever the station does). 0 and false: by the times alone.
        bool opensOnShutValve = false;
        int gateHeldForReads = 0;
        int idleEmptyMs = 2000;     // seeds left in the chamber with nothing arriving -> emptied
        qint64 hopperSeeds = -1;    // seeds left to feed; -1 never runs out
        int refillAfterMs = 0;      // an empty hopper is refilled after this long (0: never)
        qint64 refillSeeds = 2000;
    };

    enum Valve { Unknown = 0, Opening = 1, Open = 2, Closing = 3, Closed = 4 };

    explicit CardMachine(Config config);
    CardMachine() : CardMachine(Config{}) {}

    void advance(double ms);
    // Machine time advanced so far.
    double elapsedMs() const;

    // What the card commands do.
    void setCardSpeed(int cardSpeed);
    int cardSpeed() const;
    int count() const;
    void setCount(int count);
    void closeValve();
    void openValve();
    void armClose(int target, bool restartCount);
    int valveState() const;
    void setCloseDelay(int ms);
    int closeDelay() const;
    void setDigitalOutput(int index, int value);
    quint16 digitalOutputs() const;
    quint16 digitalInputs() const; // bit 0: envelope sensor, bit 1: valve shut
    void setDac(int channel, int value);
    int adc(int channel) const;
    int envelopeSensor() const; // 1 while the discharge gate is open (a read the operator notes)

    // The card restarts (a reset, or a fresh card on the same port): its feeder stops and it forgets its
    // count, its target and its valve delay. The valve and the seeds stay where they are.
    void restartCard();

    // The discharge gate by hand (a test as the operator). Opening empties the chamber into a packet.
    void setGateOpen(bool open);
    void setSimulatedOperator(bool on);

    // What happened.
    bool gateOpen() const;
    bool sampleReady() const; // a counted sample waits in the chamber
    int chamberSeeds() const;
    int seedsAboveValve() const;
    qint64 seedsFed() const;
    qint64 hopperSeeds() const;
    void setHopperSeeds(qint64 seeds);
    int armedTarget() const;            // 0 when not armed
    std::vector<int> packets() const;   // seeds in each discharged packet, in order
    std::vector<int> emptyings() const; // leftovers the simulated operator emptied, in order

private:
    void step(double ms);
    void feedOne();
    void openGateLocked(bool leftovers = false);
    void closeAtTargetLocked();

    Config m_cfg;
    mutable std::mutex m_mutex;
    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_jitter{0.7, 1.3};
    double m_elapsedMs = 0;

    int m_cardSpeed = 0;
    int m_count = 0;
    double m_feedCredit = 0;
    qint64 m_seedsFed = 0;
    qint64 m_hopper;
    double m_emptyFor = 0;

    int m_valve = Unknown;
    double m_valveMoveLeft = 0;
    bool m_valveShut = false; // seeds wait above it (closing or closed)
    int m_closeDelayMs = 250;
    int m_target = 0;
    bool m_restart = false;

    int m_chamber = 0;
    int m_above = 0;
    bool m_sampleReady = false;
    bool m_gateOpen = false;
    bool m_gateByOperator = false;
    double m_operatorTimer = 0;
    bool m_emptyingLeftovers = false;  // the operator's opening is for leftovers, not a sample
    mutable int m_openGateReads = 0;   // reads of the gate since the operator opened it
    double m_sinceArrival = 0; // since a seed last fell into the chamber
    std::vector<int> m_packets;
    std::vector<int> m_emptyings;
    std::vector<int>* m_discharging = &m_packets; // where seeds through the open gate go

    quint16 m_outputs = 0;
    int m_dac[16] = {};
};
