// The service trace: events on and frames off until the rules file says otherwise, a size cap with
// rotation, operator actions by caption, and access codes that never reach the file.
#include "DialogDriver.h"
#include "TestSupport.h"

#include "app/StationTrace.h"
#include "dialogs/Keyboard.h"
#include "dialogs/AccessCodeDialog.h"
#include "platform/ServiceTrace.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest>

// Sits under the station's "zolt." prefix and lets info through by default. Events reach the
// trace, while debug frames need the rules file.
Q_LOGGING_CATEGORY(lcTestLink, "zolt.testlink", QtInfoMsg)

namespace {

// Gives an empty string when the file is missing or cannot be opened.
QString readTrace(const QString& folder, const QString& name = servicetrace::kFileName) {
    QFile f(QDir(folder).filePath(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A failed QVERIFY here only returns from this helper. The calling test carries on.
void writeRules(const QString& folder, const QByteArray& rules) {
    QFile f(QDir(folder).filePath(servicetrace::kRulesName));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(rules);
}

} // namespace

class StationTraceTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test. It stops the trace, drops the redactor and resets the filter rules,
    // so no test's trace settings carry into the next. It also checks that every queued dialog
    // step was run.
    void cleanup() {
        servicetrace::stop();
        servicetrace::setRedactor(nullptr);
        QLoggingCategory::setFilterRules(QString());
        driver::verifyAllStepsRan();
    }

    // The trace starts before any rules file exists. Info from zolt categories is written, debug
    // frames are not, and messages outside those categories are left out.
    void framesOffUntilTheRulesSayOn() {
        QTemporaryDir dir;
        servicetrace::start(dir.path());
        qCInfo(lcTestLink) << "link up";
        qCDebug(lcTestLink) << "-> 02 41 03";
        qInfo() << "not the station's";
        QString text = readTrace(dir.path());
        QVERIFY(text.contains("zolt.testlink: link up"));
        QVERIFY(!text.contains("02 41 03"));
        QVERIFY(!text.contains("not the station's"));

        writeRules(dir.path(), "[Rules]\nzolt.*.debug=true\n");
        // Starting again is what reads the rules file that was just written.
        servicetrace::start(dir.path());
        qCDebug(lcTestLink) << "-> 02 41 03";
        QVERIFY(readTrace(dir.path()).contains("zolt.testlink: -> 02 41 03"));
    }

    // The cap holds for every file, the oldest are dropped, and what is kept is the newest run of lines.
    void sizeCapped_rotating() {
        QTemporaryDir dir;
        // A cap of 2000 bytes per file with two rotated files kept, so at most three files exist.
        servicetrace::start(dir.path(), {2000, 2});
        for (int i = 0; i < 300; ++i)
            qCInfo(lcTestLink).noquote() << "event" << QString::number(i).rightJustified(4, '0');
        const QDir d(dir.path());
        QVERIFY(!d.exists("service trace.3.txt"));
        QStringList kept;
        for (const QString& name : {QString("service trace.2.txt"), QString("service trace.1.txt"), QString(servicetrace::kFileName)}) {
            QVERIFY2(d.exists(name), qPrintable(name));
            QVERIFY(QFileInfo(d.filePath(name)).size() <= 2000);
            kept << readTrace(dir.path(), name).split('\n', Qt::SkipEmptyParts);
        }
        QVERIFY(kept.last().endsWith("event 0299"));
        // Files are read oldest first (.2, .1, then the current file). Numbers must climb by one
        // across file borders, so nothing in the kept run is lost. For example, if .2 ends at
        // 0150, .1 must start at 0151.
        for (int i = 1; i < kept.size(); ++i) {
            const int prev = kept[i - 1].right(4).toInt(), next = kept[i].right(4).toInt();
            QCOMPARE(next, prev + 1);
        }
    }

    // Codes typed into the code dialog on the station's keyboard, with every link's frames on and an
    // action of the operator traced: the codes appear nowhere, even when something logs them.
    void accessCodes_neverInTheTrace() {
        QTemporaryDir dir;
        writeRules(dir.path(), "[Rules]\nzolt.*.debug=true\n");
        const QString opCode = "mop7whirl", adminCode = "quill9barn", typed = "typo5code";
        SettingsStore::authoCode.set(opCode);
        SettingsStore::authoAdmin.set(adminCode);
        // The redactor is installed before the trace starts, so it applies from the first line
        // written.
        stationtrace::installRedactor();
        servicetrace::start(dir.path());

        QPushButton start("Start");
        bool ran = false;
        struct Slot : QObject {
            bool* ran = nullptr;
            void run() { *ran = true; }
        } slot;
        slot.ran = &ran;
        // Connected through `ui::connectAction`, which the trace expects to record the click as
        // "action: Start" under the operator category.
        ui::connectAction(&start, &QPushButton::clicked, &slot, &Slot::run);
        start.click();
        QVERIFY(ran);

        // First a code that matches neither stored code, then the stored operator code.
        for (const QString& code : {typed, opCode}) {
            AccessCodeDialog d;
            // Each handler runs when its dialog goes modal. Clicking the code box opens the
            // keyboard, whose keys are found by their one-character captions.
            driver::onModal<AccessCodeDialog>([code](AccessCodeDialog* w) {
                driver::onModal<Keyboard>([code](Keyboard* kb) {
                    for (QChar c : code) {
                        QPushButton* key = driver::button(kb, QString(c));
                        QVERIFY2(key, qPrintable(QString("no key ") + c));
                        key->click();
                    }
                    kb->btEnter->click();
                });
                w->lblnauthoBox->click();
                w->btauthoOK->click();
            });
            QCOMPARE(d.ShowDialog(), DialogResult::OK);
            QCOMPARE(d.authoCode, code);
            // Stores the typed code as the last input before the logging lines below run.
            SettingsStore::authoCode_input.set(d.authoCode);
            // Whatever logs a code by mistake, at any level.
            qCDebug(lcTestLink) << "frame with" << code;
            qCWarning(lcTestLink).noquote() << "code" << code << "and" << adminCode;
        }

        const QString text = readTrace(dir.path());
        QVERIFY(text.contains("zolt.operator: action: Start"));
        // Shows that the redactor replaced text in the file rather than the lines being dropped.
        QVERIFY(text.contains("****"));
        for (const QString& code : {opCode, adminCode, typed})
            QVERIFY2(!text.contains(code), qPrintable(code));
        // Clears the global input setting so later tests do not see this code.
        SettingsStore::authoCode_input.set(QString());
    }
};

QTEST_MAIN(StationTraceTest)
#include "tst_stationtrace.moc"
