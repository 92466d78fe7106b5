#pragma once

#include "core/CountSession.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

// The count session as a table for the result list on the screen. It lives on the interface thread and
// shows a copy of the session's rows, renewed when the session reports a change: at once for a change
// made on the interface thread, queued for one made on the counting thread, so its signals always come
// from the interface thread.
//
// Column 0 carries the check mark and is the only one the operator may edit in place; every cell of a
// coloured row is painted in the row's colour.
class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultTableModel(CountSession& session, QObject* parent = nullptr);

    // Titles of the first columns; the view hides the others.
    void setTitles(const QStringList& titles);
    QStringList titles() const { return m_titles; }
    // The model row that shows the session row; -1 when none.
    int indexOf(CountSession::RowId row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Takes the session's rows now (the session's changes call it).
    void refresh();

signals:
    // The session asked for a row to be brought into view.
    void scrollRequested(const QModelIndex& index);

private:
    CountSession& m_session;
    QStringList m_titles;
    std::vector<CountSession::RowId> m_ids;
    ResultRows m_rows;
};
