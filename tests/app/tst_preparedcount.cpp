// A prepared-file count on the simulated machine: the real window's "Load File..." with sign-in, crop
// and set-up sheet, the workbook chosen in the open-file dialog, and the mode-'3' counting screen
// counting the file's sources one after another, every packet holding exactly its seeds.
#include "StationDriver.h"

#include "QueuedOpenDialogs.h"
#include "platform/widgets/Services.h"
#include "store/SettingsStore.h"
#include "store/spreadsheet/XlsxWorkbookWriter.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <deque>
#include <numeric>

namespace {

// A prepared workbook's "Sheet1": the title row, then source, packet, packets and seeds per packet
// (numbers, as a spreadsheet program stores them).
bool writePlan(const QString& path, const QList<std::tuple<QString, QString, int, int>>& rows) {
    XlsxWorkbookWriter book(path);
    if (!book.addSheet("Sheet1"))
        return false;
    const QStringList titles{"SourceID", "PacketID", "PacketNo", "No/Packet", "Location", "Remarks"};
    for (int c = 0; c < titles.size(); ++c)
        if (!book.setText(1, c + 1, titles[c]))
            return false;
    for (int r = 0; r < rows.size(); ++r) {
        const auto& [source, packet, packets, seeds] = rows[r];
        if (!book.setText(r + 2, 1, source) || !book.setText(r + 2, 2, packet) ||
            !book.setNumber(r + 2, 3, packets) || !book.setNumber(r + 2, 4, seeds))
            return false;
    }
    return book.close();
}

int sum(const std::vector<int>& v) {
    return std::accumulate(v.begin(), v.end(), 0);
}

} // namespace

class PreparedCountTest : public QObject {
    Q_OBJECT

    QueuedOpenDialogs* dialogs = nullptr;

private slots:
    void init() {
        auto d = std::make_unique<QueuedOpenDialogs>();
        dialogs = d.get();
        services::setFileDialogs(std::move(d));
    }
    void cleanup() { services::setFileDialogs(nullptr); }

    // No codes (identification mode '0'): the first source's rows count at once after the load, "Next"
    // starts the next source, and "Next" after the last one asks for a further file.
    void loadFile_noCodes_everyPacketExact() {
        StationDriver st(StationDriver::operatedMachine(200));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::NoCodes);
        const QString folder = QDir(SettingsStore::Path_Data() + "/../Prepared file").absolutePath();
        QVERIFY(QDir().mkpath(folder));
        const QString plan = folder + "/plan.xlsx";
        QVERIFY(writePlan(plan, {{"S1", "P1", 3, 10}, {"S1", "P2", 2, 8}, {"S2", "P3", 2, 12}}));
        dialogs->files = {plan};

        QVERIFY2(st.click(button(f, "ID_btnLoadfile")), st.why());
        QCOMPARE(st.keyboardPrompts, QList<QString>({"Operator:"}));
        QCOMPARE(st.cropListShown, 1);
        QCOMPARE(st.sheetShown, 1);
        QCOMPARE(dialogs->asked, QStringList({folder}));
        QCOMPARE(st.state().fCountMode.load(), CountMode::PreparedFile);
        QCOMPARE(label(f, "lblCountMode")->text(), QString("Batch Mode"));
        QCOMPARE(st.state().rowCount.load(), 3);
        QCOMPARE(st.state().iBatchNo.load(), 3);
        QCOMPARE(st.cells(1).mid(0, 5), QStringList({"1", "S1", "P1", "3", "10"}));
        QCOMPARE(st.cells(2).mid(0, 5), QStringList({"2", "S1", "P2", "2", "8"}));
        QCOMPARE(st.cells(3).mid(0, 5), QStringList({"3", "S2", "P3", "2", "12"}));
        QCOMPARE(st.colour(1), ResultList::red());
        QCOMPARE(st.colour(2), ResultList::blueViolet());
        QVERIFY(f.isOnScreen(button(f, "btNext")) && !button(f, "btNext")->isEnabled());
        QVERIFY(button(f, "btDone")->isEnabled());
        QVERIFY(st.machine().cardSpeed() > 0); // counting at once

        // Source S1: both rows, then the dump of what is left.
        QVERIFY2(st.waitForDumpEnd(60000), st.why());
        const std::vector<int> first = st.packets();
        QCOMPARE(first, (std::vector<int>{10, 10, 10, 8, 8}));
        for (int r = 1; r <= 2; ++r) {
            QVERIFY(st.checked(r));
            QCOMPARE(st.colour(r), ResultList::green());
        }
        QCOMPARE(st.remainderOf("S1"), QString::number(200 - sum(first)));
        QCOMPARE(st.cells(2).value(8), st.remainderOf("S1"));
        QVERIFY(!st.checked(3));
        QCOMPARE(st.state().fCountMode.load(), CountMode::PreparedFile);
        QVERIFY(button(f, "btNext")->isEnabled());

        // The operator empties the dumped seeds and fills the hopper for S2.
        QVERIFY2(st.chamberEmptied(), st.why());
        st.machine().setHopperSeeds(100);
        QVERIFY2(st.click(button(f, "btNext")), st.why());
        QCOMPARE(st.colour(3), ResultList::red());
        QVERIFY2(st.waitForDumpEnd(60000), st.why());
        const std::vector<int> all = st.packets();
        QCOMPARE(std::vector<int>(all.begin() + first.size(), all.end()), (std::vector<int>{12, 12}));
        QVERIFY(st.checked(3));
        QCOMPARE(st.remainderOf("S2"), QString::number(100 - 24));

        // The plan is done: "Next" asks for a further file; cancelling it leaves the count as it was.
        QVERIFY2(st.chamberEmptied(), st.why());
        st.sandbox().clearMessages();
        QVERIFY2(st.click(button(f, "btNext")), st.why());
        QCOMPARE(dialogs->asked.size(), 2);
        QCOMPARE(st.messages(), QList<QStringList>({{"Open File failed!"}}));
        QCOMPARE(st.rowCount(), 3);
        QCOMPARE(st.state().fCountMode.load(), CountMode::PreparedFile);
    }
};

QTEST_MAIN(PreparedCountTest)
#include "tst_preparedcount.moc"
