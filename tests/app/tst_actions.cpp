// The feed speed on the counting screen, on a simulated card: the keypad and its code, minus and plus.
#include "StationDriver.h"
#include "core/CountingRules.h"
#include "devices/CardProtocol.h"
#include "store/SettingsStore.h"

#include <QAction>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// A machine whose feeder feeds nothing: these tests are about the screen and the card's answers.
CardMachine::Config idleMachine() {
    // Built from the driver's operated configuration with argument 0; only the simulated operator
    // is switched off, so these tests see no count moving while they work the speed controls.
    CardMachine::Config c = StationDriver::operatedMachine(0);
    c.simulatedOperator = false;
    return c;
}

// The card answers SetSpeed with this screen speed, whatever was asked.
void speedAnswer(StationDriver& st, int screenSpeed) {
    CardFaults f;
    // Converts a screen speed to the card's units by times 5 over 2 with integer division, e.g. 42
    // gives 105 and 41 gives 102; the result is then laid out least significant byte first into
    // four bytes, so 105 becomes 0x69 followed by three zero bytes.
    const qint32 card = screenSpeed * 5 / 2;
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = char((card >> (8 * i)) & 0xFF);
    // The payload becomes the simulator's reply data for SetSpeed, so the card's answer is fixed
    // by the test rather than by the speed the screen asked for.
    f.replyData[cardprotocol::CmdSetSpeed] = data;
    st.sim().setFaults(f);
}

// Returns the parts of the most recent message, or an empty list when none was shown, so value(0)
// yields an empty string and the tests compare against "" to mean that no message appeared.
QStringList lastMessage(const StationDriver& st) {
    const auto m = st.messages();
    return m.isEmpty() ? QStringList() : m.last();
}

} // namespace

// Each test builds its own StationDriver and window, so no settings, dialog stubs or card state
// carry over from one test to the next.
class ActionsTest : public QObject {
    Q_OBJECT

    // A totalize count with no source codes, set up and waiting for "Start".
    static bool setUpTotalize(StationDriver& st) {
        // Identification must be done without codes before Totalize is clicked; on any failure the
        // reason goes through st.fail so callers can print it with st.why().
        st.identification(IdMode::NoCodes);
        if (!st.click(button(*st.form, "ID_bnTOTALIZE")))
            return false;
        if (st.state().fCountMode != CountMode::Totalize)
            return st.fail("no totalize count after the set-up");
        return true;
    }

private slots:
    // Done and Next Count pressed while the feeder runs record what the card counted once the feeder
    // stopped, not the last count the display showed; no engine read from before shows up after.
    void totalize_stopRecordsTheCardsCount_data() {
        QTest::addColumn<bool>("nextCount");
        QTest::newRow("Done") << false;
        QTest::newRow("Next Count") << true;
    }
    // Runs once per data row: with Next Count the second source is started and then paused, so
    // both sources' counts must add up to what the feeder fed.
    void totalize_stopRecordsTheCardsCount() {
        QFETCH(bool, nextCount);
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        QVERIFY2(setUpTotalize(st), qPrintable(st.why()));
        // Seeds the card counted before the set-up (the speed test) belong to no source.
        QCOMPARE(st.machine().count(), 0);
        // Seeds fed before Start (during the set-up's speed test) are subtracted, so only this
        // count's seeds are compared.
        const qint64 fedBefore = st.machine().seedsFed();
        QVERIFY2(st.click(button(f, "btStart")), qPrintable(st.why()));
        // Waiting for at least 30 on the display puts the stop in the middle of a run, where the
        // displayed count can lag behind the card's.
        QVERIFY2(st.waitFor([&] { return st.countShown().toInt() >= 30; }), qPrintable(st.why()));
        QVERIFY2(st.click(nextCount ? button(f, "btGoNext") : button(f, "btDone")), qPrintable(st.why()));
        if (nextCount)
            QVERIFY2(st.click(button(f, "btStart")), qPrintable(st.why())); // Pause: the second source stops too
        // A card speed of 0 confirms that the stop reached the feeder before the recorded value is
        // read.
        QCOMPARE(st.machine().cardSpeed(), 0);
        const QString first = st.cells(1).value(4);
        const qint64 fed = st.machine().seedsFed() - fedBefore;
        // The first row's column 4 plus, for Next Count, the card's count for the second source
        // must equal every seed fed: none lost and none counted twice.
        QCOMPARE(first.toLongLong() + (nextCount ? st.machine().count() : 0), fed);
        // The remainder kept for source S0001 must be the same figure the grid recorded.
        QCOMPARE(st.remainderOf("S0001"), first);
        if (!nextCount) {
            // A read the engine took before the stop must never show: once the counting loop has
            // passed twice more, any poll begun before it has ended.
            QVERIFY2(st.waitForEnginePasses(2), qPrintable(st.why()));
            QCOMPARE(st.countShown(), QString("0"));
        }
    }

    // Closing the window while a totalize source counts: the row gets the card's count and goes into
    // the counting data file and the inventory with the others.
    void totalize_closingKeepsTheSourceStillCounting() {
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        QVERIFY2(setUpTotalize(st), qPrintable(st.why()));
        const qint64 fedBefore = st.machine().seedsFed();
        QVERIFY2(st.click(button(f, "btStart")), qPrintable(st.why()));
        // Closing happens while the feeder still runs, at a displayed count of 20 or more.
        QVERIFY2(st.waitFor([&] { return st.countShown().toInt() >= 20; }), qPrintable(st.why()));
        // close() must accept the close; a refused close would leave the row unsaved.
        QVERIFY(f.close());
        QCOMPARE(st.machine().cardSpeed(), 0);
        // The expected figure is the card's true fed count, not the displayed one.
        const QString counted = QString::number(st.machine().seedsFed() - fedBefore);
        QFile data(SettingsStore::Path_Data() + "/Zolt_Data.txt");
        QVERIFY(data.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(data.readAll());
        QVERIFY2(text.contains("S0001") && text.contains(counted), qPrintable(text));
        QFile inventory(SettingsStore::filePath("Inventory_TS.txt"));
        QVERIFY(inventory.open(QIODevice::ReadOnly));
        // The inventory line for the source starts with its code and the counted value, separated
        // by semicolons.
        QVERIFY(QString::fromUtf8(inventory.readAll()).contains("S0001;" + counted + ";"));
    }

    // high and low are the feed speeds the store must hold afterwards; message is the first part
    // of the message shown, empty when none.
    void feedSpeedKeypad_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("cardAnswer"); // -1: the card follows
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("low");
        QTest::newRow("3 accepted, feeder stopped") << "3" << false << -1 << ""
                                                    << "3"
                                                    << "8";
        QTest::newRow("2 refused") << "2" << false << -1 << "Input less than 2 is invalid !"
                                   << "20"
                                   << "8";
        QTest::newRow("0 refused") << "0" << true << -1 << "Input less than 2 is invalid !"
                                   << "20"
                                   << "8";
        QTest::newRow("41 while running") << "41" << true << -1 << ""
                                          << "41"
                                          << "13";
        // The card answering 42 to a request for 41 must leave the stored and shown speed at what
        // was entered.
        QTest::newRow("41 answered with 42") << "41" << true << 42 << ""
                                             << "41"
                                             << "13";
    }
    void feedSpeedKeypad() {
        QFETCH(QString, entered);
        QFETCH(bool, running);
        QFETCH(int, cardAnswer);
        QFETCH(QString, message);
        QFETCH(QString, high);
        QFETCH(QString, low);
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        QVERIFY2(setUpTotalize(st), st.why());
        if (running)
            QVERIFY2(st.click(button(f, "btStart")), st.why());
        // Confirms that Start reached the card only in the running rows.
        QCOMPARE(st.machine().cardSpeed() > 0, running);
        if (cardAnswer >= 0)
            speedAnswer(st, cardAnswer);

        QStringList asked;
        // The stub records how the keypad was asked (title, bounds, preset) and answers OK with
        // the row's entry.
        f.actionDialogs.keypad = [&](const QString& title, int low, int up, const QString& preset) {
            asked << QString("%1 %2-%3 %4").arg(title).arg(low).arg(up).arg(preset);
            return stationdialogs::KeypadAnswer{DialogResult::OK, entered};
        };
        // Counting messages before the click keeps messages from the set-up out of the comparison.
        const int before = int(st.messages().size());
        QTest::mouseClick(lineEdit(f, "tbFeedSpeed"), Qt::LeftButton);
        // The keypad must be asked exactly once, titled Speed, limited to 0-250 and preset with
        // the current 20.
        QCOMPARE(asked, QStringList({"Speed 0-250 20"}));
        QCOMPARE(st.messages().size() > before ? lastMessage(st).value(0) : QString(), message);
        QCOMPARE(st.store().feedSpeed_h(), high);
        QCOMPARE(st.store().feedSpeed_l(), low);
        // An accepted entry shows in the box; a refused one leaves the preset 20.
        QCOMPARE(lineEdit(f, "tbFeedSpeed")->text(), message.isEmpty() ? high : QString("20"));
    }

    void feedSpeed_needsTheAuthorizedCode_data() {
        QTest::addColumn<QString>("code"); // "": the code dialog is cancelled
        QTest::addColumn<bool>("keypadShown");
        QTest::addColumn<QString>("message");
        QTest::newRow("right code") << "OPERATOR" << true << "";
        QTest::newRow("wrong code") << "nope" << false << "Wrong Authorized Code !";
        QTest::newRow("cancelled") << "" << false << "";
    }
    void feedSpeed_needsTheAuthorizedCode() {
        QFETCH(QString, code);
        QFETCH(bool, keypadShown);
        QFETCH(QString, message);
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        // The operator's code is whatever the authorized file holds; the dialog answers as told.
        const QString answer = code == "OPERATOR" ? SettingsStore::authoCode.get() : code;
        st.form.reset();
        // The form is rebuilt so its code dialog answers with this row's code; an empty code means
        // the dialog is cancelled.
        st.form = st.sandbox().makeForm(answer.isEmpty() ? std::nullopt : std::optional<QString>(answer));
        st.form->show();
        StationWindow& f = *st.form;
        // These stubs answer the dialogs of the totalize set-up so it completes without user
        // input.
        f.actionDialogs.keyboard = [](const QString&) { return std::optional<QString>("amy"); };
        f.actionDialogs.cropList = [](int) { return QString("Next"); };
        f.actionDialogs.setupSheet = [](int) { return std::optional<stationdialogs::SetupValues>({"20", "8", "5"}); };
        st.identification(IdMode::NoCodes);
        QVERIFY2(st.click(button(f, "ID_bnTOTALIZE")), st.why());
        // Clearing the entered code makes isAutho false, so the click on the speed box must ask
        // for the code first.
        SettingsStore::authoCode_input.set("");
        QVERIFY(!f.cpData().isAutho());

        bool shown = false;
        f.actionDialogs.keypad = [&](const QString&, int, int, const QString&) {
            shown = true;
            return stationdialogs::KeypadAnswer{DialogResult::Cancel, {}};
        };
        st.sandbox().clearMessages();
        QTest::mouseClick(lineEdit(f, "tbFeedSpeed"), Qt::LeftButton);
        QCOMPARE(shown, keypadShown);
        QCOMPARE(lastMessage(st).value(0), message);
        // The keypad stub cancels, so the box keeps 20 in every row.
        QCOMPARE(lineEdit(f, "tbFeedSpeed")->text(), QString("20"));
    }

    void minusAndPlus_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        // Rows with the feeder stopped expect card speed 0, since nothing may be sent to a stopped
        // feeder.
        QTest::addColumn<int>("cardSpeed"); // the speed the feeder was given afterwards
        QTest::newRow("minus at 0") << "0" << false << -1 << "Minimum valve is 0 !"
                                    << "0" << 0;
        QTest::newRow("plus at 250") << "250" << false << +1 << "Maximum value is 250 !"
                                     << "250" << 0;
        QTest::newRow("plus at 249") << "249" << false << +1 << ""
                                     << "250" << 0;
        QTest::newRow("minus while running") << "20" << true << -1 << ""
                                             << "19" << 19;
        QTest::newRow("plus while running") << "20" << true << +1 << ""
                                            << "21" << 21;
    }
    void minusAndPlus() {
        QFETCH(QString, box);
        QFETCH(bool, running);
        QFETCH(int, step);
        QFETCH(QString, message);
        QFETCH(QString, after);
        QFETCH(int, cardSpeed);
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        QVERIFY2(setUpTotalize(st), st.why());
        if (running)
            QVERIFY2(st.click(button(f, "btStart")), st.why());
        // The box is set directly, bypassing the keypad, to start the step from the row's value.
        lineEdit(f, "tbFeedSpeed")->setText(box);
        st.sandbox().clearMessages();
        QVERIFY2(st.click(step < 0 ? button(f, "btDecrease") : button(f, "btIncrease")), st.why());
        QCOMPARE(lastMessage(st).value(0), message);
        QCOMPARE(lineEdit(f, "tbFeedSpeed")->text(), after);
        // The card's speed is compared in card units through toCardSpeed, so the screen value is
        // converted the same way the code converts it.
        QCOMPARE(st.machine().cardSpeed(), cardprotocol::toCardSpeed(cardSpeed));
        // Minus and plus change only the box and the running feeder; the stored high speed stays
        // 20.
        QCOMPARE(st.store().feedSpeed_h(), QString("20")); // the store keeps its speeds
    }

    // With a wrong code from the dialog, the plus button must show no message and leave the box
    // unchanged.
    void minusAndPlus_wrongCodeShowsNothing() {
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        st.form.reset();
        st.form = st.sandbox().makeForm(QString("nope"));
        st.form->show();
        StationWindow& f = *st.form;
        f.actionDialogs.keyboard = [](const QString&) { return std::optional<QString>("amy"); };
        f.actionDialogs.cropList = [](int) { return QString("Next"); };
        f.actionDialogs.setupSheet = [](int) { return std::optional<stationdialogs::SetupValues>({"20", "8", "5"}); };
        QVERIFY2(setUpTotalize(st), st.why());
        SettingsStore::authoCode_input.set("");
        st.sandbox().clearMessages();
        QVERIFY2(st.click(button(f, "btIncrease")), st.why());
        QVERIFY(st.messages().isEmpty());
        QCOMPARE(lineEdit(f, "tbFeedSpeed")->text(), QString("20"));
    }
};

// The moc include is needed because ActionsTest declares Q_OBJECT inside this .cpp file.
QTEST_MAIN(ActionsTest)
#include "tst_actions.moc"
