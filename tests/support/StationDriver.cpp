/*
 * Drives a real station window against a simulated card. The constructor and restart build the
 * window, wait for the chamber the bring-up left to be emptied, fill the hopper, and replace the
 * engine's dialogs, sleep and clocks and the window's action dialogs with scripted ones fed from
 * queues the test fills. Tests then click, scan and wait. Under the stepped clock, waits are
 * measured in machine time, with wall time only as a backstop. Each failure stores its message and
 * a snapshot of the station and the machine in m_why, and packets() counts only what the current
 * window made.
 */
#include "StationDriver.h"
#include "app/StationLifecycle.h"

#include <memory>

#include "EngineRig.h"
#include "core/CountingEngine.h"
#include "devices/CardProtocol.h"
#include "dialogs/SampleReadyPrompt.h"
#include "platform/UiCall.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>

CardMachine::Config StationDriver::operatedMachine(qint64 hopperSeeds) {
    CardMachine::Config c;
    c.simulatedOperator = true;
    c.operatorDelayMs = 300;
    c.gateOpenMs = 400;
    c.idleEmptyMs = 800; // within the dump's quiet seconds and the valve's close and open
    // The operator goes by the machine and the screen: the gate opens once the valve has shut on the
    // sample and shuts once the station has read it open.
    c.opensOnShutValve = true;
    c.gateHeldForReads = 1;
    c.hopperSeeds = hopperSeeds;
    return c;
}

StationDriver::StationDriver(CardMachine::Config config, Clock clock)
    : m_card(config), m_config(config), m_clock(clock) {
    // With no card there is no window: form stays empty and the card's error is kept for ok() to
    // report.
    if (!m_card.ok()) {
        m_error = m_card.error();
        return;
    }
    // The stepped clock is set before the first window starts, so its bring-up already runs on
    // machine time.
    if (clock == Clock::Stepped)
        m_card.sim().setSteppedClock(kStepMs);
    startForm(true);
}

bool StationDriver::restart(Ending ending) {
    if (form) {
        // Only Ending::Close sends the window a close before it is destroyed; any other ending
        // destroys it outright.
        if (ending == Ending::Close)
            form->close();
        form.reset();
    }
    // The error is cleared so that ok() reports on the new window alone.
    m_error.clear();
    startForm(false);
    return ok();
}

void StationDriver::startForm(bool first) {
    const Clock clock = m_clock;
    const CardMachine::Config config = m_config;
    form = m_box.makeForm();
    form->show();
    // The bring-up's speed test leaves a few seeds in the chamber; the operator empties it (by hand
    // when the simulated one is off), and the hopper holds what the machine was configured with.
    // The card an earlier window left may still be armed, which the simulated operator waits for:
    // between two runs the chamber is emptied by hand.
    if (config.simulatedOperator && first) {
        // Only the first start with the simulated operator waits for it; a failure keeps the
        // reason that fail() stored in m_why.
        if (!chamberEmptied())
            m_error = "after the bring-up: " + QString::fromUtf8(m_why);
    } else if (m_card.machine().chamberSeeds() > 0) {
        // Otherwise the chamber is emptied by hand: opening the gate and shutting it again.
        m_card.machine().setGateOpen(true);
        m_card.machine().setGateOpen(false);
    }
    m_card.machine().setHopperSeeds(config.hopperSeeds);
    // Packets made before this window are remembered so that packets() leaves them out.
    m_packetsBefore = m_card.machine().packets().size();
    QApplication::setActiveWindow(form.get());
    auto dialogs = std::make_unique<ScriptedEngineDialogs>();
    engineDialogs = dialogs.get();
    form->engine().setDialogs(std::move(dialogs));
    form->engine().setSleep([pauses = m_enginePauses](int ms) {
        ui::sleepMs(ms);
        // Each engine pause bumps the counter that waitForEnginePasses reads.
        ++*pauses;
    });
    // The dump's quiet seconds pass four times faster than the machine's (or the real) clock.
    if (clock == Clock::Stepped) {
        // 250 machine milliseconds count as one engine second: 10 s of machine time reads as 40 s.
        form->engine().setSecondsClock([this] { return qint64(m_card.machine().elapsedMs() / 250); });
        // The feed rate the engine measures between count reads is the machine's own, however slowly
        // a busy computer runs the station.
        form->engine().setMillisecondClock([this] { return qint64(m_card.machine().elapsedMs()); });
    } else {
        // The real clock is divided the same way, so the dump's quiet seconds pass four times
        // faster here too.
        form->engine().setSecondsClock([] {
            using namespace std::chrono;
            return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 250);
        });
    }

    StationWindow::ActionDialogs& d = form->actionDialogs;
    d.keyboard = [this](const QString& prompt) -> std::optional<QString> {
        keyboardPrompts << prompt;
        if (cancelKeyboard)
            return std::nullopt;
        // Each prompt is recorded; the answer is operatorName, or a cancel while cancelKeyboard is
        // set.
        return operatorName;
    };
    d.cropList = [this](int) {
        ++cropListShown;
        SettingsStore& cp = store();
        cp.Cropname = "Wheat";
        // The crop is always set to "Wheat"; the choice is the next queued flag, or "Next" once
        // the queue is empty.
        if (cropFlags.empty())
            return QString("Next");
        const QString f = cropFlags.front();
        cropFlags.pop_front();
        return f;
    };
    d.setupSheet = [this](int) -> std::optional<stationdialogs::SetupValues> {
        ++sheetShown;
        bool accept = true;
        // The sheet is accepted unless the next queued answer is false, and a refused sheet
        // returns no values.
        if (!sheetAccepted.empty()) {
            accept = sheetAccepted.front();
            sheetAccepted.pop_front();
        }
        if (!accept)
            return std::nullopt;
        return sheet;
    };
    d.packetForm = [this](const stationdialogs::PacketEntry& preset) {
        packetPresets << preset;
        stationdialogs::PacketAnswer a;
        if (!packetAnswers.empty()) {
            a = packetAnswers.front();
            packetAnswers.pop_front();
        }
        // The source ID always comes from the preset, and the packet ID does too whenever the
        // queued answer left it empty.
        a.entry.sourceId = preset.sourceId;
        if (a.entry.packetId.isEmpty())
            a.entry.packetId = preset.packetId;
        return a;
    };
    d.question = [this](const QString& t1, const QString& t2) {
        questions << QStringList{t1, t2};
        // With nothing queued, each question is answered no.
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    };
}

StationDriver::~StationDriver() {
    if (form) {
        form->close();
        form.reset();
    }
}

SettingsStore& StationDriver::store() {
    return form->cpData();
}
CountState& StationDriver::state() {
    return form->state();
}

void StationDriver::identification(IdMode idMode) {
    SettingsStore& cp = store();
    cp.idMode = idMode;
    cp.cDelimited = 0; // ';'
    cp.SourceBarcode = {1, 1, 0, 0, 0};
    cp.PacketBarcode = {2, 1, 2, 0, 0, 0};
    // The count mode is set again after the identification settings change, so it is worked out
    // from them.
    form->lifecycle().setCountmode();
}

stationdialogs::PacketAnswer StationDriver::packet(stationdialogs::PacketButton button, const QString& packets,
                                          const QString& seeds, const QString& packetId) {
    stationdialogs::PacketAnswer a;
    a.button = button;
    a.entry.packetId = packetId;
    a.entry.packetNo = packets;
    a.entry.noPacket = seeds;
    return a;
}

bool StationDriver::fail(const QString& what) {
    // Always returns false, so a check can end with return fail(...).
    m_why = (what + "\n   station: " + stateText()).toUtf8();
    return false;
}

QString StationDriver::stateText() {
    if (!form)
        return "no window";
    CardMachine& m = m_card.machine();
    const CountState& s = state();
    return QString("mode '%1', iDone %2, count shown %3, sample state \"%4\", feed box %5, prompt %6\n"
                   "   machine at %7 ms: count %8, speed %9, valve %10, armed %11, chamber %12, above valve "
                   "%13, sample ready %14, gate %15, packets %16")
        .arg(QChar(toChar(s.fCountMode.load())))
        .arg(s.countEnded ? "true" : "false")
        .arg(countShown(), sampleState(), s.feedSpeedText.get(), samplePrompt() ? "up" : "none")
        .arg(m.elapsedMs())
        .arg(m.count())
        .arg(m.cardSpeed())
        .arg(m.valveState())
        .arg(m.armedTarget())
        .arg(m.chamberSeeds())
        .arg(m.seedsAboveValve())
        .arg(m.sampleReady() ? "yes" : "no")
        .arg(m.gateOpen() ? "open" : "shut")
        .arg(packetsText(packets()));
}

bool StationDriver::click(QPushButton* button) {
    // A missing, hidden or disabled button fails with its name and text instead of being clicked.
    if (!button)
        return fail("no such button");
    if (!button->isVisible() || !button->isEnabled())
        return fail(button->objectName() + " \"" + button->text() + "\" cannot be clicked: " +
                    (button->isVisible() ? "disabled" : "hidden"));
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool StationDriver::scan(const QString& code) {
    QLineEdit* box = lineEdit(*form, "tbIDinput");
    if (!box->isVisible() || !box->isEnabled())
        return fail("the ID box takes no scan of " + code + (box->isVisible() ? ": disabled" : ": hidden"));
    // Typed into the ID box and ended with Return, as a scanner sends it.
    QTest::keyClicks(box, code);
    QTest::keyClick(box, Qt::Key_Return);
    return true;
}

bool StationDriver::waitFor(const std::function<bool()>& pred, int timeoutMs, const QString& what) {
    bool done = false;
    // The predicate is polled every 10 ms; done keeps its last result, so a wait ended by machine
    // or wall time falls through to fail().
    if (m_clock == Clock::Stepped) {
        // The time allowed is machine time, which moves only as fast as the station works: a busy
        // computer slows both alike. The real clock only ends the wait of a station that went quiet.
        const double start = m_card.machine().elapsedMs();
        QElapsedTimer wall;
        wall.start();
        ui::waitUntil(
            [&] {
                done = pred();
                return done || m_card.machine().elapsedMs() - start >= timeoutMs ||
                       wall.elapsed() >= qint64(timeoutMs) * kWallPerMachine;
            },
            -1, 10);
    } else {
        done = ui::waitUntil(pred, timeoutMs, 10);
    }
    if (done)
        return true;
    return fail(QString("waited %1 ms for %2").arg(timeoutMs).arg(what.isEmpty() ? "a condition" : what));
}

bool StationDriver::waitForCountReads(int n, int timeoutMs) {
    // The target is taken before waiting: n reads beyond those the card has already received.
    const int until = m_card.sim().received(cardprotocol::CmdGetCount) + n;
    return waitFor([&] { return m_card.sim().received(cardprotocol::CmdGetCount) >= until; }, timeoutMs,
                   QString("%1 more count reads").arg(n));
}

bool StationDriver::waitForSensorReads(int n, int timeoutMs) {
    const int cmd = cardprotocol::CmdGetEnvelopeSensorState;
    const int until = m_card.sim().received(cmd) + n;
    return waitFor([&] { return m_card.sim().received(cmd) >= until; }, timeoutMs,
                   QString("%1 more envelope sensor reads").arg(n));
}

bool StationDriver::waitForEnginePasses(int n, int timeoutMs) {
    const int until = m_enginePauses->load() + n;
    return waitFor([&] { return m_enginePauses->load() >= until; }, timeoutMs,
                   QString("%1 more passes of the counting loop").arg(n));
}

bool StationDriver::runMachineUntil(const std::function<bool()>& pred, int maxMs, const QString& what) {
    // On the wall clock the machine runs by itself, so this only waits, with 5 s more to spare.
    if (m_clock == Clock::Wall)
        return waitFor(pred, maxMs + 5000, what);
    // The predicate is checked before each 10 ms step: maxMs 100 allows ten steps and eleven
    // checks.
    for (int ran = 0;; ran += 10) {
        if (pred())
            return true;
        if (ran >= maxMs)
            return fail(QString("ran the machine %1 ms for %2").arg(maxMs).arg(what));
        m_card.sim().advance(10);
    }
}

bool StationDriver::chamberEmptied() {
    return runMachineUntil(
        [this] { return m_card.machine().chamberSeeds() == 0 && !m_card.machine().gateOpen(); },
        m_config.idleEmptyMs + m_config.gateOpenMs + 500, "the operator to empty the chamber");
}

bool StationDriver::waitForDumpEnd(int timeoutMs) {
    // A dump counts as ended only after the mode has entered and left Dumping and the label reads
    // "Waiting...", and the gate shuts within gateOpenMs + 100 ms.
    if (!waitFor([this] { return state().fCountMode == CountMode::Dumping; }, timeoutMs, "the dump to start"))
        return false;
    if (!waitFor([this] { return state().fCountMode != CountMode::Dumping && sampleState() == "Waiting..."; },
                 timeoutMs, "the dump to end"))
        return false;
    return runMachineUntil([this] { return !machine().gateOpen(); }, m_config.gateOpenMs + 100,
                           "the gate to shut after the dump");
}

int StationDriver::rowCount() const {
    return form->session().rowCount();
}

QStringList StationDriver::cells(int rowNumber) const {
    const CountSession& session = form->session();
    const CountSession::RowId row = session.findRow(rowNumber);
    QStringList out;
    for (int c = 0; c < session.cellCount(row); ++c)
        out << session.cell(row, c);
    return out;
}

bool StationDriver::checked(int rowNumber) const {
    const CountSession& session = form->session();
    return session.isChecked(session.findRow(rowNumber));
}

QColor StationDriver::colour(int rowNumber) const {
    const CountSession& session = form->session();
    return session.colour(session.findRow(rowNumber));
}

QString StationDriver::countShown() const {
    return label(*form, "lblCountNo")->text();
}

QString StationDriver::sampleState() const {
    return label(*form, "lblSampleState")->text();
}

QString StationDriver::remainderOf(const QString& sourceId) const {
    const auto& inv = form->cpData().myInventory;
    // An unknown source gives an empty remainder.
    return inv.contains(sourceId) ? inv.value(sourceId).getRemainder() : QString();
}

std::vector<int> StationDriver::packets() const {
    const std::vector<int> all = const_cast<CardFixture&>(m_card).machine().packets();
    // Drops the packets that earlier windows made; qMin keeps the start inside the list when it is
    // shorter than m_packetsBefore.
    return std::vector<int>(all.begin() + qMin(all.size(), m_packetsBefore), all.end());
}

QWidget* StationDriver::samplePrompt() const {
    // The first visible sample-ready prompt among the top-level widgets, or null when none is
    // shown.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<SampleReadyPrompt*>(w) && w->isVisible())
            return w;
    return nullptr;
}

QString packetsText(const std::vector<int>& packets) {
    // QTest::toString returns a string allocated with new[]; the unique_ptr frees it once it has
    // been copied into the QString.
    const std::unique_ptr<char[]> text(QTest::toString(packets));
    return QString::fromUtf8(text.get());
}
