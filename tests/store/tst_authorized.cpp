/*
 * Checks how SettingsStore reads and creates authorized.txt and how `isAutho` decides whether the
 * station is unlocked. The codes, the entered code and the operator name are process-wide static
 * fields shared by every store, so `init` clears them before each test. StoreSandbox supplies a
 * scratch settings folder and records console diagnostics and message boxes. From these the tests
 * assert, for each input, the return value, the codes left in memory, the number of boxes shown
 * and that the file on disk is left byte for byte.
 */
#include "StoreTestFiles.h"

#include <QtTest>
#include <atomic>
#include <thread>

namespace {
// The file name inside the sandbox's settings folder.
const QString kFile = "authorized.txt";

QStringList defaultHeader() {
    QStringList h = expected::authorizedHeader();
    // The header names the default codes, which an installer may have chosen differently.
    h[5].replace("mopwhirly", SettingsStore::defaultOperatorCode());
    h[6].replace("quillbarn", SettingsStore::defaultAdminCode());
    return h;
}
} // namespace

class AuthorizedTest : public QObject {
    Q_OBJECT
private slots:
    // The static fields outlive each test and each store. Without this reset, codes left by one
    // test would decide the next test's results.
    void init() {
        SettingsStore::authoCode = QString();
        SettingsStore::authoAdmin = QString();
        SettingsStore::authoCode_input = QString();
        SettingsStore::Operator_Name = QString();
    }

    // Pins the literal defaults; every other test compares against the functions so that only this
    // one changes with them.
    void defaultCodes_areTheBuildDefaults() {
        QCOMPARE(SettingsStore::defaultOperatorCode(), QString("mopwhirly"));
        QCOMPARE(SettingsStore::defaultAdminCode(), QString("quillbarn"));
    }

    // Every new store resets the entered code to the operator default, and the created file holds
    // that same code. The freshly created station is therefore unlocked.
    void missingFile_isCreatedWithDefaultCodesAndTheStationStartsUnlocked() {
        StoreSandbox sb;
        SettingsStore s;
        QVERIFY(s.readAuthorized());
        QCOMPARE(SettingsStore::authoCode.get(), SettingsStore::defaultOperatorCode());
        QCOMPARE(SettingsStore::authoAdmin.get(), SettingsStore::defaultAdminCode());
        QVERIFY(s.isAutho());
        QCOMPARE(sb.read(kFile),
                 crlf(defaultHeader() + QStringList{"authorizecode=" + SettingsStore::defaultOperatorCode(),
                                                    "authorizecode=" + SettingsStore::defaultAdminCode()}));
        // The console line announces the new file but never shows the code.
        QCOMPARE(sb.diagnostics, QStringList{"No authorized.txt file, Software will create a default file"});
        // Creating the missing file is reported only on the console, never in a message box.
        QVERIFY(sb.boxes.box().shown.empty());
    }

    // Without the folder the write fails with one box. The in-memory operator code is still set to
    // the default.
    void missingFolder_failsWithTheCreateMessage() {
        StoreSandbox sb;
        sb.removeSettingsFolder();
        SettingsStore s;
        QVERIFY(!s.readAuthorized());
        QCOMPARE(int(sb.boxes.box().shown.size()), 1);
        QCOMPARE(sb.boxes.box().shown[0].text, QString("Create authorized file failed"));
        QCOMPARE(sb.boxes.box().shown[0].caption, QString("Read File Dialogue Frame"));
        QCOMPARE(SettingsStore::authoCode.get(), SettingsStore::defaultOperatorCode());
    }

    // Lines end on CRLF, LF or CR. Blank lines and lines starting with '/' are skipped. The first
    // code line is the operator code and the last is the administrator code. Everything after the
    // first '=' is kept, blanks included, and a line with no '=' is the code as a whole. Each code
    // line is judged on its own, so a refused line keeps only its own field's earlier value.
    void readAuthorized_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("admin");
        QTest::newRow("two lines") << QByteArray("//h\r\nauthorizecode=op1\r\nauthorizecode=ad1\r\n") << true << "op1"
                                   << "ad1";
        QTest::newRow("three lines: first and last")
            << QByteArray("authorizecode=a\nauthorizecode=b\nauthorizecode=c\n") << true << "a"
            << "c";
        QTest::newRow("empty codes") << QByteArray("authorizecode=\r\nauthorizecode=\r\n") << true << ""
                                     << "";
        QTest::newRow("blanks and '=' are part of the code")
            << QByteArray("authorizecode= op 1 \rauthorizecode=a=b\r") << true << " op 1 "
            << "a=b";
        QTest::newRow("a line without '=' is the code")
            << QByteArray("\xEF\xBB\xBFsecret\r\n\r\n/c\r\nboss") << true << "secret"
            << "boss";
        QTest::newRow("one code line: no administrator code, the earlier one stays")
            << QByteArray("authorizecode=only\r\n") << false << "only"
                                                            << "earlier";
        QTest::newRow("no code lines keep both") << QByteArray("//just a header\r\n") << false << "earlierOp"
                                                 << "earlier";
        QTest::newRow("binary garbage is taken for no code")
            << QByteArray("\x89PNG\x1A\0\xFF\xFE\r\n\x01\x02=\x03\r\n", 16) << false << "earlierOp"
            << "earlier";
        QTest::newRow("undecodable administrator code, the operator code is taken")
            << QByteArray("authorizecode=op1\r\nauthorizecode=ad\xFF" "1\r\n") << false << "op1"
            << "earlier";
        QTest::newRow("control character in the operator code")
            << QByteArray("authorizecode=o\tp\r\nauthorizecode=ad1\r\n") << false << "earlierOp"
            << "ad1";
    }
    // Earlier values are set first so the test can see which fields a read replaced and which it
    // left alone. Whatever the outcome, an existing file is never rewritten.
    void readAuthorized() {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        StoreSandbox sb;
        sb.write(kFile, body);
        SettingsStore::authoCode = QString("earlierOp");
        SettingsStore::authoAdmin = QString("earlier");
        SettingsStore s;
        QCOMPARE(s.readAuthorized(), ok);
        QTEST(SettingsStore::authoCode.get(), "code");
        QTEST(SettingsStore::authoAdmin.get(), "admin");
        QCOMPARE(int(sb.boxes.box().shown.size()), ok ? 0 : 1);
        if (!ok)
            QCOMPARE(sb.boxes.box().shown[0].caption, QString("Read File Dialogue Frame"));
        QCOMPARE(sb.read(kFile), body);
    }

    // A directory in the file's place cannot be read, so the read fails with a box and the code
    // already in memory stays.
    void unreadableFile_failsAndKeepsTheCodes() {
        StoreSandbox sb;
        QDir().mkpath(sb.path(kFile));
        SettingsStore::authoCode = QString("keep");
        SettingsStore s;
        QVERIFY(!s.readAuthorized());
        QCOMPARE(SettingsStore::authoCode.get(), QString("keep"));
        QCOMPARE(sb.boxes.box().shown.at(0).caption, QString("Read File Dialogue Frame"));
    }

    // Access is granted when the entered code or the operator name equals the code exactly, with
    // case and blanks counting. The administrator code does not unlock the operator check. With an
    // empty code, access is refused only when someone is signed in and the entry is not empty, as
    // in the row with "x" and "001".
    void isAutho_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("entered code matches") << "secret"
                                              << "secret"
                                              << "" << true;
        QTest::newRow("default entered, code changed") << "secret"
                                                       << "mopwhirly"
                                                       << "" << false;
        QTest::newRow("signed in with the code as name") << "secret"
                                                         << ""
                                                         << "secret" << true;
        QTest::newRow("case differs") << "Secret"
                                      << "secret"
                                      << "SECRET" << false;
        QTest::newRow("trailing blank differs") << "secret "
                                                << "secret"
                                                << "" << false;
        QTest::newRow("administrator code is no operator code") << "secret"
                                                                << "quillbarn"
                                                                << "quillbarn" << false;
        QTest::newRow("empty code after log out") << ""
                                                  << ""
                                                  << "001" << true;
        QTest::newRow("empty code, nobody signed in") << ""
                                                      << "x"
                                                      << "" << true;
        QTest::newRow("empty code, wrong entry, signed in") << ""
                                                            << "x"
                                                            << "001" << false;
    }
    // The store is built before the statics are set, because construction resets the entered code
    // and would overwrite `input`.
    void isAutho() {
        QFETCH(QString, code);
        QFETCH(QString, input);
        QFETCH(QString, name);
        SettingsStore s;
        SettingsStore::authoCode = code;
        SettingsStore::authoCode_input = input;
        SettingsStore::Operator_Name = name;
        QTEST(s.isAutho(), "allowed");
    }

    // Any store built later, even briefly, resets the shared entered code to the default. That
    // locks `main` again once its code has been changed.
    void everyNewStore_setsTheEnteredCodeBackToTheDefault() {
        StoreSandbox sb;
        sb.write(kFile, "authorizecode=secret\r\nauthorizecode=boss\r\n");
        SettingsStore main;
        QVERIFY(main.readAuthorized());
        QVERIFY(!main.isAutho()); // a changed code locks the station
        SettingsStore::authoCode_input = QString("secret");
        QVERIFY(main.isAutho());
        { SettingsStore temporary; } // e.g. "Edit stored Para"
        QCOMPARE(SettingsStore::authoCode_input.get(), SettingsStore::defaultOperatorCode());
        QVERIFY(!main.isAutho());
    }

    // Four threads each write and read the shared name 2000 times. A read that returned a mixed or
    // partly written value would not begin with "op" and would set `torn`.
    void processWideTexts_areSafeFromManyThreads() {
        std::atomic<bool> torn{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t, &torn] {
                for (int i = 0; i < 2000; ++i) {
                    SettingsStore::Operator_Name = QString("op%1-%2").arg(t).arg(i);
                    const QString seen = SettingsStore::Operator_Name;
                    if (!seen.startsWith("op"))
                        torn = true;
                }
            });
        for (auto& th : threads)
            th.join();
        QVERIFY(!torn);
    }
};

// Runs without a GUI. The stores here report through the sandbox's recorded boxes and diagnostics.
QTEST_GUILESS_MAIN(AuthorizedTest)
#include "tst_authorized.moc"
