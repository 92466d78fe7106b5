// What the count session hands to the journal: the states worth keeping, each with a sequence number
// that grows, a removal once journalled, a new count after clear(); rows taken as copies carry them.
#include "core/CountSession.h"
#include "core/CountState.h"
#include "store/RowLayout.h"
#include "store/SettingsStore.h"

#include <QtTest>
#include <functional>
#include <memory>

namespace {
// Builds a fresh count state and a session bound to it, in MultipleBatch mode, with one eight-cell
// row made current and every journal entry collected in entries. Each table row of
// journalledChanges starts from here.
struct Rig {
    std::unique_ptr<CountState> state = std::make_unique<CountState>();
    // The session is initialised from *state, so state has to be declared above it; members are
    // built in declaration order.
    CountSession session{*state};
    QList<journal::Entry> entries;
    CountSession::RowId row = CountSession::kNoRow;
    Rig() {
        state->fCountMode = CountMode::MultipleBatch;
        session.setJournal([this](const journal::Entry& e) { entries << e; });
        row = session.addRow(1, {"S1", "P1", "4", "25", "", "", "", ""});
        session.setCurrentRow(row);
    }
};
using Change = std::function<void(Rig&)>;
} // namespace
// Lets a std::function change be stored in a QTest data column and fetched again with QFETCH.
Q_DECLARE_METATYPE(Change)

class SessionJournalTest : public QObject {
    Q_OBJECT

private slots:
    // Which changes of a row are journalled, from a fresh unchecked row.
    void journalledChanges_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("entries");
        using F = Change;
        // Each row pairs a change with the number of journal entries it should produce; an
        // unchecked row's plain cell edit or colour change produces none.
        QTest::newRow("cell of an unfinished row") << F([](Rig& r) { r.session.setCell(r.row, 5, "L"); }) << 0;
        QTest::newRow("colour") << F([](Rig& r) { r.session.setRowColour(Qt::green); }) << 0;
        QTest::newRow("packet discharged") << F([](Rig& r) { r.session.setPacketNoCell("4| 2"); }) << 1;
        QTest::newRow("remainder stored") << F([](Rig& r) { r.session.setRemainder("Empty"); }) << 1;
        QTest::newRow("row closed by the engine") << F([](Rig& r) { r.session.setRowChecked(true); }) << 1;
        QTest::newRow("row checked on screen") << F([](Rig& r) { r.session.setChecked(r.row, true); }) << 1;
        // Once the row is closed, the closing, the remark and the remainder cell each add their
        // own entry, three in all.
        QTest::newRow("closed, then remark and remainder")
            << F([](Rig& r) {
                   r.session.setRowChecked(true);
                   r.session.setRemark("inComplete");
                   r.session.setCell(r.row, rowlayout::batch().remainder, "Empty");
               })
            << 3;
        // A row that never reached the journal leaves nothing to remove, so no removal entry is
        // written.
        QTest::newRow("unjournalled row removed") << F([](Rig& r) { r.session.removeRow(r.row); }) << 0;
    }
    void journalledChanges() {
        QFETCH(Change, change);
        QFETCH(int, entries);
        Rig r;
        change(r);
        QCOMPARE(r.entries.size(), entries);
        // Sequence numbers start at 1 and grow by one per entry, whichever changes produced them.
        for (int i = 0; i < r.entries.size(); ++i)
            QCOMPARE(r.entries[i].seq, quint64(i + 1));
    }

    void entry_carriesRowModeOperatorAndCount() {
        // The operator name is a global setting, so it is set back to "001" at the end for the
        // tests that follow.
        SettingsStore::Operator_Name.set("Ana");
        Rig r;
        r.session.setPacketNoCell("4| 1");
        r.state->oldfCountMode = CountMode::MultipleBatch;
        // With the old mode MultipleBatch and the current mode Dumping, the remainder entry is
        // expected to carry mode '2'.
        r.state->fCountMode = CountMode::Dumping; // the dump's remainder belongs to the batch
        r.session.setRemainder("12");
        // One entry for the discharged packet and one for the stored remainder.
        QCOMPARE(r.entries.size(), 2);
        const journal::Entry& e = r.entries.last();
        QCOMPARE(e.mode, '2');
        QCOMPARE(e.operatorName, QString("Ana"));
        QCOMPARE(e.row.cell(rowlayout::batch().packetNo), QString("4| 1"));
        QCOMPARE(e.row.cell(rowlayout::batch().remainder), QString("12"));
        QCOMPARE(e.countId, r.session.countId());
        // The copy the data file writer gets names the same state.
        const ResultRow copy = r.session.rows().first();
        QCOMPARE(copy.countId, e.countId);
        QCOMPARE(copy.seq, e.seq);
        SettingsStore::Operator_Name.set("001");
    }

    // Closing journals the row, so removing it adds a second entry flagged as removed. After
    // clear() the session has a new count id, and later entries carry that new id.
    void removeAfterJournal_andClear() {
        Rig r;
        r.session.setRowChecked(true);
        const quint64 first = r.session.countId();
        r.session.removeRow(r.row);
        QCOMPARE(r.entries.size(), 2);
        QVERIFY(r.entries.last().removed);
        r.session.clear();
        QVERIFY(r.session.countId() != first);
        const CountSession::RowId again = r.session.addRow(1, {"S2"});
        r.session.setChecked(again, true);
        QCOMPARE(r.entries.last().countId, r.session.countId());
    }

    // With no journal set, checking a row writes nothing and the row's sequence number stays 0.
    void withoutJournal_nothingAndNoIdentity() {
        CountState state;
        CountSession s(state);
        const CountSession::RowId row = s.addRow(1, {"S1"});
        s.setChecked(row, true);
        QCOMPARE(s.rows().first().seq, quint64(0));
    }
};

QTEST_MAIN(SessionJournalTest)
#include "tst_sessionjournal.moc"
