// Taps that land just after the screen changed are ignored, on a clock the test steps.
#include "platform/widgets/TapGuard.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A screen: a count display above a row of two buttons and an entry.
struct Screen {
    QWidget window;
    QLabel* count = new QLabel("0");
    QPushButton* first = new QPushButton("First");
    QPushButton* second = new QPushButton("Second");
    QLineEdit* entry = new QLineEdit;
    int firstClicks = 0;

    Screen() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(count);
        auto* row = new QHBoxLayout;
        row->addWidget(first);
        row->addWidget(second);
        row->addWidget(entry);
        column->addLayout(row);
        QObject::connect(first, &QPushButton::clicked, [this] { ++firstClicks; });
        window.resize(400, 200);
        window.show();
    }
    bool up() { return QTest::qWaitForWindowExposed(&window); }
};

} // namespace

class TapGuardTest : public QObject {
    Q_OBJECT

    qint64 m_now = 1'000'000;

    TapGuard::Clock clock() {
        return [this] { return m_now; };
    }

private slots:
    // A button hidden or shown, or moved by its neighbour growing, or a window opened: a tap up to
    // 299 ms later is ignored, one at 300 ms runs.
    void tapAfterLayoutChange_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("runs");
        for (const char* change : {"hide neighbour", "show neighbour", "neighbour grows", "dialog opens"}) {
            QTest::addRow("%s, 0 ms", change) << change << 0 << false;
            QTest::addRow("%s, 299 ms", change) << change << 299 << false;
            QTest::addRow("%s, 300 ms", change) << change << 300 << true;
        }
    }
    void tapAfterLayoutChange() {
        QFETCH(QString, change);
        QFETCH(int, afterMs);
        QFETCH(bool, runs);
        Screen s;
        QVERIFY(s.up());
        TapGuard guard(clock());
        guard.install();
        QDialog dialog;
        if (change == "show neighbour") {
            s.second->hide();
            m_now += 10'000;
        }
        if (change == "hide neighbour")
            s.second->hide();
        else if (change == "show neighbour")
            s.second->show();
        else if (change == "neighbour grows")
            s.second->setMinimumWidth(s.second->width() + 60);
        else
            dialog.show(); // not modal: the screen below still takes taps
        QCoreApplication::processEvents(); // the layout moves the buttons on its posted request
        QCOMPARE(guard.lastChange(), m_now);
        m_now += afterMs;
        QTest::mouseClick(s.first, Qt::LeftButton);
        QCOMPARE(s.firstClicks, runs ? 1 : 0);
        QCOMPARE(guard.dropped(), runs ? 0 : 1);
    }

    // A press ignored takes its release with it: lifting the finger after the screen has settled
    // clicks nothing, and the next tap runs.
    void ignoredPress_takesItsRelease() {
        Screen s;
        QVERIFY(s.up());
        TapGuard guard(clock());
        guard.install();
        s.second->hide();
        QCoreApplication::processEvents();
        m_now += 100;
        QTest::mousePress(s.first, Qt::LeftButton);
        m_now += 500;
        QTest::mouseRelease(s.first, Qt::LeftButton);
        QCOMPARE(s.firstClicks, 0);
        QTest::mouseClick(s.first, Qt::LeftButton);
        QCOMPARE(s.firstClicks, 1);
    }

    // What does not move a button holds nothing back: a count display changing, typing into the
    // entry; and only pointer taps are judged (keys and an accessibility client's click pass).
    void otherChanges_andOtherInput_pass() {
        Screen s;
        QVERIFY(s.up());
        TapGuard guard(clock());
        guard.install();
        QCoreApplication::processEvents();
        m_now += 10'000;
        s.count->setText("123456");
        QTest::keyClicks(s.entry, "ab");
        QCoreApplication::processEvents();
        QTest::mouseClick(s.first, Qt::LeftButton);
        QCOMPARE(s.firstClicks, 1);

        s.second->hide();
        QCoreApplication::processEvents();
        QTest::keyClicks(s.entry, "cd");
        QCOMPARE(s.entry->text(), QString("abcd"));
        s.first->click();
        QCOMPARE(s.firstClicks, 2);
        QCOMPARE(guard.dropped(), 0);
    }
};

QTEST_MAIN(TapGuardTest)
#include "tst_tapguard.moc"
