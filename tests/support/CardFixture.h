#pragma once

#include "devices/CounterCard.h"
#include "sim/SimCard.h"

#include <QString>
#include <memory>

// A simulated counter card on a pseudo-terminal, linked as <station folder>/ports/<port>.
// Needs a TempStation alive: it refuses to link into a real station folder.
class CardFixture {
public:
    // A machine without the simulated operator, so tests work the discharge gate themselves.
    static CardMachine::Config quietMachine();

    explicit CardFixture(CardMachine::Config config = quietMachine(), const QString& port = "COM1");
    ~CardFixture();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    SimCard& sim() { return m_sim; }
    CardMachine& machine() { return m_sim.machine(); }

    // A card driver on the fixture's port, opened and with its exchange lock released (no ping).
    std::unique_ptr<CounterCard> openCard();

private:
    SimCard m_sim;
    QString m_port;
    QString m_link;
    bool m_ok = false;
    QString m_error;
};
