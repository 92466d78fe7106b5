/*
 * Presents the count session's rows as a table built from a copy of the session's latest snapshot.
 * The constructor ties the session's change signal to refresh, which turns the difference between
 * copy and snapshot into the smallest fitting model signals: removals, one ranged data change,
 * appends, or a full reset. The copy (m_ids beside m_rows, same length and order) is what data,
 * flags and headerData read. setData never touches the copy; it writes to the session and waits
 * for the next refresh.
 */
#include "core/ResultTableModel.h"

#include <QBrush>
#include <QSet>
#include <algorithm>

namespace {
bool sameRow(const ResultRow& a, const ResultRow& b) {
    return a.checked == b.checked && a.colour == b.colour && a.cells == b.cells;
}
} // namespace

ResultTableModel::ResultTableModel(CountSession& session, QObject* parent)
    : QAbstractTableModel(parent), m_session(session) {
    // Direct from the interface thread, queued from any other (the receiver lives on the interface thread).
    connect(&m_session, &CountSession::changed, this, &ResultTableModel::refresh, Qt::AutoConnection);
    // Fills the copy at once, so a view attached before the session's next change still sees the
    // existing rows.
    refresh();
}

void ResultTableModel::setTitles(const QStringList& titles) {
    // Titles past kColumns are dropped. headerData gives an empty title for any section without
    // one, so the whole header range is announced as changed.
    m_titles = titles.mid(0, CountSession::kColumns);
    emit headerDataChanged(Qt::Horizontal, 0, CountSession::kColumns - 1);
}

int ResultTableModel::indexOf(CountSession::RowId row) const {
    const auto it = std::find(m_ids.begin(), m_ids.end(), row);
    return it == m_ids.end() ? -1 : int(it - m_ids.begin());
}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CountSession::kColumns;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ResultRow& r = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.cell(index.column());
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return r.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        if (r.colour.isValid())
            return QBrush(r.colour);
        return {};
    case Qt::ForegroundRole:
        // Dark backgrounds get white text so the row stays readable.
        if (r.colour.isValid())
            return QBrush(r.colour.lightness() < 110 ? Qt::white : Qt::black);
        return {};
    default:
        return {};
    }
}

bool ResultTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || index.row() >= m_rows.size())
        return false;
    const CountSession::RowId row = m_ids[size_t(index.row())];
    // The operator's edits go to the session; the copy follows through refresh.
    if (role == Qt::CheckStateRole) {
        // Returns true before the copy changes. The cell shows the new value only when the
        // session's change reaches refresh, which is immediate on the interface thread.
        m_session.setChecked(row, value.toInt() == Qt::Checked);
        return true;
    }
    if (role == Qt::EditRole) {
        m_session.setCell(row, 0, value.toString());
        return true;
    }
    return false;
}

Qt::ItemFlags ResultTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
    return f;
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return m_titles.value(section);
}

void ResultTableModel::refresh() {
    CountSession::Snapshot s = m_session.takeSnapshot();

    // Rows that went, from the bottom so the indexes stay valid.
    const QSet<CountSession::RowId> kept(s.ids.begin(), s.ids.end());
    // Example: copy [1,2,3] against snapshot [1,3,4] removes only model row 1, leaving [1,3].
    for (int i = int(m_ids.size()) - 1; i >= 0; --i) {
        if (kept.contains(m_ids[size_t(i)]))
            continue;
        beginRemoveRows({}, i, i);
        m_ids.erase(m_ids.begin() + i);
        m_rows.removeAt(i);
        endRemoveRows();
    }

    // Rows are only added at the end; anything else is shown afresh.
    const bool prefix = m_ids.size() <= s.ids.size() && std::equal(m_ids.begin(), m_ids.end(), s.ids.begin());
    if (!prefix) {
        beginResetModel();
        m_ids = std::move(s.ids);
        m_rows = std::move(s.rows);
        endResetModel();
    } else {
        const int old = int(m_ids.size());
        int firstChanged = -1;
        int lastChanged = -1;
        for (int i = 0; i < old; ++i) {
            if (sameRow(m_rows[i], s.rows[i]))
                continue;
            m_rows[i] = s.rows[i];
            if (firstChanged < 0)
                firstChanged = i;
            lastChanged = i;
        }
        // Changed rows are reported as one span from the first to the last changed row, across all
        // columns, even when unchanged rows lie between.
        if (firstChanged >= 0)
            emit dataChanged(index(firstChanged, 0), index(lastChanged, CountSession::kColumns - 1));
        if (int(s.ids.size()) > old) {
            beginInsertRows({}, old, int(s.ids.size()) - 1);
            // The snapshot already holds the old rows at its front, so it replaces the copy
            // wholesale inside the insert bracket.
            m_ids = std::move(s.ids);
            m_rows = std::move(s.rows);
            endInsertRows();
        }
    }

    // An id that is not in the table requests no scroll.
    if (const int i = indexOf(s.scrollTo); i >= 0)
        emit scrollRequested(index(i, 0));
}
