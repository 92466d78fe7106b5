#include "app/ResultList.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

constexpr int kCountRole = Qt::UserRole;     // number of cells the row carries
constexpr int kExtraRole = Qt::UserRole + 1; // cells beyond the widget's columns

// The operator may edit the first cell in place, no other.
class FirstCellOnly : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (index.column() != 0)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};

} // namespace

ResultList::ResultList(QWidget* parent) : m_tree(new QTreeWidget(parent)) {
    m_tree->setObjectName("lstvList");
    m_tree->setColumnCount(kColumns);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(false); // no full-row selection
    m_tree->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_tree->setItemDelegate(new FirstCellOnly(m_tree));
    // No style sheet rule for the items: one would paint over the row colours (setColor).
    m_tree->header()->setStretchLastSection(false);
    setColumns({});
}

void ResultList::setColumns(const QStringList& titles) {
    QStringList labels = titles.mid(0, kColumns);
    while (labels.size() < kColumns)
        labels << QString();
    m_tree->setHeaderLabels(labels);
    for (int c = 0; c < kColumns; ++c) {
        m_tree->setColumnHidden(c, c >= titles.size());
        m_tree->setColumnWidth(c, c == 0 ? 90 : 150);
    }
}

QStringList ResultList::columnTitles() const {
    QStringList out;
    for (int c = 0; c < kColumns; ++c)
        if (!m_tree->isColumnHidden(c))
            out << m_tree->headerItem()->text(c);
    return out;
}

QTreeWidgetItem* ResultList::addRow(int number, const QStringList& cells) {
    auto* row = new QTreeWidgetItem();
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    row->setCheckState(0, Qt::Unchecked);
    row->setData(0, kCountRole, 1);
    row->setText(0, QString::number(number));
    for (int i = 0; i < cells.size(); ++i)
        setCell(row, i + 1, cells[i]);
    m_tree->addTopLevelItem(row);
    return row;
}

QTreeWidgetItem* ResultList::findRow(int number) const {
    const QString wanted = QString::number(number);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_tree->topLevelItem(i);
        if (row->text(0) == wanted)
            return row;
    }
    return nullptr;
}

int ResultList::rowCount() const {
    return m_tree->topLevelItemCount();
}

QTreeWidgetItem* ResultList::rowAt(int index) const {
    return m_tree->topLevelItem(index);
}

void ResultList::removeRow(QTreeWidgetItem* row) {
    if (!row)
        return;
    const int i = m_tree->indexOfTopLevelItem(row);
    if (i >= 0)
        delete m_tree->takeTopLevelItem(i);
}

void ResultList::clear(QTreeWidgetItem* entryRow, QTreeWidgetItem* currentRow) {
    for (QTreeWidgetItem* row : {entryRow, currentRow}) {
        if (!row)
            continue;
        for (int c = 0; c < kColumns; ++c)
            row->setText(c, QString());
        row->setData(0, kExtraRole, QVariant());
    }
    m_tree->clear();
}

int ResultList::cellCount(const QTreeWidgetItem* row) {
    return row ? row->data(0, kCountRole).toInt() : 0;
}

QString ResultList::cell(const QTreeWidgetItem* row, int index) {
    if (!row || index < 0 || index >= cellCount(row))
        return QString();
    if (index < kColumns)
        return row->text(index);
    return row->data(0, kExtraRole).toStringList().value(index - kColumns);
}

void ResultList::setCell(QTreeWidgetItem* row, int index, const QString& text) {
    if (!row || index < 0)
        return;
    if (index < kColumns) {
        row->setText(index, text);
    } else {
        QStringList extra = row->data(0, kExtraRole).toStringList();
        while (extra.size() <= index - kColumns)
            extra << QString();
        extra[index - kColumns] = text;
        row->setData(0, kExtraRole, extra);
    }
    if (index >= cellCount(row))
        row->setData(0, kCountRole, index + 1);
}

void ResultList::appendCell(QTreeWidgetItem* row, const QString& text) {
    setCell(row, cellCount(row), text);
}

bool ResultList::isChecked(const QTreeWidgetItem* row) {
    return row && row->checkState(0) == Qt::Checked;
}

void ResultList::setChecked(QTreeWidgetItem* row, bool checked) {
    if (row)
        row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

QColor ResultList::color(const QTreeWidgetItem* row) {
    return row ? row->background(0).color() : QColor();
}

void ResultList::setColor(QTreeWidgetItem* row, const QColor& colour) {
    if (!row)
        return;
    // Dark backgrounds get white text so the row stays readable.
    const QBrush text(colour.lightness() < 110 ? Qt::white : Qt::black);
    for (int c = 0; c < kColumns; ++c) {
        row->setBackground(c, colour);
        row->setForeground(c, text);
    }
}

void ResultList::scrollTo(QTreeWidgetItem* row) {
    if (row)
        m_tree->scrollToItem(row);
}

ResultRows ResultList::rows() const {
    ResultRows out;
    out.reserve(rowCount());
    for (int i = 0; i < rowCount(); ++i) {
        const QTreeWidgetItem* row = rowAt(i);
        ResultRow r;
        const int n = std::max(cellCount(row), int(kColumns));
        for (int c = 0; c < n; ++c)
            r.cells << cell(row, c);
        r.checked = isChecked(row);
        r.colour = color(row);
        out.push_back(r);
    }
    return out;
}
