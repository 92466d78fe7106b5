#include "CardFixture.h"

#include "platform/HostPaths.h"
#include "sim/SimStation.h"

#include <QDir>
#include <QFile>

CardMachine::Config CardFixture::quietMachine() {
    CardMachine::Config c;
    c.simulatedOperator = false;
    return c;
}

CardFixture::CardFixture(CardMachine::Config config, const QString& port) : m_sim(config), m_port(port) {
    const QString station = hostpaths::stationFolder();
    if (simstation::isRealStationFolder(station)) {
        m_error = "no temporary station folder: " + station;
        return;
    }
    if (!m_sim.start(&m_error))
        return;
    QDir().mkpath(station + "/ports");
    m_link = station + "/ports/" + port;
    QFile::remove(m_link);
    if (!QFile::link(m_sim.devicePath(), m_link)) {
        m_error = "cannot link " + m_link;
        return;
    }
    m_ok = true;
}

CardFixture::~CardFixture() {
    // The link goes first: a station port that outlives the simulator looks for its device again, and
    // must not find a pseudo-terminal another test has been given under the same number since.
    if (!m_link.isEmpty())
        QFile::remove(m_link);
    m_sim.stop();
}

std::unique_ptr<CounterCard> CardFixture::openCard() {
    auto card = std::make_unique<CounterCard>(makeSerialPort(), m_port);
    card->InitCom();
    card->releaseExchangeLock();
    return card;
}
