#pragma once

#include "core/CountingEngine.h"

#include <QString>

// What one poll copies out of the settings store (which lives on the interface thread).
struct CountingEngine::Snapshot {
    char cMode = '0';
    QString feedH;
    QString feedL;
    QString packetNo;
    int valveDelayMs = 250;
};

// One poll of a batch mode.
struct CountingEngine::Poll {
    char mode = '1';
    int count = -1;            // the count read in this poll
    int n = 0;                 // seeds per packet of the current row
    bool sensorActive = false; // the envelope sensor reported the gate open in this poll
    Snapshot store;
};
