/*
 * Tests the counter-state diagnostic screen, the "more" screen and the valve delay dialog against
 * a simulated counter card, with the settings store kept in a sandbox. Bench opens a card driver
 * over a CardFixture and seeds the stored delay at 250. Each test then queues keypad entries,
 * codes or message-box answers through the script helpers before clicking the control that asks
 * for them. It then checks the screen's labels, the simulated machine, the commands the simulator
 * received and the store. cleanup checks that every queued driver step ran.
 */
#include "CardFixture.h"
#include "SetupScript.h"
#include "StoreTestFiles.h"
#include "app/SettingsMenu.h"
#include "diagnostics/ValveDelayDialog.h"
#include "diagnostics/CounterState.h"
#include "diagnostics/MoreScreen.h"
#include "dialogs/SetupField.h"
#include "platform/UiCall.h"

#include <QLineEdit>
#include <QtTest>

namespace {

// Command codes as counted by the simulator's received(). Tests compare the counts before and
// after a step to tell whether a speed or close-delay command went to the card.
constexpr int kCmdSetSpeed = 16;
constexpr int kCmdSetCloseDelay = 27;

// A sandbox station with a simulated card (no simulated operator) and an open driver for it.
struct Bench {
    Bench() {
        // On failure QVERIFY2 records it and returns from the constructor, so the rest of the
        // setup is skipped.
        QVERIFY2(fixture.ok(), qPrintable(fixture.error()));
        card = fixture.openCard();
        // Limits each wait for a card reply to 300 ms in every test that uses a Bench.
        card->setReplyTimeoutMs(300);
        store.iDelaytime = 250;
    }
    // Members are built in this order: the sandbox exists before the fixture and the store are
    // created, and the store is built before the constructor body sets its delay.
    StoreSandbox box;
    CardFixture fixture;
    std::unique_ptr<CounterCard> card;
    SettingsStore store;
};

} // namespace

class CounterStateTest : public QObject {
    Q_OBJECT
private slots:
    void init() { script::initWithCodeEntered(); }
    void cleanup() { driver::verifyAllStepsRanServingHandOvers(); }

    // The valve is closed and the speed set to 40 before the screen opens, so the first labels
    // show that state. The keypad entry is queued before the delay label is clicked. The test
    // expects Exit to return OK, store 400 in both the settings and the card, and set the card's
    // speed to 0.
    void openScreen_valveToggles_exitStoresDelayAndStopsFeeder() {
        Bench b;
        QVERIFY(b.card->CloseValve());
        QVERIFY(b.card->SetSpeed("40") >= 39);
        driver::onModal<CounterState>([&b](CounterState* s) {
            QCOMPARE(s->windowTitle(), QString("CounterState"));
            QCOMPARE(s->valveState(), QString("Closed"));
            QCOMPARE(s->turntableSpeed(), QString("40"));
            QCOMPARE(s->delayTime(), QString("250"));
            s->btMainValve->click();
            QCOMPARE(s->valveState(), QString("Opened"));
            QCOMPARE(b.card->ValveState(), int(CounterCard::ValveOpen));
            s->btMainValve->click();
            QCOMPARE(s->valveState(), QString("Closed"));
            script::keypad("400");
            s->lblnDelay->click();
            s->btExit->click();
        });
        QCOMPARE(CounterState::openScreen(b.store, *b.card), DialogResult::OK);
        QCOMPARE(b.store.iDelaytime, 400);
        QCOMPARE(b.fixture.machine().closeDelay(), 400);
        QCOMPARE(b.fixture.machine().cardSpeed(), 0);
    }

    // Closing the window returns Cancel: the stored delay stays 250 and no close-delay command is
    // sent. The card's speed still ends at 0 even though 90 was set on the screen.
    void closeBox_keepsDelayAndStillStopsFeeder() {
        Bench b;
        const int delaysBefore = b.fixture.sim().received(kCmdSetCloseDelay);
        driver::onModal<CounterState>([](CounterState* s) {
            script::keypad("90");
            s->tbSpeed->click();
            QCOMPARE(s->turntableSpeed(), QString("90"));
            script::keypad("1000");
            s->lblnDelay->click();
            QCOMPARE(s->delayTime(), QString("1000"));
            s->close(); // the window's close control
        });
        QCOMPARE(CounterState::openScreen(b.store, *b.card), DialogResult::Cancel);
        QCOMPARE(b.store.iDelaytime, 250);
        QCOMPARE(b.fixture.sim().received(kCmdSetCloseDelay), delaysBefore);
        QCOMPARE(b.fixture.machine().cardSpeed(), 0);
    }

    // The keypad is offered 10 to 1000. An entry of 5 is refused with a message box, and the label
    // keeps 250; an entry of 1001 is refused too.
    void delayOutsideLimits_isRefusedAndLabelKeepsValue() {
        Bench b;
        CounterState s(&b.store, b.card.get());
        s.setdelayTime("250");
        auto seen = std::make_shared<script::KeypadSeen>();
        script::keypad("5", seen);
        s.lblnDelay->click();
        QCOMPARE(seen->low, 10);
        QCOMPARE(seen->up, 1000);
        QCOMPARE(s.delayTime(), QString("250"));
        QCOMPARE(b.box.boxes.box().shown.back().text, QString("mimmum value is  10"));
        script::keypad("1001");
        s.lblnDelay->click();
        QCOMPARE(s.delayTime(), QString("250"));
    }

    // 200 is the top: Increase there shows a framed message and sends no speed command. Each step
    // that stays in range sends one command, and the card's own value is checked as the simulator
    // records it. At 0, Decrease stays at 0 but still sends a command, so two commands are counted
    // by then. Stop returns the label and the card to 0.
    void speedButtons_stayWithinRange() {
        Bench b;
        CounterState s(&b.store, b.card.get());
        s.setturntableSpeed("200");
        const int sentBefore = b.fixture.sim().received(kCmdSetSpeed);
        auto seen = std::make_shared<QStringList>();
        script::frame(seen);
        s.btIncrease->click();
        QCOMPARE(*seen, QStringList{"Speed setting failure!"});
        QCOMPARE(s.turntableSpeed(), QString("200"));
        QCOMPARE(b.fixture.sim().received(kCmdSetSpeed), sentBefore);

        s.btDecrease->click();
        QCOMPARE(s.turntableSpeed(), QString("199"));
        QCOMPARE(b.fixture.machine().cardSpeed(), 497);

        s.setturntableSpeed("0");
        s.btDecrease->click();
        QCOMPARE(s.turntableSpeed(), QString("0"));
        QCOMPARE(b.fixture.sim().received(kCmdSetSpeed), sentBefore + 2); // 0 is still sent
        QCOMPARE(b.fixture.machine().cardSpeed(), 0);

        s.btIncrease->click();
        QCOMPARE(s.turntableSpeed(), QString("1"));
        s.btStop->click();
        QCOMPARE(s.turntableSpeed(), QString("0"));
        QCOMPARE(b.fixture.machine().cardSpeed(), 0);
    }

    // The screen's read thread polls the card, so the labels are waited for (up to 5 s each). Zero
    // clears the label and the machine count at once.
    void readThread_showsCountAndGate_zeroClears() {
        Bench b;
        CounterState s(&b.store, b.card.get());
        b.fixture.machine().setCount(37);
        QTRY_COMPARE_WITH_TIMEOUT(s.lblCount->text(), QString("37"), 5000);
        b.fixture.machine().setGateOpen(true);
        QTRY_COMPARE_WITH_TIMEOUT(s.envelopeState(), QString("Opened"), 5000);
        b.fixture.machine().setGateOpen(false);
        QTRY_COMPARE_WITH_TIMEOUT(s.envelopeState(), QString("Closed"), 5000);
        s.btZero->click();
        QCOMPARE(s.lblCount->text(), QString("0"));
        QCOMPARE(b.fixture.machine().count(), 0);
    }

    // The valve is opened before the card goes silent. The speed label then shows "-1", and Stop
    // shows a message box. A valve click that gets no answer leaves the label at Opened. Exit must
    // still end the count thread, and openScreen still returns OK.
    void silentCard_screenStillClosesAndThreadEnds() {
        Bench b;
        QVERIFY(b.card->OpenValve());
        CardFaults silent;
        silent.silent = true;
        b.fixture.sim().setFaults(silent);
        driver::onModal<CounterState>([&b](CounterState* s) {
            QCOMPARE(s->turntableSpeed(), QString("-1"));
            QCOMPARE(s->valveState(), QString("Opened"));
            QTRY_COMPARE_WITH_TIMEOUT(s->envelopeState(), QString("Opened"), 5000); // no answer
            s->btStop->click();
            QCOMPARE(b.box.boxes.box().shown.back().text, QString("Stop failed !"));
            QCOMPARE(b.box.boxes.box().shown.back().caption, QString("Waeing Frame"));
            s->btMainValve->click(); // a refused close is not shown as closed
            QCOMPARE(s->valveState(), QString("Opened"));
            s->btExit->click();
            QVERIFY(!s->countThread.running());
        });
        QCOMPARE(CounterState::openScreen(b.store, *b.card), DialogResult::OK);
    }

    // Each valve state code from 0 to 4 and the text the screen shows for it.
    void valveText_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "Valve State unknown !";
        QTest::newRow("1") << 1 << "Valve is opening !";
        QTest::newRow("2") << 2 << "Opened";
        QTest::newRow("3") << 3 << "Valve is closing!";
        QTest::newRow("4") << 4 << "Closed";
    }
    void valveText() {
        QFETCH(int, state);
        QFETCH(QString, text);
        QCOMPARE(CounterState::valveText(state), text);
    }

    // Mode '1' disables the zero, valve and count controls, and mode '0' enables them; no card is
    // needed for either. After state 4 the label reads Closed and the button offers to open; after
    // state 3 the label still reads Closed.
    void more_modeLocksControls() {
        MoreScreen counting, idle;
        counting.setPara(nullptr, '1');
        idle.setPara(nullptr, '0');
        QVERIFY(!counting.btZero->isEnabled() && !counting.btValve->isEnabled() &&
                !counting.tbCount->isEnabled());
        QVERIFY(idle.btZero->isEnabled() && idle.btValve->isEnabled() && idle.tbCount->isEnabled());
        QCOMPARE(counting.windowTitle(), QString("moreButton"));
        counting.valveState(4);
        QCOMPARE(counting.lblValve->text(), QString("Closed"));
        QCOMPARE(counting.btValve->text(), QString("Open Main Valve"));
        counting.valveState(3);
        QCOMPARE(counting.lblValve->text(), QString("Closed"));
    }

    void more_valveZeroAndHome() {
        Bench b;
        MoreScreen more(&b.store);
        more.setPara(b.card.get(), '0');
        more.valveState(b.card->ValveState()); // 0: unknown, shown as the initial "Opened"
        more.btValve->click();                 // unknown: closes
        QCOMPARE(more.lblValve->text(), QString("Closed"));
        QCOMPARE(b.card->ValveState(), int(CounterCard::ValveClosed));
        more.btValve->click();
        QCOMPARE(more.lblValve->text(), QString("Opened"));
        QCOMPARE(more.btValve->text(), QString("Close Main Valve"));

        // Zero clears both the label and the machine's count and sets the result to Cancel. A
        // second screen's Home sets both of its flags.
        b.fixture.machine().setCount(12);
        more.setvalueZer("12");
        more.btZero->click();
        QCOMPARE(more.valueZer(), QString("0"));
        QCOMPARE(more.dialogResult(), DialogResult::Cancel);
        QCOMPARE(b.fixture.machine().count(), 0);

        MoreScreen home(&b.store);
        home.setPara(b.card.get(), '0');
        home.btHome->click();
        QVERIFY(home.iFlag && home.iLogFlag);
    }

    // The simulator refuses commands 19 and 20. Two frame answers are queued, one for each message
    // the clicks raise. The test expects the count label to keep 12 and the screen to stay open.
    void more_refusedCommandsAreReported() {
        Bench b;
        MoreScreen more(&b.store);
        more.setPara(b.card.get(), '0');
        CardFaults refuse;
        refuse.errorCommands = {19, 20};
        b.fixture.sim().setFaults(refuse);
        auto seen = std::make_shared<QStringList>();
        script::frame(seen);
        script::frame(seen);
        more.setvalueZer("12");
        more.btZero->click();
        more.btValve->click();
        QCOMPARE(*seen, (QStringList{"Clear number failed!", "Valve state is unknown!"}));
        QCOMPARE(more.valueZer(), QString("12"));
        QCOMPARE(more.dialogResult(), DialogResult::None); // stays open
    }

    void valveDelayDialog_needsCodeAndKeepsValueOnRefusal() {
        StoreSandbox box;
        SettingsStore store;
        // These are static members, so the values stay set for any test that runs after this one.
        SettingsStore::authoCode = "secret";
        SettingsStore::authoCode_input = "";
        SettingsStore::Operator_Name = "op";
        ValveDelayDialog dlg(&store);
        QCOMPARE(dlg.windowTitle(), QString("Valve action frame"));
        dlg.setvalveClose(250);
        auto seen = std::make_shared<QStringList>();
        // The code prompt comes before the keypad. A wrong code shows a message and leaves the
        // delay at 250 without opening the keypad.
        script::code("nope");
        script::frame(seen);
        dlg.lblnDelay->click();
        QCOMPARE(*seen, QStringList{"Wrong Authorized Code"});
        QCOMPARE(dlg.valveClose(), 250);

        // With the right code the keypad shows the prompt and the current value as its preset.
        // Then 600 is accepted. 2000 is refused, which clears delayStatus and keeps 600.
        auto pad = std::make_shared<script::KeypadSeen>();
        script::code("secret");
        script::keypad("600", pad);
        dlg.lblnDelay->click();
        QCOMPARE(pad->prompt, QString("Valve delay time:"));
        QCOMPARE(pad->preset, QString("250"));
        QVERIFY(dlg.delayStatus);
        QCOMPARE(dlg.valveClose(), 600);

        script::keypad("2000");
        dlg.lblnDelay->click();
        QVERIFY(!dlg.delayStatus);
        QCOMPARE(dlg.valveClose(), 600);
    }

    // OK stores the value, sends it to the card and writes a DelayTime line ending in CRLF to
    // "count mode.txt". A second run that ends with Cancel keeps 320.
    void menuValveDelay_storesSendsAndWritesCountMode() {
        Bench b;
        b.store.idMode = IdMode::SourceCodes;
        b.store.iBacNo = 3;
        driver::onModal<ValveDelayDialog>([](ValveDelayDialog* dlg) {
            script::keypad("320");
            dlg->lblnDelay->click();
            dlg->btOK->click();
        });
        editValveDelay(b.store, *b.card, nullptr);
        QCOMPARE(b.store.iDelaytime, 320);
        QCOMPARE(b.fixture.machine().closeDelay(), 320);
        QVERIFY(b.box.read("count mode.txt").contains("DelayTime=320\r\n"));

        driver::onModal<ValveDelayDialog>([](ValveDelayDialog* dlg) {
            script::keypad("500");
            dlg->lblnDelay->click();
            dlg->btCancel->click();
        });
        editValveDelay(b.store, *b.card, nullptr);
        QCOMPARE(b.store.iDelaytime, 320);
    }

    // With the settings folder removed, the write after OK fails, and exactly one framed warning
    // is expected. OK is clicked without a new value.
    void menuValveDelay_failedWriteShowsWarning() {
        Bench b;
        b.box.removeSettingsFolder();
        auto seen = std::make_shared<QStringList>();
        driver::onModal<ValveDelayDialog>([](ValveDelayDialog* dlg) { dlg->btOK->click(); });
        script::frame(seen);
        editValveDelay(b.store, *b.card, nullptr);
        QCOMPARE(seen->size(), 1);
        QVERIFY(seen->first().startsWith("Warning !Failed to save Countmode file"));
    }
};

QTEST_MAIN(CounterStateTest)
#include "tst_counterstate.moc"
