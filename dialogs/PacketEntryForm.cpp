/*
 * Implements the single-packet entry form: six labelled fields, a row of Ok, Next and Cancel, and
 * a hidden duplicate-scan notice. Key presses in any field pass through eventFilter to keyInField,
 * where Enter walks the focus down the form. Enter in the packet ID field runs packetIdEntered
 * instead, which splits the scan by the SettingsStore's PacketBarcode layout and delimiter and
 * writes PacketID and PacketSID into the store. It refuses a mismatching source ID or an ID
 * already in myPackAl, then locks the ID field. A tap on either count field opens the shared
 * NumericKeypad. Ok and Next both run countsUsable and fillDefaults and differ in iNext and the
 * result. Without passPt, scans are not parsed and no duplicate is found.
 */
#include "dialogs/PacketEntryForm.h"

#include "dialogs/NumericKeypad.h"
#include "dialogs/SetupField.h"
#include "dialogs/TouchStyle.h"
#include "platform/widgets/Services.h"
#include "store/SettingsStore.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order matches the boxes array in the constructor, and editCount picks captions 2 and 3 by
// this index.
const char* const kCaptions[6] = {"1. Source ID",      "2. Packet ID", "3. No. of Packet",
                                  "4.Seed No./Packet", "5. Location",  "6. Remark"};

// Codes of the packet barcode layout: the field that item k fills.
enum PacketItem {
    // layout[0] of PacketBarcode holds the item count, and layout[1..count] hold these codes in
    // scan order.
    ItemPacketID = 1,
    ItemSourceID = 2,
    ItemCropName = 3,
    ItemPerPacket = 4,
    ItemLocation = 5,
    ItemRemark = 6
};

bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A lone modifier, such as the Shift a scanner sends, neither hides the duplicate notice nor
// triggers the number check.
bool isModifierOnly(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

// Every preset field becomes uneditable, so presets given by the caller cannot be changed in the
// form.
void lock(QLineEdit* box, const QString& text) {
    box->setText(text);
    box->setReadOnly(true);
}

} // namespace

// The array holds addresses of the member pointers, so the loop fills the fields in caption order.
// One keypad, a child of the form, serves both count fields.
PacketEntryForm::PacketEntryForm(QWidget* parent) : TouchDialog(parent, touch::windowFlags(false)) {
    setWindowTitle("Single Batch Form");
    setModal(true);
    digitKeyBoard = new NumericKeypad(this);

    QLineEdit** boxes[6] = {&tbSourceID, &tbPacketID, &tbPacketNo, &tbNoPacket, &tbLocation, &tbRemark};
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    for (int i = 0; i < 6; ++i) {
        auto* caption = new QLabel(kCaptions[i], this);
        caption->setFont(touch::largeFont());
        auto* box = new QLineEdit(this);
        box->setFont(touch::largeFont(touch::kTextPt, true));
        box->setMinimumSize(touch::px(320), touch::px(touch::kEntryHeight));
        box->installEventFilter(this);
        *boxes[i] = box;
        grid->addWidget(caption, i, 0);
        grid->addWidget(box, i, 1);
    }
    tbSourceID->setReadOnly(true);

    lblDupScan = new QLabel("Duplicate Scan ! Try Again", this);
    lblDupScan->setFont(touch::largeFont(touch::kTextPt, true));
    lblDupScan->setStyleSheet("color: blue;");
    lblDupScan->hide();
    grid->addWidget(lblDupScan, 6, 1);

    btOk = touch::makeButton("Ok", this);
    btCancel = touch::makeButton("Cancel", this);
    btNext = touch::makeButton("Next", this);
    btOk->setDefault(true);
    connect(btOk, &QPushButton::clicked, this, &PacketEntryForm::pressOk);
    connect(btNext, &QPushButton::clicked, this, &PacketEntryForm::pressNext);
    connect(btCancel, &QPushButton::clicked, this, [this] {
        iNext = false;
        finish(DialogResult::Cancel);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btNext);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    tbPacketID->setFocus();
}

// The set of scanned packet IDs is emptied when the form goes. The store itself is not owned and
// is not deleted.
PacketEntryForm::~PacketEntryForm() {
    if (scpData)
        scpData->myPackAl.clear();
}

void PacketEntryForm::passPt(SettingsStore* p) {
    scpData = p;
}

QString PacketEntryForm::SourceID() const {
    return tbSourceID->text();
}
void PacketEntryForm::setSourceID(const QString& v) {
    lock(tbSourceID, v);
}
QString PacketEntryForm::PacketID() const {
    return tbPacketID->text();
}
void PacketEntryForm::setPacketID(const QString& v) {
    lock(tbPacketID, v);
}
QString PacketEntryForm::PacketNo() const {
    return tbPacketNo->text();
}
void PacketEntryForm::setPacketNo(const QString& v) {
    lock(tbPacketNo, v);
}
QString PacketEntryForm::NoPacket() const {
    return tbNoPacket->text();
}
void PacketEntryForm::setNoPacket(const QString& v) {
    lock(tbNoPacket, v);
}
QString PacketEntryForm::Location() const {
    return tbLocation->text();
}
void PacketEntryForm::setLocation(const QString& v) {
    lock(tbLocation, v);
}
QString PacketEntryForm::Remark() const {
    return tbRemark->text();
}
void PacketEntryForm::setRemark(const QString& v) {
    lock(tbRemark, v);
}

// Without a store no ID counts as a duplicate.
bool PacketEntryForm::packetidScan(const QString& tem) const {
    return scpData && scpData->myPackAl.contains(tem);
}

// An empty string counts as a number; a sign or any other character does not.
bool PacketEntryForm::isNumber(const QString& Dig) {
    for (QChar c : Dig)
        if (c < QChar('0') || c > QChar('9'))
            return false;
    return true;
}

// The release on an editable count field is consumed, so the keypad replaces direct editing of the
// field by mouse.
bool PacketEntryForm::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress)
        return keyInField(box, static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::MouseButtonRelease && (box == tbPacketNo || box == tbNoPacket) &&
        !box->isReadOnly() && box->isEnabled()) {
        editCount(box);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Enter in the source ID field is consumed and does nothing. The number check runs on the text
// already in the box, before this key reaches it, and the key is still delivered afterwards.
bool PacketEntryForm::keyInField(QLineEdit* box, QKeyEvent* key) {
    if (isModifierOnly(key))
        return false;
    lblDupScan->hide();
    if (isEnter(key)) {
        // Enter moves through the form; it never reaches the default button from a field.
        if (box == tbPacketID)
            packetIdEntered();
        else if (box == tbPacketNo)
            tbNoPacket->setFocus();
        else if (box == tbNoPacket)
            tbLocation->setFocus();
        else if (box == tbLocation)
            tbRemark->setFocus();
        else if (box == tbRemark)
            btNext->setFocus();
        return true;
    }
    if ((box == tbPacketNo || box == tbNoPacket) && !isNumber(box->text()))
        setup::notice("Only number allowed !");
    return false;
}

void PacketEntryForm::refuseScan() {
    tbPacketID->clear();
    tbPacketID->setFocus();
}

// An ID field that is already read-only holds an accepted or preset ID, so nothing is parsed
// again.
void PacketEntryForm::packetIdEntered() {
    if (!scpData || tbPacketID->isReadOnly())
        return;
    const auto& layout = scpData->PacketBarcode;
    const int items = layout[0];
    if (items <= 0)
        return; // the caller makes the packet ID itself
    const QString scan = tbPacketID->text();
    const QChar d = scpData->delimiter();
    // A null delimiter gives -1, so the whole scan becomes the ID. A delimiter at position 0 is
    // treated the same way.
    const int at = d.isNull() ? -1 : scan.indexOf(d);

    QString id, sourceId, perPacket, location, remark;
    bool carriesSource = false;
    // For example, layout {2, 2, 1} with the scan "S7", delimiter, "P9" swaps the halves, giving
    // ID "P9" and source "S7". PacketSID is written whenever a delimiter splits the scan, even for
    // a one-item layout.
    if (items <= 2) {
        if (at > 0) {
            QString first = scan.left(at), rest = scan.mid(at + 1);
            // A two-item layout may put the source ID first.
            if (items == 2 && layout[1] == ItemSourceID && layout[2] == ItemPacketID)
                std::swap(first, rest);
            id = first;
            sourceId = rest;
            scpData->PacketSID = sourceId;
            carriesSource = items == 2 && (layout[1] == ItemSourceID || layout[2] == ItemSourceID);
        } else if (scan.isEmpty()) {
            tbPacketID->setFocus();
            return;
        } else {
            id = scan;
        }
    } else {
        // For example, layout {3, 1, 2, 4} with parts "P9", "S7", "25" gives ID "P9", source "S7",
        // and "25" in the seeds-per-packet field. A wrong number of parts refuses the scan. The
        // qMin in the loop guards a layout shorter than its own count.
        const QStringList parts = at > 0 ? scan.split(d) : QStringList();
        if (parts.size() != items) {
            setup::notice("Illegal PacketID Barcode !");
            refuseScan();
            return;
        }
        for (int k = 1; k <= qMin(items, int(layout.size()) - 1); ++k) {
            const QString& item = parts[k - 1];
            switch (layout[k]) {
            case ItemPacketID:
                id = item;
                break;
            case ItemSourceID:
                sourceId = item;
                carriesSource = true;
                break;
            case ItemPerPacket:
                perPacket = item;
                break;
            case ItemLocation:
                location = item;
                break;
            case ItemRemark:
                remark = item;
                break;
            default:
                break; // the crop was chosen in the crop list; other items are not used here
            }
        }
        if (carriesSource)
            scpData->PacketSID = sourceId;
    }
    scpData->PacketID = id;

    // The source check applies only when the form already has a source ID.
    if (carriesSource && !SourceID().isEmpty() && sourceId != SourceID()) {
        setup::notice("SourceID not Match !");
        refuseScan();
        return;
    }
    if (packetidScan(id)) {
        lblDupScan->show();
        refuseScan();
        return;
    }
    lock(tbPacketID, id);
    if (!perPacket.isEmpty())
        tbNoPacket->setText(perPacket);
    if (!location.isEmpty())
        tbLocation->setText(location);
    if (!remark.isEmpty())
        tbRemark->setText(remark);
    // A two-item layout always continues at the packet count. Otherwise focus goes to the first
    // count field still empty, and then to the location.
    if (items <= 2 || tbPacketNo->text().isEmpty())
        tbPacketNo->setFocus();
    else if (tbNoPacket->text().isEmpty())
        tbNoPacket->setFocus();
    else
        tbLocation->setFocus();
}

// The packet count is limited to 0..kMaxPackets and seeds to kMinSeeds..kMaxSeeds, with no preset.
// Only an OK answer changes the box, after which focus moves to the next field.
void PacketEntryForm::editCount(QLineEdit* box) {
    const bool packets = box == tbPacketNo;
    QString value;
    const int index = packets ? 2 : 3;
    if (setup::askNumber(*digitKeyBoard, kCaptions[index], packets ? 0 : kMinSeeds,
                         packets ? kMaxPackets : kMaxSeeds, QString(), &value) != DialogResult::OK)
        return;
    box->setText(value);
    (packets ? tbNoPacket : tbLocation)->setFocus();
}

// An empty count passes here as 0 and is filled later by fillDefaults. A count too long for toInt
// fails as too large.
bool PacketEntryForm::countsUsable() {
    for (QLineEdit* box : {tbPacketNo, tbNoPacket}) {
        const QString text = box->text();
        if (!isNumber(text)) {
            setup::notice("Only number allowed !");
            box->setFocus();
            return false;
        }
        // Typed digits bypass the keypad's limits; a long number would not even fit the plan's counters.
        const int most = box == tbPacketNo ? kMaxPackets : kMaxSeeds;
        bool ok = true;
        const int v = text.isEmpty() ? 0 : text.toInt(&ok);
        if (!ok || v > most) {
            services::messageBox().show("Maximum value is  " + QString::number(most), "Warning");
            box->setFocus();
            return false;
        }
    }
    return true;
}

// A count that reads as 0 becomes 1 packet or 50 seeds.
void PacketEntryForm::fillDefaults() {
    if (setup::toInt(tbPacketNo->text(), 0) == 0)
        tbPacketNo->setText("1");
    if (setup::toInt(tbNoPacket->text(), 0) == 0)
        tbNoPacket->setText("50");
}

void PacketEntryForm::pressOk() {
    if (!countsUsable())
        return;
    fillDefaults();
    iNext = false;
    finish(DialogResult::OK);
}

// Next finishes with Cancel but leaves iNext true, which is how a caller tells it apart from
// Cancel. Only the packet ID field is reopened; the other fields keep their text.
void PacketEntryForm::pressNext() {
    if (!countsUsable())
        return;
    iNext = true;
    fillDefaults();
    finish(DialogResult::Cancel);
    // Ready for the next packet's scan when the form is shown again.
    tbPacketID->setReadOnly(false);
    tbPacketID->setFocus();
}

// A duplicate notice from an earlier showing is hidden.
DialogResult PacketEntryForm::ShowDialog() {
    lblDupScan->hide();
    return TouchDialog::ShowDialog();
}

// Every cancel route clears iNext, so only Next leaves it true.
void PacketEntryForm::reject() {
    iNext = false;
    TouchDialog::reject();
}

void PacketEntryForm::keyPressEvent(QKeyEvent* event) {
    // No window close control: Escape does not abandon the batch.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
