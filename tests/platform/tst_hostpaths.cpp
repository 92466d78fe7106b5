/*
 * Checks how the station maps host paths: Windows-style paths land under "drive_c" in the station
 * folder, the station folder follows XDG_DATA_HOME unless a TempStation overrides it, and COM port
 * names resolve to a link in the station's "ports" folder or else to a /dev/ttyS device.
 */
#include "TestSupport.h"
#include "platform/HostPaths.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class HostPathsTest : public QObject {
    Q_OBJECT
private slots:
    void mapPath_data() {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("relative");
        // The drive letter's case does not matter, and backslashes and forward slashes both become
        // "/" after the station's "/drive_c".
        QTest::newRow("folder") << "c:\\Ridev Uravav Eved Adivodi\\Counter File"
                                << "/drive_c/Ridev Uravav Eved Adivodi/Counter File";
        QTest::newRow("upper drive, file") << "C:\\A\\b c.txt" << "/drive_c/A/b c.txt";
        QTest::newRow("forward slashes") << "c:/A/B" << "/drive_c/A/B";
        QTest::newRow("data file appended") << "c:\\R\\Counter Data\\Zolt_Data.txt"
                                            << "/drive_c/R/Counter Data/Zolt_Data.txt";
    }
    void mapPath() {
        QFETCH(QString, windows);
        QFETCH(QString, relative);
        TempStation st;
        QCOMPARE(hostpaths::mapPath(windows), st.folder() + relative);
    }

    void stationFolder_followsXdgDataHomeWithoutOverride() {
        // With no override in place, the folder is XDG_DATA_HOME plus "/zolt-seed-counter".
        qputenv("XDG_DATA_HOME", "/tmp/xdg-test-home");
        QCOMPARE(hostpaths::stationFolder(), QString("/tmp/xdg-test-home/zolt-seed-counter"));
        TempStation st;
        QCOMPARE(hostpaths::stationFolder(), st.folder());
    }

    void portDevice_prefersStationLinkElseTtyS() {
        TempStation st;
        // Numbering shifts down by one: COM1 gives ttyS0, and COM3 gives ttyS2.
        QCOMPARE(hostpaths::portDevice("COM1"), QString("/dev/ttyS0"));
        QCOMPARE(hostpaths::portDevice("COM3"), QString("/dev/ttyS2"));
        QDir().mkpath(st.folder() + "/ports");
        // The link only has to exist; once it does, its path wins over /dev/ttyS0.
        QVERIFY(QFile::link("/dev/null", st.folder() + "/ports/COM1"));
        QCOMPARE(hostpaths::portDevice("COM1"), st.folder() + "/ports/COM1");
        // A name that is not a COM name is returned as given.
        QCOMPARE(hostpaths::portDevice("/dev/pts/7"), QString("/dev/pts/7"));
    }
};

QTEST_GUILESS_MAIN(HostPathsTest)
#include "tst_hostpaths.moc"
