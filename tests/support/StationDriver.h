#pragma once

// A whole station for end-to-end tests: the real main window in a sandbox station, its card on a
// simulated machine over a pseudo-terminal, and the set-up dialogs answered from a script, so a test
// clicks the window's own buttons and types into its own boxes as the operator and the scanner would.

#include "CardFixture.h"
#include "FormSandbox.h"
#include "app/Form1.h"

#include <QColor>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class ScriptedEngineDialogs;
class QPushButton;

class StationDriver {
public:
    // A machine whose simulated operator opens the discharge gate shortly after each sample is ready.
    static CardMachine::Config operatedMachine(qint64 hopperSeeds);

    explicit StationDriver(CardMachine::Config config = operatedMachine(-1));
    ~StationDriver();

    bool ok() const { return m_card.ok() && form != nullptr; }
    QString error() const { return m_card.error(); }
    CardMachine& machine() { return m_card.machine(); }
    SimCard& sim() { return m_card.sim(); }
    FormSandbox& sandbox() { return m_box; }
    cropData& store();
    CountState& state();

    // Identification mode and barcode layouts: a one-item source code ("SRC1") and a packet code of
    // packet ID and source ID ("P1;SRC1"), ';' between items.
    void identification(QChar cMode);

    // ---- Scripted dialogs ------------------------------------------------------------------------------
    QString operatorName = "tester"; // keyboard at sign-in (nothing: cancelled)
    bool cancelKeyboard = false;
    std::deque<QString> cropFlags;  // crop list answers; "Next" when none is left
    std::deque<bool> sheetAccepted; // set-up sheet: true OK, false "Back"; OK when none
    Form1::SetupValues sheet{"20", "8", "5"};
    std::deque<Form1::PacketAnswer> packetAnswers; // packet entry form; Cancel when none is left
    QList<Form1::PacketEntry> packetPresets;       // what the form was shown with
    std::deque<bool> answers;                      // questions; No when none is left
    QList<QStringList> questions;
    QList<QString> keyboardPrompts;
    int cropListShown = 0;
    int sheetShown = 0;

    static Form1::PacketAnswer packet(Form1::PacketButton button, const QString& packets,
                                      const QString& seeds, const QString& packetId = QString());

    // ---- Operator --------------------------------------------------------------------------------------
    void click(QPushButton* button);
    // Types the code into the ID box as a scanner does (keys, then Enter).
    void scan(const QString& code);
    // Serves events until pred holds; false on timeout.
    bool waitFor(const std::function<bool()>& pred, int timeoutMs = 20000);
    void settle(int ms);
    // The dump has ended: back to the mode it interrupted and the indicator waiting again.
    bool waitForDumpEnd(int timeoutMs = 30000);

    // ---- What the screen shows ---------------------------------------------------------------------------
    int rowCount() const;
    QStringList cells(int rowNumber) const; // empty when there is no such row
    bool checked(int rowNumber) const;
    QColor colour(int rowNumber) const;
    QString countShown() const;
    QString sampleState() const;
    QString remainderOf(const QString& sourceId) const; // from the inventory; empty when none
    QList<QStringList> messages() const { return m_box.messages(); }
    // Seeds in each packet discharged since the count began.
    std::vector<int> packets() const;
    // The sample-ready prompt if one is up.
    QWidget* samplePrompt() const;

    std::unique_ptr<Form1> form;
    ScriptedEngineDialogs* engineDialogs = nullptr; // owned by the engine

private:
    FormSandbox m_box;
    CardFixture m_card;
    size_t m_packetsBefore = 0;
};
