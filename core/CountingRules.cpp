/*
 * Pure rule functions for counting. The slow-down threshold and the middle band depend on the
 * batch kind and on N, the seeds per packet. Other functions work out recovery and capped feeder
 * speeds, the name of the sample-ready prompt, and decimal text parsed into a whole number.
 */
#include "core/CountingRules.h"

namespace countrules {

namespace {
// Top of the low band: N up to 25 for a single batch, up to 20 otherwise.
int lowBandTop(BatchKind kind) {
    return kind == BatchKind::Single ? 25 : 20;
}
} // namespace

int slowDownThreshold(BatchKind kind, int n) {
    if (n >= 50)
        return n - 18;
    // Examples: a single batch with N=30 gives 30-12=18; a single batch with N=22 gives 22-8=14; a
    // multiple batch with N=22 gives 10.
    return n > lowBandTop(kind) ? n - 12 : n - 8;
}

bool inMiddleBand(BatchKind kind, int n) {
    return n > lowBandTop(kind) && n < 50;
}

QString recoveryLowSpeed(int highSpeed) {
    // Integer division, so a high speed of 46 gives "15".
    return highSpeed <= 20 ? QStringLiteral("8") : QString::number(highSpeed / 3);
}

std::optional<QString> cappedHighSpeed(int s, int h, int n) {
    // Packets above 25 seeds never cap; lower sensitivity bands cap at lower speeds.
    if (n > 25)
        return std::nullopt;
    if (s > 5)
        return h > 30 ? std::optional<QString>("30") : std::nullopt;
    if (s >= 3)
        return h > 20 ? std::optional<QString>("20") : std::nullopt;
    return h > 10 ? std::optional<QString>("10") : std::nullopt;
}

QString samplePromptName(BatchKind kind, std::optional<IdMode> id, bool idVerified, bool rowsLastPacket) {
    const QString verifyOr =
        idVerified ? QStringLiteral("Discharge Sample !") : QStringLiteral("Verify Packet Code !");
    if (id == IdMode::PacketCodes)
        return (kind == BatchKind::Prepared && !rowsLastPacket) ? QString() : verifyOr;
    if (kind == BatchKind::Multiple)
        return id == IdMode::SourceCodes ? (idVerified ? QStringLiteral("ID Ok,Discharge Sample !")
                                                       : QStringLiteral("Verify Packet Code !"))
                                         : QStringLiteral("Discharge Sample !");
    if (kind == BatchKind::Prepared && rowsLastPacket && id == IdMode::SourceCodes)
        return verifyOr;
    return QString();
}

std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    // Empty or non-numeric text fails toInt and yields nothing.
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace countrules
