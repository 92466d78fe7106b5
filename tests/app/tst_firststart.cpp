// A panel PC without its station folder: one notice naming the folder and the install step, before
// anything reads a settings file.
#include "TestSupport.h"
#include "app/FirstStart.h"
#include "platform/HostPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Two checks: the first-start test of the station folder, and where the install command is found.
class FirstStartTest : public QObject {
    Q_OBJECT

private slots:
    // Three layouts: absent points the station folder at a path under the temporary folder that
    // does not exist; empty leaves the temporary station folder bare; standard lays out the
    // install step's folders. Only standard counts as ready.
    void notice_onlyWhenTheFolderIsMissingOrIncomplete_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("ready");
        QTest::newRow("no station folder") << "absent" << false;
        QTest::newRow("folder without its settings folder") << "empty" << false;
        QTest::newRow("prepared by the install step") << "standard" << true;
    }
    void notice_onlyWhenTheFolderIsMissingOrIncomplete() {
        QFETCH(QString, layout);
        QFETCH(bool, ready);
        TempStation station;
        QString folder = station.folder();
        if (layout == "absent") {
            folder += "/new-panel-pc/zolt-seed-counter";
            hostpaths::setStationFolder(folder);
        } else if (layout == "standard") {
            station.makeStandardFolders();
        }
        // The notice is read before the check runs, and a ready station must give an empty one.
        const QString notice = firststart::setupNotice(QString());
        // Made before the check, so the one box the check shows lands in its shown list and
        // carries the notice's text and caption.
        MessageBoxScript boxes;
        QCOMPARE(firststart::checkStationFolder(QString()), ready);
        if (ready) {
            QVERIFY(notice.isEmpty());
            QVERIFY(boxes.box().shown.empty());
            return;
        }
        QVERIFY2(notice.contains(folder), qPrintable(notice));
        QVERIFY2(notice.contains("install-station"), qPrintable(notice));
        // Checking creates nothing: the install step makes the folders.
        QCOMPARE(QFileInfo::exists(folder + "/drive_c"), false);
        QCOMPARE(int(boxes.box().shown.size()), 1);
        QCOMPARE(boxes.box().shown[0].text, notice);
        QCOMPARE(boxes.box().shown[0].caption, QString("Station not set up"));
    }

    // With PATH holding only an empty temporary folder, the source-tree script is named; once an
    // executable zolt-install-station sits in the folder passed in, its bare name is returned.
    void installCommand_installedBesideTheStationOrFromTheSourceTree() {
        QTemporaryDir bin;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        QCOMPARE(firststart::installCommand(bin.path()), QString("scripts/install-station"));
        QFile script(bin.path() + "/zolt-install-station");
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
        QCOMPARE(firststart::installCommand(bin.path()), QString("zolt-install-station"));
        // Puts back the PATH saved above.
        qputenv("PATH", path);
    }
};

QTEST_MAIN(FirstStartTest)
#include "tst_firststart.moc"
