#include "UpsFixture.h"

#include "platform/HostPaths.h"
#include "sim/SimStation.h"

#include <QFile>

UpsFixture::UpsFixture(SimUps::Config config) : m_sim(config) {
    const QString station = hostpaths::stationFolder();
    if (simstation::isRealStationFolder(station)) {
        m_error = "no temporary station folder: " + station;
        return;
    }
    if (!m_sim.start(&m_error))
        return;
    if (!simstation::linkPort(station, "COM2", m_sim.devicePath(), &m_error))
        return;
    m_link = station + "/ports/COM2";
    m_ok = true;
}

UpsFixture::~UpsFixture() {
    // The link goes first: a station port that outlives the simulator looks for its device again, and
    // must not find a pseudo-terminal another test has been given under the same number since.
    if (!m_link.isEmpty())
        QFile::remove(m_link);
    m_sim.stop();
}
