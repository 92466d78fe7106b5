#pragma once

#include "dialogs/TouchDialog.h"

#include <QString>

class NumericKeypad;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsStore;

// The packet entry form of a batch count, shown once per packet of a source. The packet ID is
// usually scanned (a scanner types into the focused field and ends with Enter); the counts come from
// the keypad or typing. "Ok" ends the batch plan, "Next" asks for another packet, "Cancel" abandons it.
// Disposing of the form empties the store's list of packet IDs used in the batch.
class PacketEntryForm : public TouchDialog {
    Q_OBJECT
public:
    static constexpr int kMaxPackets = 200;
    static constexpr int kMinSeeds = 5;
    static constexpr int kMaxSeeds = 6500;

    explicit PacketEntryForm(QWidget* parent = nullptr);
    ~PacketEntryForm() override;

    // Binds the settings store; must be called before the form is shown.
    void passPt(SettingsStore* p);
    // OK ("Ok"), Cancel with iNext true ("Next") or Cancel with iNext false ("Cancel").
    DialogResult ShowDialog() override;

    // Reading gives the field's text; writing sets it and locks the field.
    QString SourceID() const;
    void setSourceID(const QString& v);
    QString PacketID() const;
    void setPacketID(const QString& v);
    QString PacketNo() const;
    void setPacketNo(const QString& v);
    QString NoPacket() const;
    void setNoPacket(const QString& v);
    QString Location() const;
    void setLocation(const QString& v);
    QString Remark() const;
    void setRemark(const QString& v);

    // True when tem was already used for a packet of this batch.
    bool packetidScan(const QString& tem) const;
    // True when every character is a digit 0 to 9 (also for an empty text).
    static bool isNumber(const QString& Dig);

    SettingsStore* scpData = nullptr;
    bool iNext = false;

    QLineEdit* tbSourceID;
    QLineEdit* tbPacketID;
    QLineEdit* tbPacketNo; // "3. No. of Packet"
    QLineEdit* tbNoPacket; // "4.Seed No./Packet"
    QLineEdit* tbLocation;
    QLineEdit* tbRemark;
    QLabel* lblDupScan;
    NumericKeypad* digitKeyBoard; // kept for the life of the form
    QPushButton* btOk;
    QPushButton* btCancel;
    QPushButton* btNext;

    // The scan in the packet ID field, as Enter there handles it.
    void packetIdEntered();
    // Tap on "3. No. of Packet" or "4.Seed No./Packet".
    void editCount(QLineEdit* box);

public slots:
    void reject() override; // acts as "Cancel"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool keyInField(QLineEdit* box, QKeyEvent* key);
    void refuseScan();
    // The two count fields hold usable numbers (or nothing); otherwise the operator is told.
    bool countsUsable();
    void fillDefaults();
    void pressOk();
    void pressNext();
};
