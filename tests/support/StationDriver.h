#pragma once

// A whole station for end-to-end tests: the real main window in a sandbox station, its card on a
// simulated machine over a pseudo-terminal, and the set-up dialogs answered from a script, so a test
// clicks the window's own buttons and types into its own boxes as the operator and the scanner would.
//
// Steps return false when they cannot be done or what they wait for does not come; why() then says
// what went wrong and what the station and the machine showed, so a test stops at its first failed
// step:  QVERIFY2(st.click(button(f, "btStart")), st.why());

#include "CardFixture.h"
#include "FormSandbox.h"
#include "app/StationWindow.h"

#include <QColor>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class ScriptedEngineDialogs;
class QPushButton;

class StationDriver {
public:
    // A machine whose simulated operator opens the discharge gate shortly after the valve has shut on
    // each sample, and shuts it once the station has seen it open.
    static CardMachine::Config operatedMachine(qint64 hopperSeeds);

    // Machine time: Stepped moves it kStepMs with each card exchange (the station's own pace, so a
    // busy computer slows station and machine alike) and by runMachine while the station is idle;
    // Wall follows the real clock, as the demo does.
    enum class Clock { Stepped, Wall };
    static constexpr int kStepMs = 50;
    // With the stepped clock waits are measured in machine time; a station that sends nothing ends
    // them after this many times as long on the real clock.
    static constexpr int kWallPerMachine = 10;

    explicit StationDriver(CardMachine::Config config = operatedMachine(-1), Clock clock = Clock::Stepped);
    ~StationDriver();

    bool ok() const { return m_error.isEmpty() && form != nullptr; }
    // Ends the window and starts a new one in the same station on the same machine, set up as the
    // first. Kill ends it as a killed process would: no closing, nothing written but what was on disk.
    enum class Ending { Close, Kill };
    [[nodiscard]] bool restart(Ending ending);
    QString error() const { return m_error; }
    // What the last failed step found, with the state of the station and the machine.
    const char* why() const { return m_why.constData(); }
    // Records a failed step of the test's own; always false.
    bool fail(const QString& what);
    CardMachine& machine() { return m_card.machine(); }
    SimCard& sim() { return m_card.sim(); }
    FormSandbox& sandbox() { return m_box; }
    SettingsStore& store();
    CountState& state();

    // Identification mode and barcode layouts: a one-item source code ("SRC1") and a packet code of
    // packet ID and source ID ("P1;SRC1"), ';' between items.
    void identification(IdMode idMode);

    // ---- Scripted dialogs ------------------------------------------------------------------------------
    QString operatorName = "tester"; // keyboard at sign-in (nothing: cancelled)
    bool cancelKeyboard = false;
    std::deque<QString> cropFlags;  // crop list answers; "Next" when none is left
    std::deque<bool> sheetAccepted; // set-up sheet: true OK, false "Back"; OK when none
    stationdialogs::SetupValues sheet{"20", "8", "5"};
    std::deque<stationdialogs::PacketAnswer> packetAnswers; // packet entry form; Cancel when none is left
    QList<stationdialogs::PacketEntry> packetPresets;       // what the form was shown with
    std::deque<bool> answers;                      // questions; No when none is left
    QList<QStringList> questions;
    QList<QString> keyboardPrompts;
    int cropListShown = 0;
    int sheetShown = 0;

    static stationdialogs::PacketAnswer packet(stationdialogs::PacketButton button, const QString& packets,
                                      const QString& seeds, const QString& packetId = QString());

    // ---- Operator --------------------------------------------------------------------------------------
    // Clicks a visible, enabled button.
    [[nodiscard]] bool click(QPushButton* button);
    // Types the code into the ID box as a scanner does (keys, then Enter).
    [[nodiscard]] bool scan(const QString& code);
    // Serves events until pred holds (what names it in why()); timeoutMs is machine time when stepped.
    [[nodiscard]] bool waitFor(const std::function<bool()>& pred, int timeoutMs = 20000,
                               const QString& what = QString());
    // Until the station has read the card's count n more times (it has polled on what it saw).
    [[nodiscard]] bool waitForCountReads(int n, int timeoutMs = 20000);
    // Until the engine has read the envelope sensor n more times, e.g. after the gate moved.
    [[nodiscard]] bool waitForSensorReads(int n, int timeoutMs = 20000);
    // Until the counting thread has paused n more times between its passes (it does so whether a count
    // runs or not): a poll it had begun has ended.
    [[nodiscard]] bool waitForEnginePasses(int n, int timeoutMs = 20000);
    // The dump has ended: back to the mode it interrupted, the indicator waiting again and the gate
    // shut after whatever emptying of the chamber the operator was doing.
    [[nodiscard]] bool waitForDumpEnd(int timeoutMs = 30000);
    // While the station sends nothing: machine time runs on until pred holds, at most maxMs of it.
    [[nodiscard]] bool runMachineUntil(const std::function<bool()>& pred, int maxMs, const QString& what);
    // The simulated operator has emptied whatever lies in the chamber and shut the gate.
    [[nodiscard]] bool chamberEmptied();

    // ---- What the screen shows ---------------------------------------------------------------------------
    int rowCount() const;
    QStringList cells(int rowNumber) const; // empty when there is no such row
    bool checked(int rowNumber) const;
    QColor colour(int rowNumber) const;
    QString countShown() const;
    QString sampleState() const;
    QString remainderOf(const QString& sourceId) const; // from the inventory; empty when none
    // The messages shown, less the start-up check's request to empty the chamber (the simulated feeder
    // always leaves a few seeds there; tst_startup checks that request).
    QList<QStringList> messages() const {
        QList<QStringList> out;
        for (const QStringList& m : m_box.messages())
            if (!m.join(' ').contains("during the start-up check"))
                out << m;
        return out;
    }
    // Seeds in each packet discharged since the count began.
    std::vector<int> packets() const;
    // The sample-ready prompt if one is up.
    QWidget* samplePrompt() const;

    std::unique_ptr<StationWindow> form;
    ScriptedEngineDialogs* engineDialogs = nullptr; // owned by the engine

private:
    QString stateText();
    void startForm(bool first);

    FormSandbox m_box;
    CardFixture m_card;
    CardMachine::Config m_config;
    Clock m_clock;
    size_t m_packetsBefore = 0;
    std::shared_ptr<std::atomic<int>> m_enginePauses = std::make_shared<std::atomic<int>>(0);
    QString m_error;
    QByteArray m_why;
};

// Seeds in each packet, as "[50, 50, 48]" (QTest::toString's text, without its buffer to free).
QString packetsText(const std::vector<int>& packets);
