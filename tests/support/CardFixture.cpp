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
    m_sim.stop();
    if (!m_link.isEmpty())
        QFile::remove(m_link);
}

std::unique_ptr<CounterCard> CardFixture::openCard() {
    auto card = std::make_unique<CounterCard>(makeSerialPort(), m_port);
    card->InitCom();
    card->releaseExchangeLock();
    return card;
}
