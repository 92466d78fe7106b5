/*
 * Checks the pure counting rules in countrules against fixed tables, with no machine or time
 * involved. Each slot ending in _data declares columns and adds named rows, and QtTest then runs
 * the matching slot once per row, which fetches the row's values and compares the rule's result.
 * Mode characters '1', '2' and '3' pass through countModeFromChar and are unwrapped with value(),
 * so each row relies on its character mapping to a mode.
 */
#include "core/CountingRules.h"

#include <QtTest>

using namespace countrules;

class EngineRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The rows sit on either side of each band edge. Single mode moves from the low band to the
    // middle band between N=25 and N=26, and multiple mode moves between N=20 and N=21. This is
    // why N=25 expects 17 in single mode but 13 in multiple mode.
    void slowDown_startsJustAboveThreshold_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("lastFullSpeedCount");
        QTest::newRow("single N=25 (low band)") << '1' << 25 << 17;
        QTest::newRow("single N=26 (middle band)") << '1' << 26 << 14;
        QTest::newRow("single N=49 (middle band)") << '1' << 49 << 37;
        QTest::newRow("single N=50 (high band)") << '1' << 50 << 32;
        QTest::newRow("multiple N=25 (middle band)") << '2' << 25 << 13;
        QTest::newRow("multiple N=21 (middle band)") << '2' << 21 << 9;
        QTest::newRow("multiple N=20 (low band)") << '2' << 20 << 12;
        QTest::newRow("multiple N=50") << '2' << 50 << 32;
        QTest::newRow("prepared N=30") << '3' << 30 << 18;
        QTest::newRow("prepared N=10") << '3' << 10 << 2;
    }
    void slowDown_startsJustAboveThreshold() {
        QFETCH(char, mode);
        QFETCH(int, n);
        QFETCH(int, lastFullSpeedCount);
        QCOMPARE(slowDownThreshold(countModeFromChar(mode).value(), n), lastFullSpeedCount);
    }

    void middleBand_differsBetweenSingleAndMultiple() {
        // The same N=25 falls outside the middle band for a single batch but inside it for a
        // multiple batch. A prepared file's middle band holds 30 but not 20 or 50.
        QVERIFY(!inMiddleBand(CountMode::SingleBatch, 25));
        QVERIFY(inMiddleBand(CountMode::MultipleBatch, 25));
        QVERIFY(inMiddleBand(CountMode::PreparedFile, 30));
        QVERIFY(!inMiddleBand(CountMode::PreparedFile, 20));
        QVERIFY(!inMiddleBand(CountMode::PreparedFile, 50));
    }

    void recoveryLowSpeed_isEightUpToTwentyElseAThird_data() {
        QTest::addColumn<int>("high");
        QTest::addColumn<QString>("low");
        // The expected low speed is text: 8 whenever the high speed is 20 or less, even at 5,
        // which is below 8. Otherwise it is a third rounded down, so 60 gives 20 and 200 gives 66.
        QTest::newRow("20") << 20 << "8";
        QTest::newRow("21") << 21 << "7";
        QTest::newRow("60") << 60 << "20";
        QTest::newRow("5") << 5 << "8";
        QTest::newRow("200") << 200 << "66";
    }
    void recoveryLowSpeed_isEightUpToTwentyElseAThird() {
        QFETCH(int, high);
        QFETCH(QString, low);
        QCOMPARE(recoveryLowSpeed(high), low);
    }

    void cappedHighSpeed_bySensitivityForSmallPackets_data() {
        QTest::addColumn<int>("sensitivity");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("result"); // "" = unchanged
        // Lower sensitivity gives a lower cap for N up to 25: 6 caps at 30, 4 and 3 at 20, 2 and 0
        // at 10. A high speed already at or under its line stays unchanged.
        QTest::newRow("N=26 never capped") << 6 << 100 << 26 << "";
        QTest::newRow("S6 H31 -> 30") << 6 << 31 << 25 << "30";
        QTest::newRow("S6 H30 stays") << 6 << 30 << 25 << "";
        QTest::newRow("S6 H25 stays (no lower line applies)") << 6 << 25 << 25 << "";
        QTest::newRow("S4 H21 -> 20") << 4 << 21 << 25 << "20";
        QTest::newRow("S3 H40 -> 20") << 3 << 40 << 10 << "20";
        QTest::newRow("S5 H20 stays") << 5 << 20 << 25 << "";
        QTest::newRow("S2 H11 -> 10") << 2 << 11 << 25 << "10";
        QTest::newRow("S2 H10 stays") << 2 << 10 << 25 << "";
        QTest::newRow("S0 H50 -> 10") << 0 << 50 << 1 << "10";
    }
    void cappedHighSpeed_bySensitivityForSmallPackets() {
        QFETCH(int, sensitivity);
        QFETCH(int, high);
        QFETCH(int, n);
        QFETCH(QString, result);
        // value_or maps "no cap" to an empty string, matching the rows' "" for unchanged.
        QCOMPARE(cappedHighSpeed(sensitivity, high, n).value_or(QString()), result);
    }

    void samplePromptName_byModeAndIdentification_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<char>("idMode");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("rowsLast");
        QTest::addColumn<QString>("name");
        const QString discharge = "Discharge Sample !";
        const QString verify = "Verify Packet Code !";
        // An empty name means no prompt. A prepared file within its row never prompts, and only
        // the last row can ask for the packet code or discharge.
        QTest::newRow("1/0") << '1' << '0' << false << false << "";
        QTest::newRow("1/1") << '1' << '1' << false << true << "";
        QTest::newRow("1/2 unverified") << '1' << '2' << false << false << verify;
        QTest::newRow("1/2 verified") << '1' << '2' << true << false << discharge;
        QTest::newRow("2/0") << '2' << '0' << false << false << discharge;
        QTest::newRow("2/1 verified") << '2' << '1' << true << false << "ID Ok,Discharge Sample !";
        QTest::newRow("2/1 unverified") << '2' << '1' << false << false << verify;
        QTest::newRow("2/2 verified") << '2' << '2' << true << true << discharge;
        QTest::newRow("3/2 within row") << '3' << '2' << false << false << "";
        QTest::newRow("3/1 within row") << '3' << '1' << false << false << "";
        QTest::newRow("3/0 last") << '3' << '0' << false << true << "";
        QTest::newRow("3/1 last unverified") << '3' << '1' << false << true << verify;
        QTest::newRow("3/1 last verified") << '3' << '1' << true << true << discharge;
        QTest::newRow("3/2 last unverified") << '3' << '2' << false << true << verify;
    }
    void samplePromptName_byModeAndIdentification() {
        QFETCH(char, mode);
        QFETCH(char, idMode);
        QFETCH(bool, verified);
        QFETCH(bool, rowsLast);
        QFETCH(QString, name);
        // batchKind is unwrapped with value(), so every row uses a mode that has a batch kind.
        QCOMPARE(samplePromptName(batchKind(countModeFromChar(mode).value()).value(),
                                  idModeFromChar(QChar(idMode)), verified, rowsLast),
                 name);
    }

    void wholeNumber_acceptsOnlyDecimalIntegers() {
        // Surrounding spaces are trimmed, but trailing letters, an empty string and a decimal
        // point are all rejected.
        QCOMPARE(wholeNumber(" 12 ").value_or(-1), 12);
        QVERIFY(!wholeNumber("12a"));
        QVERIFY(!wholeNumber(""));
        QVERIFY(!wholeNumber("1.5"));
    }
};

// QTEST_MAIN supplies main, which runs every private slot. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(EngineRulesTest)
#include "tst_enginerules.moc"
