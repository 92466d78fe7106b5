// Linked from the store, the counting core and the simulated card alone, without Qt Widgets: code in
// those libraries that came to use a widget again fails this program's link even before the configure
// check names the path. It builds the engine on its parts and has a settings file tell the operator
// something, which reaches whoever installed the notice service.
#include "RecordingView.h"
#include "core/CountSession.h"
#include "core/CountState.h"
#include "core/CountingEngine.h"
#include "core/ResultTableModel.h"
#include "platform/HostPaths.h"
#include "platform/OperatorNotice.h"
#include "sim/CardMachine.h"
#include "sim/MachineCard.h"
#include "store/SettingsStore.h"
#include "store/StoreDiag.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class WithoutWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void engineBuildsOnItsParts() {
        CardMachine machine(CardMachine::Config{});
        MachineCard card(machine);
        SettingsStore store;
        CountState state;
        CountSession session(state);
        ResultTableModel model(session);
        RecordingView view(state, &card, &store);
        CountingEngine engine(card, store, state, view, view, session);
        QVERIFY(!engine.running());
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!QCoreApplication::instance()->inherits("QApplication"));
    }

    void fileNoticeReachesTheInstalledService() {
        QTemporaryDir station;
        hostpaths::setStationFolder(station.path());
        QDir().mkpath(SettingsStore::Path_File());
        storediag::setSink([](const QString&) {});
        QList<QStringList> told;
        operatornotice::setService([&](const QString& text, const QString& caption) { told << QStringList{text, caption}; });

        QFile file(SettingsStore::filePath("Substitute code.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i <= SettingsStore::kMaxSubsti; ++i)
            file.write(QStringLiteral("S%1=T%1\r\n").arg(i).toUtf8());
        file.close();
        SettingsStore store;
        const bool read = store.readSubstitute();

        operatornotice::setService(nullptr);
        storediag::setSink(nullptr);
        hostpaths::setStationFolder(QString());
        QVERIFY(!read);
        QCOMPARE(told, (QList<QStringList>{{"More than 50 substitute codes", "File Open Dialogue Frame"}}));
    }
};

QTEST_GUILESS_MAIN(WithoutWidgetsTest)
#include "withoutwidgets.moc"
