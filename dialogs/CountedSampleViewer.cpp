/*
 * Shows the rows of a finished count in a tree list whose columns follow the count mode. The owner
 * builds it with the mode, calls listControl to pick the layout and set the headers, adds each row
 * with itemList, then calls ShowDialog. columnTexts maps a result row's cells onto that layout, so
 * local and remote rows line up under the same titles. Only the Ok button ends it.
 */
#include "dialogs/CountedSampleViewer.h"

#include "dialogs/TouchStyle.h"
#include "store/RowLayout.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CountedSampleViewer::CountedSampleViewer(char t, QWidget* parent) : QDialog(parent), m_mode(t) {
    setWindowTitle(QStringLiteral("viewcountSample"));
    setWindowFlags(touch::windowFlags(false));
    setModal(true);
    setFont(touch::largeFont());

    lblTitle = new QLabel(QStringLiteral("List itemes have been counted"), this);
    lblTitle->setAlignment(Qt::AlignCenter);

    lstvSample = touch::makeSampleList(this);
    // No columns and no header until listControl has chosen a layout.
    lstvSample->setColumnCount(0);
    lstvSample->setHeaderHidden(true);

    btOk = touch::makeButton(QStringLiteral("Ok"), this);
    btOk->setDefault(true);
    btOk->setAutoDefault(true);
    // Calls done directly because reject is overridden to do nothing.
    connect(btOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lstvSample, 1);
    layout->addLayout(buttons);
}

CountedSampleViewer::Layout CountedSampleViewer::layoutFor(char countMode) {
    switch (countMode) {
    case '0':
    case '5':
        return Layout::Totalize;
    case '1':
    case '2':
    case '3':
    case '4':
    case '6':
    case '7':
        return Layout::Batch;
    default:
        return Layout::None;
    }
}

// The result's cell count matches its layout: five cells for totalize modes and eight for batch
// modes. Remote rows have no location, packet ID or substitute ID, so those slots get empty
// strings to keep the columns aligned. For example, mode '5' gives {source, seed, "", count,
// remarks}.
QStringList CountedSampleViewer::columnTexts(char countMode, const ResultRow& sub) {
    const rowlayout::Columns& t = rowlayout::totalize();
    const rowlayout::Columns& b = rowlayout::batch();
    switch (countMode) {
    case '0':
        return {sub.cell(t.sourceId), sub.cell(t.seed), sub.cell(t.location), sub.cell(t.count),
                sub.cell(t.remarks)};
    case '1':
    case '2':
    case '3':
    case '4':
        return {sub.cell(b.sourceId), sub.cell(b.packetId), sub.cell(b.packetNo),     sub.cell(b.noPerPacket),
                sub.cell(b.location), sub.cell(b.remarks),  sub.cell(b.substituteId), sub.cell(b.remainder)};
    // Remote rows hold fewer cells in another order; each goes under the column of the same meaning.
    case '5': {
        const rowlayout::Columns& r = rowlayout::remoteTotalize();
        return {sub.cell(r.sourceId), sub.cell(r.seed), QString(), sub.cell(r.count), sub.cell(r.remarks)};
    }
    case '6':
    case '7': {
        const rowlayout::Columns& r = rowlayout::remoteBatch();
        return {sub.cell(r.sourceId), QString(),           sub.cell(r.packetNo), sub.cell(r.noPerPacket),
                QString(),            sub.cell(r.remarks), QString(),            sub.cell(r.remainder)};
    }
    default:
        return {};
    }
}

// Must run before itemList, since m_layout starts as None and itemList drops rows until a layout
// is set. It also clears any rows left from before.
void CountedSampleViewer::listControl() {
    m_layout = layoutFor(m_mode);
    QStringList titles;
    if (m_layout == Layout::Totalize)
        titles = {"No", "SourceID", "Seed", "Location", "Count", "Remarks"};
    else if (m_layout == Layout::Batch)
        titles = {"No",       "SourceID", "PacketID",     "Packet No", "No/Packet",
                  "Location", "Remarks",  "SubstituteID", "Remainder"};
    lstvSample->clear();
    // The count is "No" plus the cells columnTexts gives: 6 for totalize and 9 for batch. A None
    // layout leaves 0 columns and a hidden header.
    lstvSample->setColumnCount(int(titles.size()));
    lstvSample->setHeaderLabels(titles);
    lstvSample->setHeaderHidden(titles.isEmpty());
}

void CountedSampleViewer::itemList(int i, const ResultRow& sub) {
    if (m_layout == Layout::None)
        return;
    // The row number goes first, under "No", and the mode's cells follow.
    auto* item = new QTreeWidgetItem(QStringList{QString::number(i)} + columnTexts(m_mode, sub));
    lstvSample->addTopLevelItem(item);
}

// Resizes the columns to the rows already added, so call it after itemList. It returns OK
// whichever way the dialog ends.
DialogResult CountedSampleViewer::ShowDialog() {
    for (int c = 0; c < lstvSample->columnCount(); ++c)
        lstvSample->resizeColumnToContents(c);
    touch::centreOver(this, touch::openerOf(this));
    exec();
    return DialogResult::OK;
}

// No close control: Escape and the window manager's close do not end the viewer, "Ok" does.
void CountedSampleViewer::reject() {}

void CountedSampleViewer::closeEvent(QCloseEvent* event) {
    // Ignored so the window stays open until Ok.
    event->ignore();
}
