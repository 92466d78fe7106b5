// The dialogs of the count set-ups and the counting-screen actions, under the window's names;
// StationDialogs opens them (or their stand-ins in actionDialogs).
#include "app/StationWindow.h"

std::optional<QString> StationWindow::askOperator(const QString& prompt) {
    return m_dialogs->askOperator(prompt);
}

QString StationWindow::cropListDialog(int mode) {
    return m_dialogs->cropList(mode);
}

std::optional<StationWindow::SetupValues> StationWindow::setupSheetDialog(int mode) {
    return m_dialogs->setupSheet(mode);
}

StationWindow::PacketAnswer StationWindow::packetFormDialog(const PacketEntry& preset) {
    return m_dialogs->packetForm(preset);
}

StationWindow::KeypadAnswer StationWindow::keypadDialog(const QString& title, int low, int up, const QString& preset) {
    return m_dialogs->keypad(title, low, up, preset);
}

bool StationWindow::askQuestion(const QString& text1, const QString& text2) {
    return m_dialogs->askQuestion(text1, text2);
}

StationWindow::SubstituteAnswer StationWindow::substituteDialog() {
    return m_dialogs->substitute();
}

StationWindow::MoreAnswer StationWindow::moreDialog(QChar mode, const QString& count, int valve) {
    return m_dialogs->more(m_card.get(), mode, count, valve);
}
