#pragma once

#include <QString>

// What the counting core needs of the counter card: the feeder, the count, the main valve and the
// envelope sensor. The card link over the serial port implements it; tests and benchmarks use an
// in-memory machine on a clock they step.
//
// Failure results: -1 for SetSpeed, GetSpeed and GetCount; false for the other commands; 0 for
// GetValveState; 2 for GetEnvelopeSensorState.
class CardLink {
public:
    // Valve states (GetValveState and the remembered ValveState).
    enum Valve { ValveUnknown = 0, ValveOpening = 1, ValveOpen = 2, ValveClosing = 3, ValveClosed = 4 };
    // Envelope sensor (GetEnvelopeSensorState).
    enum Envelope { GateClosed = 0, GateOpened = 1, GateNoAnswer = 2 };

    virtual ~CardLink() = default;

    virtual int SetSpeed(const QString& sSpeed) = 0; // the speed the card took, screen units
    virtual int GetSpeed() = 0;
    virtual int GetCount() = 0;
    virtual bool SetCount(int desiredPulseCount) = 0;
    virtual bool CloseValve() = 0;
    virtual bool CloseValveAtCountAndZeroCounter(int desiredCount) = 0;
    virtual bool OpenValve() = 0;
    virtual int GetValveState() = 0;
    virtual int GetEnvelopeSensorState() = 0;
    virtual int SetCloseDelay(int delayMs) = 0; // 1 done, 0 failed

    // Remembered valve state (0, 2 or 4) and chamber flag (1 = a counted sample waits). No exchange.
    virtual int ValveState() const = 0;
    virtual void setValveState(int state) = 0;
    virtual int Chamber() const = 0;
    virtual void setChamber(int full) = 0;

    // The link's port went away (the device unplugged, a read or write error) and is not back yet:
    // every exchange fails at once. No exchange.
    virtual bool linkLost() const { return false; }
    // How many times the port came back after a loss. No exchange.
    virtual int linkReturns() const { return 0; }
};
