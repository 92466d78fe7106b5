#pragma once

#include "sim/SimUps.h"

#include <QString>

// A simulated UPS monitor on a pseudo-terminal, linked as <station folder>/ports/COM2.
// Needs a TempStation alive: it refuses to link into a real station folder.
class UpsFixture {
public:
    explicit UpsFixture(SimUps::Config config = {});
    ~UpsFixture();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    SimUps& sim() { return m_sim; }

private:
    SimUps m_sim;
    QString m_link;
    bool m_ok = false;
    QString m_error;
};
