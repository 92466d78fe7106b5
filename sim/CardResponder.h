#pragma once

#include "sim/CardMachine.h"

#include <QByteArray>

// What the simulated card does with one whole request frame: acts on the machine and says what to answer.
struct CardAnswer {
    quint8 status = 0; // 0 done, 1 refused
    QByteArray data;   // reply data bytes
};

CardAnswer answerRequest(CardMachine& machine, const QByteArray& request);
