/*
 * Builds a read-only viewer and fills it row by row. itemListRow appends a numbered row.
 * itemListCol writes the next cell of the last row, keeping that row's count of written cells in
 * the first cell's user data. The column count comes from columnTitles, so cells past the layout
 * are dropped.
 */
#include "dialogs/SampledDataViewer.h"

#include "dialogs/TouchStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

SampledDataViewer::SampledDataViewer(int i, SettingsStore* sp, QWidget* parent)
    : QDialog(parent), m_iCol(i), m_cpData(sp) {
    setWindowTitle(QStringLiteral("openSampledfile"));
    setWindowFlags(touch::windowFlags(true));
    setModal(true);
    setFont(touch::largeFont());

    lblTitle = new QLabel(QStringLiteral(" Counted Sample Data"), this);
    lblTitle->setAlignment(Qt::AlignCenter);

    lstvSample = touch::makeSampleList(this);
    const QStringList titles = columnTitles(i);
    // Each layout has one title more than its used columns, "No" first: 5 gives 6 columns, 8 gives
    // 9, and no layout gives 0 with the header hidden.
    lstvSample->setColumnCount(int(titles.size()));
    if (titles.isEmpty())
        lstvSample->setHeaderHidden(true);
    else
        lstvSample->setHeaderLabels(titles);

    btCancel = touch::makeButton(QStringLiteral("Cancel"), this);
    connect(btCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lstvSample, 1);
    layout->addLayout(buttons);
}

QStringList SampledDataViewer::columnTitles(int columns) {
    switch (columns) {
    case 5:
        return {"No", "Source ID", "Seed", "Location", "Count", "Remarks"};
    case 8:
        return {"No",       "Source ID", "Packet ID",  "Packet No", "No/Packet",
                "Location", "Remarks",   "Substitute", "Remainder"};
    default:
        return {};
    }
}

void SampledDataViewer::setEditFlag(bool iF) {
    // The view never edits; the flag is kept for the caller's contract.
    m_readOnly = iF;
}

void SampledDataViewer::itemListRow(int i) {
    // m_iSum counts rows added; iSum reads it back.
    ++m_iSum;
    auto* item = new QTreeWidgetItem(lstvSample);
    item->setText(0, QString::number(i));
}

void SampledDataViewer::itemListCol(const QString& str) {
    QTreeWidgetItem* item = lstvSample->topLevelItem(lstvSample->topLevelItemCount() - 1);
    if (!item)
        return;
    // Cells beyond the layout's columns are not shown (an empty layout shows none).
    const int next = item->data(0, Qt::UserRole).toInt() + 1;
    // An unset user value reads as 0, so the first call writes column 1, beside "No". With 6
    // columns, calls one to five fill columns 1 to 5, and the sixth call and later are dropped.
    item->setData(0, Qt::UserRole, next);
    if (next < lstvSample->columnCount())
        item->setText(next, str);
}

DialogResult SampledDataViewer::ShowDialog() {
    exec();
    // Always Cancel: the view has nothing to confirm.
    return DialogResult::Cancel;
}
