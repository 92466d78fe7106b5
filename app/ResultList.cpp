#include "app/ResultList.h"

#include "core/ResultTableModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>
#include <QTreeView>

ResultList::ResultList(CountSession& session, QWidget* parent) : m_view(new QTreeView(parent)) {
    m_model = new ResultTableModel(session, m_view);
    m_view->setObjectName("lstvList");
    m_view->setModel(m_model);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(false); // no full-row selection
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Only the first cell is editable (the model says so).
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // No style sheet rule for the items: one would paint over the row colours.
    m_view->header()->setStretchLastSection(true);
    QObject::connect(m_model, &ResultTableModel::scrollRequested, m_view,
                     [this](const QModelIndex& index) { m_view->scrollTo(index); });
    setColumns({});
}

void ResultList::setColumns(const QStringList& titles) {
    m_model->setTitles(titles);
    // Each column as wide as its title or a usual code needs and the last one shown takes the rest, so
    // a whole batch row shows without a sideways scroll bar wherever the screen is wide enough.
    const QFontMetrics fm(m_view->font());
    const int code = fm.horizontalAdvance(QStringLiteral("S00000"));
    const int numberAndCheck = fm.horizontalAdvance(QStringLiteral("0000")) + 40;
    for (int c = 0; c < kColumns; ++c) {
        m_view->setColumnHidden(c, c >= titles.size());
        if (c < titles.size())
            m_view->setColumnWidth(c, std::max(c == 0 ? numberAndCheck : code, fm.horizontalAdvance(titles[c]) + 12));
    }
}

QStringList ResultList::columnTitles() const {
    QStringList out;
    for (int c = 0; c < kColumns; ++c)
        if (!m_view->isColumnHidden(c))
            out << m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}
