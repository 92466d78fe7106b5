#include "StationDriver.h"

#include "EngineRig.h"
#include "app/CountingEngine.h"
#include "dialogs/sampleready.h"
#include "platform/UiCall.h"
#include "store/cropData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <chrono>

CardMachine::Config StationDriver::operatedMachine(qint64 hopperSeeds) {
    CardMachine::Config c;
    c.simulatedOperator = true;
    c.operatorDelayMs = 300;
    c.gateOpenMs = 400;
    c.idleEmptyMs = 800; // within the dump's quiet seconds and the valve's close and open
    c.hopperSeeds = hopperSeeds;
    return c;
}

StationDriver::StationDriver(CardMachine::Config config) : m_card(config) {
    if (!m_card.ok())
        return;
    form = m_box.makeForm();
    form->show();
    // The bring-up's speed test leaves a few seeds in the chamber; the operator empties it (by hand
    // when the simulated one is off), and the hopper holds what the machine was configured with.
    if (config.simulatedOperator) {
        waitFor([this] { return m_card.machine().chamberSeeds() == 0 && !m_card.machine().gateOpen(); },
                config.idleEmptyMs + config.gateOpenMs + 5000);
    } else if (m_card.machine().chamberSeeds() > 0) {
        m_card.machine().setGateOpen(true);
        m_card.machine().setGateOpen(false);
    }
    m_card.machine().setHopperSeeds(config.hopperSeeds);
    m_packetsBefore = m_card.machine().packets().size();
    QApplication::setActiveWindow(form.get());
    auto dialogs = std::make_unique<ScriptedEngineDialogs>();
    engineDialogs = dialogs.get();
    form->engine().setDialogs(std::move(dialogs));
    // The dump's quiet seconds pass four times faster than the clock's.
    form->engine().setSecondsClock([] {
        using namespace std::chrono;
        return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 250);
    });

    Form1::ActionDialogs& d = form->actionDialogs;
    d.keyboard = [this](const QString& prompt) -> std::optional<QString> {
        keyboardPrompts << prompt;
        if (cancelKeyboard)
            return std::nullopt;
        return operatorName;
    };
    d.cropList = [this](int) {
        ++cropListShown;
        cropData& cp = store();
        cp.Cropname = "Wheat";
        if (cropFlags.empty())
            return QString("Next");
        const QString f = cropFlags.front();
        cropFlags.pop_front();
        return f;
    };
    d.setupSheet = [this](int) -> std::optional<Form1::SetupValues> {
        ++sheetShown;
        bool accept = true;
        if (!sheetAccepted.empty()) {
            accept = sheetAccepted.front();
            sheetAccepted.pop_front();
        }
        if (!accept)
            return std::nullopt;
        return sheet;
    };
    d.packetForm = [this](const Form1::PacketEntry& preset) {
        packetPresets << preset;
        Form1::PacketAnswer a;
        if (!packetAnswers.empty()) {
            a = packetAnswers.front();
            packetAnswers.pop_front();
        }
        a.entry.sourceId = preset.sourceId;
        if (a.entry.packetId.isEmpty())
            a.entry.packetId = preset.packetId;
        return a;
    };
    d.question = [this](const QString& t1, const QString& t2) {
        questions << QStringList{t1, t2};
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

cropData& StationDriver::store() {
    return form->cpData();
}
CountState& StationDriver::state() {
    return form->state();
}

void StationDriver::identification(QChar cMode) {
    cropData& cp = store();
    cp.cMode = cMode;
    cp.cDelimited = 0; // ';'
    cp.SourceBarcode = {1, 1, 0, 0, 0};
    cp.PacketBarcode = {2, 1, 2, 0, 0, 0};
    form->setCountmode();
}

Form1::PacketAnswer StationDriver::packet(Form1::PacketButton button, const QString& packets,
                                          const QString& seeds, const QString& packetId) {
    Form1::PacketAnswer a;
    a.button = button;
    a.entry.packetId = packetId;
    a.entry.packetNo = packets;
    a.entry.noPacket = seeds;
    return a;
}

void StationDriver::click(QPushButton* button) {
    QVERIFY2(button->isVisible() && button->isEnabled(),
             qPrintable(button->objectName() + " cannot be clicked"));
    QTest::mouseClick(button, Qt::LeftButton);
}

void StationDriver::scan(const QString& code) {
    QLineEdit* box = form->tbIDinput;
    QVERIFY2(box->isVisible() && box->isEnabled(), "the ID box takes no scan");
    QTest::keyClicks(box, code);
    QTest::keyClick(box, Qt::Key_Return);
}

bool StationDriver::waitFor(const std::function<bool()>& pred, int timeoutMs) {
    return ui::waitUntil(pred, timeoutMs, 10);
}

void StationDriver::settle(int ms) {
    ui::sleepMs(ms);
}

bool StationDriver::waitForDumpEnd(int timeoutMs) {
    if (!waitFor([this] { return state().fCountMode == '4'; }, timeoutMs))
        return false;
    // ... and the gate is shut again after whatever emptying of the chamber the operator was doing.
    return waitFor(
        [this] {
            return state().fCountMode != '4' && sampleState() == "Waiting..." && !machine().gateOpen();
        },
        timeoutMs);
}

int StationDriver::rowCount() const {
    return form->list().rowCount();
}

QStringList StationDriver::cells(int rowNumber) const {
    const QTreeWidgetItem* row = form->list().findRow(rowNumber);
    QStringList out;
    if (!row)
        return out;
    for (int c = 0; c < ResultList::cellCount(row); ++c)
        out << ResultList::cell(row, c);
    return out;
}

bool StationDriver::checked(int rowNumber) const {
    const QTreeWidgetItem* row = form->list().findRow(rowNumber);
    return row && ResultList::isChecked(row);
}

QColor StationDriver::colour(int rowNumber) const {
    const QTreeWidgetItem* row = form->list().findRow(rowNumber);
    return row ? ResultList::color(row) : QColor();
}

QString StationDriver::countShown() const {
    return form->lblCountNo->text();
}

QString StationDriver::sampleState() const {
    return form->lblSampleState->text();
}

QString StationDriver::remainderOf(const QString& sourceId) const {
    const auto& inv = form->cpData().myInventory;
    return inv.contains(sourceId) ? inv.value(sourceId).getRemainder() : QString();
}

std::vector<int> StationDriver::packets() const {
    const std::vector<int> all = const_cast<CardFixture&>(m_card).machine().packets();
    return std::vector<int>(all.begin() + qMin(all.size(), m_packetsBefore), all.end());
}

QWidget* StationDriver::samplePrompt() const {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<sampleready*>(w) && w->isVisible())
            return w;
    return nullptr;
}
