// Taps that arrive while the station is in the middle of an operator action (a second finger, an
// impatient operator, an accessibility client pressing a button) at the points where the action waits:
// the return to the start screen, "Next Count", the discharge-bar warning and the Counter State
// screen's "Exit". None of them may run inside the action; the controls show disabled meanwhile, and
// work again once it is over.
#include "StationDriver.h"
#include "diagnostics/CounterState.h"
#include "dialogs/MessagePrompt.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using PB = stationdialogs::PacketButton;

namespace {

// Presses buttons the first time the interface thread serves events while when() holds (by default:
// while an operator action runs). The press is the clicked signal itself, as an accessibility client
// sends it, so it reaches the station whether or not the button takes taps at that moment.
class TapProbe {
public:
    TapProbe(QList<QAbstractButton*> buttons, std::function<bool()> when = &ui::actionRunning)
        : m_buttons(std::move(buttons)), m_when(std::move(when)) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!m_when())
                return;
            m_timer.stop();
            m_fired = true;
            for (QAbstractButton* b : m_buttons) {
                m_allDisabled = m_allDisabled && !b->isEnabled();
                Q_EMIT b->clicked(false);
            }
        });
        m_timer.start();
    }
    bool fired() const { return m_fired; }
    // Every pressed button showed disabled when pressed.
    bool allDisabled() const { return m_allDisabled; }

private:
    QList<QAbstractButton*> m_buttons;
    std::function<bool()> m_when;
    QTimer m_timer;
    bool m_fired = false;
    bool m_allDisabled = true;
};

QWidget* visibleTopLevel(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits(className) && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class NestedTapsTest : public QObject {
    Q_OBJECT

    static bool countingTotalize(StationDriver& st) {
        st.identification(IdMode::NoCodes);
        StationWindow& f = *st.form;
        if (!st.click(button(f, "ID_bnTOTALIZE")) || !st.click(button(f, "btStart")))
            return false;
        return st.waitFor([&] { return st.countShown().toInt() >= 5; }, 20000, "a running count");
    }

private slots:
    // "More..." -> "Home Page" without saving waits a second for the counting thread; "Totalize Count"
    // tapped meanwhile used to run its whole set-up there, then the return put the mode back to idle
    // while the feeder ran with nothing polling it.
    void homePage_tapOnTheStartScreenDuringTheReturn() {
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        QVERIFY2(countingTotalize(st), st.why());
        f.actionDialogs.more = [](QChar, const QString& count, int) { return stationdialogs::MoreAnswer{true, count}; };
        st.answers = {false};
        const int cropLists = st.cropListShown;

        // Only once the start screen is back (inside the action's last wait) is the tap a real danger.
        TapProbe probe({button(f, "ID_bnTOTALIZE"), button(f, "ID_bnBATCH")},
                       [&] { return ui::actionRunning() && f.isOnScreen(button(f, "ID_bnTOTALIZE")); });
        QVERIFY2(st.click(button(f, "btMore")), st.why());
        QVERIFY(probe.fired());
        QVERIFY(probe.allDisabled());

        QCOMPARE(st.state().fCountMode.load(), CountMode::Idle);
        QCOMPARE(st.cropListShown, cropLists);
        QCOMPARE(st.machine().cardSpeed(), 0);
        QVERIFY(button(f, "ID_bnTOTALIZE")->isEnabled());

        // The start screen works as before.
        QVERIFY2(st.click(button(f, "ID_bnTOTALIZE")), st.why());
        QCOMPARE(st.state().fCountMode.load(), CountMode::Totalize);
        QCOMPARE(st.cropListShown, cropLists + 1);
    }

    // "Next Count" waits half a second before the feeder runs again: a second "Next Count" or a "Done"
    // meanwhile must not start or end another row inside it.
    void nextCount_tapsDuringItsWait() {
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        QVERIFY2(countingTotalize(st), st.why());

        TapProbe probe({button(f, "btGoNext"), button(f, "btDone"), button(f, "btMore")});
        QVERIFY2(st.click(button(f, "btGoNext")), st.why());
        QVERIFY(probe.fired());
        QVERIFY(probe.allDisabled());

        QCOMPARE(st.rowCount(), 2);
        QVERIFY(st.checked(1));
        QVERIFY(!st.checked(2));
        QCOMPARE(st.cells(2).value(1), QString("S0002"));
        QCOMPARE(button(f, "btStart")->text(), QString("Pause"));
        QVERIFY(st.machine().cardSpeed() > 0);
        QVERIFY2(st.waitFor([&] { return st.countShown().toInt() >= 3; }, 20000, "the second row counting"),
                 st.why());
        // The buttons work again, and the scanner's box (when shown) has the focus back.
        QVERIFY(button(f, "btDone")->isEnabled() && button(f, "btGoNext")->isEnabled());
        QVERIFY2(st.click(button(f, "btDone")), st.why());
        QVERIFY(st.checked(2));
        QCOMPARE(st.machine().cardSpeed(), 0);
    }

    // "Done" -> "Substitute ?" Yes puts up the discharge-bar warning and waits for it. "More..." with
    // "Home Page" tapped meanwhile used to leave the count from inside, and the feeder then started on
    // the start screen.
    void done_tapsDuringTheDischargeBarWarning() {
        CardMachine::Config c = StationDriver::operatedMachine(0);
        c.simulatedOperator = false;
        StationDriver st(c);
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::SourceCodes);
        st.store().PacketBarcode = {1, 1, 0, 0, 0, 0};
        st.packetAnswers = {StationDriver::packet(PB::Ok, "3", "10", "PK7")};
        QVERIFY2(st.click(button(f, "ID_bnBATCH")), st.why());
        QVERIFY2(st.scan("SRC5"), st.why());
        st.machine().setCount(4);
        QVERIFY2(st.waitFor([&] { return st.countShown() == "4"; }, 5000), st.why());

        int moreShown = 0;
        f.actionDialogs.more = [&](QChar, const QString& count, int) {
            ++moreShown;
            return stationdialogs::MoreAnswer{true, count};
        };
        f.actionDialogs.substitute = [] { return stationdialogs::SubstituteAnswer{true, "SUB1", true}; };
        st.answers = {true};
        TapProbe probe({button(f, "btMore"), button(f, "btDone"), button(f, "btDump")},
                       [&] { return ui::actionRunning() && visibleTopLevel("MessagePrompt"); });
        // The operator dismisses the warning a moment after the taps.
        QTimer dismiss;
        QObject::connect(&dismiss, &QTimer::timeout, [&] {
            if (!probe.fired())
                return;
            if (auto* m = qobject_cast<MessagePrompt*>(visibleTopLevel("MessagePrompt"))) {
                dismiss.stop();
                m->btYes->click();
            }
        });
        dismiss.start(20);
        QVERIFY2(st.click(button(f, "btDone")), st.why());
        QVERIFY(probe.fired());
        QVERIFY(probe.allDisabled());

        QCOMPARE(moreShown, 0);
        QCOMPARE(st.state().fCountMode.load(), CountMode::SingleBatch);
        QVERIFY(!f.isOnScreen(button(f, "ID_bnTOTALIZE")));
        QCOMPARE(st.cells(1).value(7), QString("Matched. SUB1"));
        QVERIFY(st.machine().cardSpeed() > 0); // the substitute counts on, on the counting screen
    }

    // "Pause" on a card that stopped answering waits for the card's replies: the window keeps serving
    // its timers and hand-overs meanwhile, and says what failed.
    void pause_onASilentCard_windowKeepsAnswering() {
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        QVERIFY2(countingTotalize(st), st.why());
        CardFaults silent;
        silent.silent = true;
        st.sim().setFaults(silent);

        int ticksInAction = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (ui::actionRunning())
                ++ticksInAction;
        });
        tick.start(10);
        QVERIFY2(st.click(button(f, "btStart")), st.why());
        tick.stop();
        QVERIFY(ticksInAction > 0);
        QCOMPARE(st.messages().value(st.messages().size() - 1), QStringList({"Pause failed! Try again!"}));
        QCOMPARE(button(f, "btStart")->text(), QString("Pause"));

        // Once the card answers again, Pause stops the feeder.
        st.sim().setFaults({});
        QVERIFY2(st.click(button(f, "btStart")), st.why());
        QCOMPARE(button(f, "btStart")->text(), QString("Start"));
        QCOMPARE(st.machine().cardSpeed(), 0);
    }

    // A second "Exit" on the Counter State screen while the first waits for its read thread.
    void counterState_secondExitDuringTheFirst() {
        CardMachine::Config c = StationDriver::operatedMachine(0);
        c.simulatedOperator = false;
        StationDriver st(c);
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;

        CounterState* screen = nullptr;
        int exits = 0;
        QTimer exitTwice;
        QObject::connect(&exitTwice, &QTimer::timeout, [&] {
            if (!screen) {
                auto* open = qobject_cast<CounterState*>(visibleTopLevel("CounterState"));
                if (!open || !open->countThread.running())
                    return;
                screen = open;
                ++exits;
                screen->btExit->click(); // the first Exit waits for the read thread...
                return;
            }
            if (exits == 1 && screen->isVisible()) {
                ++exits;
                Q_EMIT screen->btExit->clicked(false); // ...and the second arrives inside that wait
            }
        });
        exitTwice.start(0);
        QVERIFY2(st.click(button(f, "ID_bnCOUNTERSTATE")), st.why());
        exitTwice.stop();
        QVERIFY(exits >= 1);
        QVERIFY(!visibleTopLevel("CounterState"));
        QVERIFY(f.isOnScreen(button(f, "ID_bnTOTALIZE")));
        QVERIFY(button(f, "ID_bnCOUNTERSTATE")->isEnabled());
        QCOMPARE(st.machine().cardSpeed(), 0);
    }
};

QTEST_MAIN(NestedTapsTest)
#include "tst_nestedtaps.moc"
