// Whether a scanned code fits the barcode layout, and its items copied into the identification fields.
#include "store/SettingsStore.h"

namespace {

// Items of a code split at d, empty items kept.
QStringList items(const QString& code, QChar d) {
    return code.split(d, Qt::KeepEmptyParts);
}

} // namespace

bool SettingsStore::checkbarcodeFormat(QChar Ch, int i, const QString& IDcode) {
    const QChar d = delimiter();
    // Without a valid delimiter no code can have more than one item.
    const int n = d.isNull() ? 0 : int(IDcode.count(d));
    const int sourceItems = SourceBarcode[0];
    const int packetItems = PacketBarcode[0];

    if (Ch == u'0') {
        if (n == 0) {
            if (sourceItems != 1)
                return false;
            SourceID = IDcode;
            return true;
        }
        if (n + 1 != sourceItems)
            return false;
        splitSourceCode(n, IDcode);
        return true;
    }
    if (Ch != u'1' && Ch != u'2' && Ch != u'3')
        return false;
    if (i == 0) {
        if (sourceItems == 1) {
            SourceID = IDcode;
            return true;
        }
        if (n == 0 || n + 1 != sourceItems)
            return false;
        splitSourceCode(n, IDcode);
        return true;
    }
    if (i == 1) {
        if (n == 0 || n + 1 != packetItems)
            return false;
        splitPacketCode(n, IDcode);
        return true;
    }
    return false;
}

void SettingsStore::splitSourceCode(int No, const QString& IDcode) {
    const QChar d = delimiter();
    if (d.isNull() || No < 1)
        return;
    const QStringList item = items(IDcode, d);
    SourceID = item.value(0);
    // Items 2 to 4 go where the layout says; a code of five or more items gives its source ID only.
    if (No > 3)
        return;
    for (int k = 2; k <= No + 1 && k < item.size() + 1; ++k) {
        switch (SourceBarcode[size_t(k)]) {
        case 2:
            Cropname = item.at(k - 1);
            break;
        case 3:
            Location = item.at(k - 1);
            break;
        case 4:
            Remark = item.at(k - 1);
            break;
        default:
            break;
        }
    }
}

void SettingsStore::splitPacketCode(int No, const QString& IDcode) {
    PacketID.clear();
    const QChar d = delimiter();
    if (d.isNull() || No < 1 || No > 4)
        return;
    const QStringList item = items(IDcode, d);
    for (int k = 1; k <= No + 1 && k <= item.size(); ++k) {
        const QString& text = item.at(k - 1);
        switch (PacketBarcode[size_t(k)]) {
        case 1:
            PacketID = text;
            break;
        case 2:
            PacketSID = text;
            break;
        case 3:
            Cropname = text;
            break;
        case 4:
            NoperPacket = text;
            break;
        case 5:
            Location = text;
            break;
        case 6:
            Remark = text;
            break;
        default:
            break;
        }
    }
}
