// The dialogs of the count set-ups and the counting-screen actions, under the window's names;
// StationDialogs opens them (or their stand-ins in actionDialogs).
#include "app/Form1.h"

std::optional<QString> Form1::askOperator(const QString& prompt) {
    return m_dialogs->askOperator(prompt);
}

QString Form1::cropListDialog(int mode) {
    return m_dialogs->cropList(mode);
}

std::optional<Form1::SetupValues> Form1::setupSheetDialog(int mode) {
    return m_dialogs->setupSheet(mode);
}

Form1::PacketAnswer Form1::packetFormDialog(const PacketEntry& preset) {
    return m_dialogs->packetForm(preset);
}

Form1::KeypadAnswer Form1::keypadDialog(const QString& title, int low, int up, const QString& preset) {
    return m_dialogs->keypad(title, low, up, preset);
}

bool Form1::askQuestion(const QString& text1, const QString& text2) {
    return m_dialogs->askQuestion(text1, text2);
}

Form1::SubstituteAnswer Form1::substituteDialog() {
    return m_dialogs->substitute();
}

Form1::MoreAnswer Form1::moreDialog(QChar mode, const QString& count, int valve) {
    return m_dialogs->more(m_card.get(), mode, count, valve);
}
