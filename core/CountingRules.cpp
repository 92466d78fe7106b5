#include "core/CountingRules.h"

namespace countrules {

int slowDownThreshold(char mode, int n) {
    if (n >= 50)
        return n - 18;
    const int lowBandTop = mode == '1' ? 25 : 20;
    return n > lowBandTop ? n - 12 : n - 8;
}

bool inMiddleBand(char mode, int n) {
    const int lowBandTop = mode == '1' ? 25 : 20;
    return n > lowBandTop && n < 50;
}

QString recoveryLowSpeed(int highSpeed) {
    return highSpeed <= 20 ? QStringLiteral("8") : QString::number(highSpeed / 3);
}

std::optional<QString> cappedHighSpeed(int s, int h, int n) {
    if (n > 25)
        return std::nullopt;
    if (s > 5)
        return h > 30 ? std::optional<QString>("30") : std::nullopt;
    if (s >= 3)
        return h > 20 ? std::optional<QString>("20") : std::nullopt;
    return h > 10 ? std::optional<QString>("10") : std::nullopt;
}

QString samplePromptName(char mode, char cMode, bool idVerified, bool rowsLastPacket) {
    const QString verifyOr =
        idVerified ? QStringLiteral("Discharge Sample !") : QStringLiteral("Verify Packet Code !");
    if (cMode == '2')
        return (mode == '3' && !rowsLastPacket) ? QString() : verifyOr;
    if (mode == '2')
        return cMode == '1' ? (idVerified ? QStringLiteral("ID Ok,Discharge Sample !")
                                          : QStringLiteral("Verify Packet Code !"))
                            : QStringLiteral("Discharge Sample !");
    if (mode == '3' && rowsLastPacket && cMode == '1')
        return verifyOr;
    return QString();
}

std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace countrules
