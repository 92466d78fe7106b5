// The counting screen's buttons keep their places: a button that hides leaves its slot, and a tap
// that lands just after the screen changed is ignored, so a double tap never reaches a button that
// has come under the finger.
#include "StationDriver.h"
#include "platform/widgets/TapGuard.h"

#include <QPushButton>
#include <QtTest>

namespace {

// A finger on the window at pos: whatever lies there gets the tap.
void tapAt(QWidget& window, QPoint pos) {
    QWidget* target = window.childAt(pos);
    if (!target)
        target = &window;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, pos));
}

QRect placeOf(const QWidget& window, const QWidget* control) {
    return QRect(control->mapTo(&window, QPoint(0, 0)), control->size());
}

} // namespace

class ButtonSlotsTest : public QObject {
    Q_OBJECT

    qint64 m_now = 1'000'000;

    // A totalize count with no source codes, its feeder running.
    bool startTotalize(StationDriver& st) {
        st.identification(IdMode::NoCodes);
        m_now += 1000;
        if (!st.click(button(*st.form, "ID_bnTOTALIZE")))
            return false;
        if (st.state().fCountMode != CountMode::Totalize)
            return st.fail("no totalize count after the set-up");
        m_now += 1000;
        if (!st.click(button(*st.form, "btStart")))
            return false;
        return st.waitFor([&] { return st.countShown().toInt() >= 5; }, 20000, "seeds counted");
    }

private slots:
    // "Done" hides "Next Count"; "Dump" and "Done" stay where they were, and "Next Count" comes back
    // into its own slot.
    void hiddenNextCount_leavesDumpInPlace() {
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        QVERIFY2(startTotalize(st), st.why());
        QCoreApplication::processEvents();
        QPushButton* goNext = button(f, "btGoNext");
        QVERIFY(goNext->isVisible());
        const QRect dump = placeOf(f, button(f, "btDump"));
        const QRect done = placeOf(f, button(f, "btDone"));
        const QRect next = placeOf(f, goNext);

        QVERIFY2(st.click(button(f, "btDone")), st.why());
        QCoreApplication::processEvents(); // the layout settles on its posted request
        QVERIFY(!goNext->isVisible());
        QCOMPARE(placeOf(f, button(f, "btDump")), dump);
        QCOMPARE(placeOf(f, button(f, "btDone")), done);

        QVERIFY2(st.click(button(f, "btStart")), st.why());
        QCoreApplication::processEvents();
        QVERIFY(goNext->isVisible());
        QCOMPARE(placeOf(f, goNext), next);
        QCOMPARE(placeOf(f, button(f, "btDump")), dump);
    }

    // Two quick taps on "Done": the first ends the source, the second is ignored, and the rest of
    // the hopper stays where it is instead of being dumped uncounted.
    void doubleTapOnDone_neverStartsADump() {
        TapGuard guard([this] { return m_now; });
        guard.install();
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        QVERIFY2(startTotalize(st), st.why());
        QCoreApplication::processEvents();

        m_now += 1000;
        const QPoint finger = placeOf(f, button(f, "btDone")).center();
        tapAt(f, finger);
        QVERIFY2(st.state().countEnded, "the first tap did not end the source");
        QCoreApplication::processEvents();
        m_now += 150;
        tapAt(f, finger);
        QCoreApplication::processEvents();
        QCOMPARE(guard.dropped(), 1);
        QVERIFY(!st.state().idumpFlag);
        QVERIFY(st.state().fCountMode != CountMode::Dumping);
        QCOMPARE(st.machine().cardSpeed(), 0);
    }
};

QTEST_MAIN(ButtonSlotsTest)
#include "tst_buttonslots.moc"
