#pragma once

#include "core/CountSession.h"
#include "core/CountingRules.h"

#include <QColor>
#include <QStringList>

class QTreeView;
class QWidget;
class ResultTableModel;

// The result list of the counting screen (lstvList): a view of the count session's rows. Interface
// thread only; the rows themselves live in the session.
//
// The view always has CountSession::kColumns columns; a count mode shows the first few under its own
// titles. A row may carry more cells than the view shows (a totalize remainder is appended as a further
// cell); those stay in the session for the record writers.
class ResultList {
public:
    static constexpr int kColumns = CountSession::kColumns;

    ResultList(CountSession& session, QWidget* parent);

    QTreeView* widget() const { return m_view; }
    ResultTableModel& model() const { return *m_model; }

    // Shows the given titles on the first columns and hides the others; no titles hides them all.
    void setColumns(const QStringList& titles);
    QStringList columnTitles() const;

    // The colours that mark a row's state.
    static QColor red() { return colours::red(); }
    static QColor blueViolet() { return colours::blueViolet(); }
    static QColor green() { return colours::green(); }
    static QColor lightPink() { return colours::lightPink(); }
    static QColor purple() { return colours::purple(); }

private:
    ResultTableModel* m_model;
    QTreeView* m_view;
};
