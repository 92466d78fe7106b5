#pragma once

#include "platform/widgets/DialogResult.h"

#include <QChar>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class CounterCard;
class NumericKeypad;
class Keyboard;
class QWidget;
class PacketEntryForm;
class SettingsStore;
class SampledDataViewer;

// The answers of the dialogs the count set-ups and the counting-screen actions open.
namespace stationdialogs {

// Values confirmed on the counter set-up sheet.
struct SetupValues {
    QString high, low, sensi;
};
// The packet entry form's fields; packetIdLocked when the station made the packet ID itself.
struct PacketEntry {
    QString sourceId, packetId, packetNo, noPacket, location, remark;
    bool packetIdLocked = false;
};
enum class PacketButton { Ok, Next, Cancel };
struct PacketAnswer {
    PacketButton button = PacketButton::Cancel;
    PacketEntry entry;
};
struct KeypadAnswer {
    DialogResult result = DialogResult::Cancel; // OK, Retry (refused by the keypad) or Cancel
    QString value;
};
struct SubstituteAnswer {
    bool ok = false;
    QString code;
    bool matched = false; // a scanned code found in the substitute list
};
struct MoreAnswer {
    bool homePage = false;
    QString count; // the More screen's count box when it closed
};
// Stand-ins for the dialogs. Empty members open the station's real dialogs; tests answer them instead.
struct Hooks {
    std::function<std::optional<QString>(const QString& prompt)> keyboard; // nothing: cancelled
    // The crop list: loads the choice into the store and returns its iFlag ("Back" for
    // "Previous Page", "Next" for a crop, "storePrm" for a stored program).
    std::function<QString(int mode)> cropList;
    std::function<std::optional<SetupValues>(int mode)> setupSheet; // nothing: "Back"
    std::function<PacketAnswer(const PacketEntry& preset)> packetForm;
    std::function<KeypadAnswer(const QString& title, int low, int up, const QString& preset)> keypad;
    std::function<bool(const QString& text1, const QString& text2)> question; // true for Yes
    std::function<SubstituteAnswer()> substitute;
    std::function<MoreAnswer(QChar mode, const QString& count, int valve)> more;
    std::function<void()> counterState; // the Counter State screen's whole visit
    std::function<void(SampledDataViewer& viewer)> sampledViewer; // "View Sampled Data"'s viewer, filled
};

} // namespace stationdialogs

// Opens the set-up and action dialogs: each goes through its hook when one is installed, otherwise
// through the station's real dialog (the keypad and the keyboard are made once and kept). Interface
// thread.
class StationDialogs {
public:
    // hooks, lastPacketForm and the store belong to the owner and outlive this.
    // askCode: the authorized-code dialog (the window's own, or a test's).
    StationDialogs(QWidget* parent, const stationdialogs::Hooks& hooks,
                   std::shared_ptr<PacketEntryForm>& lastPacketForm, SettingsStore& cp,
                   std::function<std::optional<QString>()> askCode);
    ~StationDialogs();

    // The stand-ins installed, for a dialog whose caller fills it first ("View Sampled Data").
    const stationdialogs::Hooks& hooks() const { return m_hooks; }
    // The packet entry form of the batch set-up under way (none between set-ups).
    std::shared_ptr<PacketEntryForm>& packetEntryForm() { return m_lastPacketForm; }
    // The authorized-code dialog: the code entered, nothing when cancelled.
    std::optional<QString> askCode() { return m_askCode(); }

    std::optional<QString> askOperator(const QString& prompt);
    QString cropList(int mode);
    std::optional<stationdialogs::SetupValues> setupSheet(int mode);
    stationdialogs::PacketAnswer packetForm(const stationdialogs::PacketEntry& preset);
    stationdialogs::KeypadAnswer keypad(const QString& title, int low, int up, const QString& preset);
    bool askQuestion(const QString& text1, const QString& text2);
    stationdialogs::SubstituteAnswer substitute();
    stationdialogs::MoreAnswer more(CounterCard* card, QChar mode, const QString& count, int valve);

private:
    QWidget* m_parent;
    const stationdialogs::Hooks& m_hooks;
    std::shared_ptr<PacketEntryForm>& m_lastPacketForm;
    SettingsStore* m_cp;
    std::function<std::optional<QString>()> m_askCode;
    std::unique_ptr<NumericKeypad> m_keypad;
    std::unique_ptr<Keyboard> m_keyboard;
};
