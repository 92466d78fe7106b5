/*
 * Checks how SettingsStore reads and writes the inventory file, whose data lines are
 * "source;remainder;time", and the substitute file, whose lines are "Source ID=entry". Each test
 * sets up a StoreSandbox that holds the files, collects diagnostics and records message boxes. It
 * then drives a SettingsStore through reads, storeRemainder and writes, and compares the bytes on
 * disk with the expected headers plus data lines. The data-driven tests pair a file body with the
 * expected result and the entries read. InventoryMap is also tested on its own, for the order its
 * keys keep after removals.
 */
#include "StoreTestFiles.h"

#include <QtTest>

namespace {
const QString kInventory = "Inventory_TS.txt";
const QString kSubstitute = "Substitute code.txt";

// "source|remainder|time" per entry, in map order.
QStringList entries(const SettingsStore& s) {
    QStringList out;
    // The map keeps insertion order, so comparing these lists checks order as well as content.
    for (const auto& [source, entry] : s.myInventory)
        out << source + "|" + entry.getRemainder() + "|" + usdate::format(entry.getDt());
    return out;
}

// Every time falls in 2026. For example, at(7, 3, 9, 5, 7) formats as "7/3/2026 9:05:07 AM".
QDateTime at(int month, int day, int h, int m, int sec) {
    return QDateTime(QDate(2026, month, day), QTime(h, m, sec));
}

QStringList substitutes(const SettingsStore& s) {
    QStringList out;
    // Only the first substiIDNo slots count, so a slot past the count, such as "not in use" below,
    // is never listed.
    for (int i = 0; i < s.substiIDNo; ++i)
        out << s.substiID[i];
    return out;
}
} // namespace

class InventoryTest : public QObject {
    Q_OBJECT
private slots:
    void missingInventory_isCreatedWithTheHeaderOnly() {
        StoreSandbox sb;
        SettingsStore s;
        QVERIFY(s.readInventory());
        QVERIFY(s.myInventory.isEmpty());
        // A missing file still reads as a success: an empty map, a file holding the header only,
        // and one diagnostic.
        QCOMPARE(sb.read(kInventory), crlf(expected::inventoryHeader()));
        QCOMPARE(sb.diagnostics,
                 QStringList{"Inventory_TS.txt are not found, Software will create a default file for it"});
    }

    void readInventory_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("CR LF, in file order")
            << QByteArray("//h\r\nL7;120;7/3/2026 9:05:07 AM\r\nA1;Empty;12/31/2025 11:59:59 PM\r\n") << true
            << QStringList{"L7|120|7/3/2026 9:05:07 AM", "A1|Empty|12/31/2025 11:59:59 PM"};
        QTest::newRow("LF, byte-order mark, blank and comment lines")
            << QByteArray("\xEF\xBB\xBF\nB;5;1/2/2026 12:00:00 AM\n\n/x;y;z\nC;;1/2/2026 12:30:00 PM") << true
            << QStringList{"B|5|1/2/2026 12:00:00 AM", "C||1/2/2026 12:30:00 PM"};
        // Times are always written on the 12-hour clock with seconds. "13:04" becomes "1:04:00
        // PM", and a date with no time becomes midnight.
        QTest::newRow("24-hour clock and date only")
            << QByteArray("D;1;2/28/2026 13:04\rE;2;03/01/2026\r") << true
            << QStringList{"D|1|2/28/2026 1:04:00 PM", "E|2|3/1/2026 12:00:00 AM"};
        // The remainder and the time are taken from the last two fields, so the source keeps its
        // extra ';' and reads as "A;1".
        QTest::newRow("source scanned whole with its delimiter")
            << QByteArray("A;1;Empty;7/3/2026 9:05:07 AM\r\n") << true
            << QStringList{"A;1|Empty|7/3/2026 9:05:07 AM"};
        // A duplicate source makes the result false but does not stop the read. M is still read
        // after the second L7.
        QTest::newRow("same source twice: the first stays, the read goes on")
            << QByteArray(
                   "L7;1;7/3/2026 9:05:07 AM\r\nL7;2;7/3/2026 9:06:07 AM\r\nM;3;7/3/2026 9:07:07 AM\r\n")
            << false << QStringList{"L7|1|7/3/2026 9:05:07 AM", "M|3|7/3/2026 9:07:07 AM"};
        QTest::newRow("time that is no time") << QByteArray("L7;1;7/3/2026 9:05:07 AM\r\nM;2;yesterday\r\n")
                                              << false << QStringList{"L7|1|7/3/2026 9:05:07 AM"};
        QTest::newRow("no such day") << QByteArray("M;2;2/30/2026 9:05:07 AM\r\n") << false << QStringList{};
        QTest::newRow("hour 13 with PM")
            << QByteArray("M;2;2/3/2026 13:05:07 PM\r\n") << false << QStringList{};
        QTest::newRow("one ';' only") << QByteArray("L7;1;7/3/2026 9:05:07 AM\r\nM;2\r\n") << false
                                      << QStringList{"L7|1|7/3/2026 9:05:07 AM"};
    }
    void readInventory() {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        StoreSandbox sb;
        sb.write(kInventory, body);
        SettingsStore s;
        QCOMPARE(s.readInventory(), ok);
        QTEST(entries(s), "read");
        // A failed read gives exactly two diagnostics, and only the first one's text is checked.
        QCOMPARE(sb.diagnostics.size(), ok ? 0 : 2);
        if (!ok) {
            QVERIFY(sb.diagnostics[0].startsWith("Read inventoryStr file failed: "));
            // The entries after the failure would be lost at the next write: the file is kept aside.
            QCOMPARE(sb.read(kInventory + ".unread"), body);
        }
        // The ".unread" copy exists exactly when the read failed.
        QCOMPARE(sb.exists(kInventory + ".unread"), !ok);
    }

    // One bad line among a thousand once cost every entry after it at the next write.
    void badLine_isKeptInTheLiveFileAndNothingIsDropped_data() {
        QTest::addColumn<int>("position"); // of the bad line among the data lines
        QTest::addColumn<QString>("bad");
        QTest::newRow("no time, in the middle") << 500 << "Z500;12";
        QTest::newRow("time that is no time, first") << 0 << "Z0;12;soon";
        QTest::newRow("source listed twice, last") << 1000 << "S7;99;7/3/2026 9:05:07 AM";
    }
    void badLine_isKeptInTheLiveFileAndNothingIsDropped() {
        QFETCH(int, position);
        QFETCH(QString, bad);
        StoreSandbox sb;
        QStringList data;
        for (int i = 0; i < 1000; ++i)
            data << QString("S%1;%2;7/%3/2026 9:05:07 AM").arg(i).arg(i * 3).arg(1 + i % 28);
        data.insert(position, bad);
        sb.write(kInventory, crlf(QStringList{"//h"} + data));
        SettingsStore s;
        QVERIFY(!s.readInventory()); // the start-up warns
        // All 1000 good lines are read, and the bad line gets no entry.
        QCOMPARE(s.myInventory.size(), 1000);
        QVERIFY(sb.diagnostics.first().startsWith(
            QString("Read inventoryStr file failed: line %1").arg(position + 2)));

        // Closing writes the inventory: every line comes back, in its place.
        QVERIFY(s.writeInventory(sb.path(kInventory)));
        // The bad line is written back at its original index, while the "//h" line is replaced by
        // the expected header.
        QCOMPARE(sb.read(kInventory), crlf(expected::inventoryHeader() + data));

        // A new remainder joins at the end; the entry the bad line followed may go, the line stays.
        s.Inventory = "Empty";
        s.storeRemainder("N", at(7, 4, 8, 0, 0));
        // Removing the entry for the line just before the bad one shows the bad line is still
        // written without its neighbour. At position 0 there is no such line, so nothing is
        // removed.
        const QString before = position == 0 ? QString() : data[position - 1].section(';', 0, 0);
        if (!before.isEmpty())
            QVERIFY(s.myInventory.remove(before));
        QVERIFY(s.writeInventory(sb.path(kInventory)));
        const QStringList written = QString::fromUtf8(sb.read(kInventory)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(written.count(bad), 1);
        QVERIFY(written.contains("N;Empty;7/4/2026 8:00:00 AM"));
        // The file holds 1001 data lines (1000 plus the bad one) and gains N, for 1002. The
        // removed neighbour brings that back to 1001, unless position is 0.
        QCOMPARE(written.size(), expected::inventoryHeader().size() + 1001 + (before.isEmpty() ? 1 : 0));
        SettingsStore t;
        // The re-read still hits the kept bad line, and it reads the same entries s holds.
        QVERIFY(!t.readInventory()); // still reported until the maintainer mends it
        QCOMPARE(t.myInventory.size(), s.myInventory.size());
    }

    void storeRemainder_replacesInPlaceAndAddsAtTheEnd() {
        SettingsStore s;
        s.Inventory = "120";
        // storeRemainder takes its remainder from s.Inventory, so Inventory must be set before
        // each call.
        s.storeRemainder("L7", at(7, 3, 9, 5, 7));
        s.Inventory = "Empty";
        s.storeRemainder("A1", at(7, 3, 10, 0, 0));
        s.Inventory = "80";
        s.storeRemainder("L7", at(7, 3, 11, 0, 0));
        // Storing L7 again replaces its remainder and time but keeps its first position.
        QCOMPARE(entries(s), QStringList({"L7|80|7/3/2026 11:00:00 AM", "A1|Empty|7/3/2026 10:00:00 AM"}));

        // A deleted source that comes back joins at the end; the file keeps the same order.
        QVERIFY(s.myInventory.remove("L7"));
        // A second remove of the same key returns false.
        QVERIFY(!s.myInventory.remove("L7"));
        s.storeRemainder("L7", at(7, 4, 8, 0, 0));
        QCOMPARE(s.myInventory.keys(), QStringList({"A1", "L7"}));

        StoreSandbox sb;
        // This path lands in the sandbox, as the read of kInventory below depends on.
        QVERIFY(s.writeInventory(SettingsStore::Path_File() + "\\Inventory_TS.txt"));
        QCOMPARE(sb.read(kInventory),
                 crlf(expected::inventoryHeader() +
                      QStringList{"A1;Empty;7/3/2026 10:00:00 AM", "L7;80;7/4/2026 8:00:00 AM"}));
        SettingsStore t;
        QVERIFY(t.readInventory());
        QCOMPARE(entries(t), entries(s));
    }

    void removals_keepEveryLookUpOnItsOwnEntry() {
        InventoryMap m;
        for (const QString id : {"A", "B", "C", "D", "E"})
            m.insert(id, InventoryEntry(id.toLower(), at(7, 3, 9, 0, 0)));
        QVERIFY(m.remove("B")); // from the middle
        QVERIFY(m.remove("A")); // from the front
        // D already exists, so it is replaced in place, while B was removed and so joins at the
        // end. That gives the order C, D, B.
        m.insert("D", InventoryEntry("d2", at(7, 3, 10, 0, 0)));
        m.insert("B", InventoryEntry("b2", at(7, 3, 11, 0, 0)));
        QVERIFY(m.remove("E")); // from the back
        QVERIFY(!m.remove("E"));

        QCOMPARE(m.keys(), QStringList({"C", "D", "B"}));
        const QStringList remainders{"c", "d2", "b2"};
        // Position access via at(i) and key lookup must agree on every entry after removals from
        // the front, middle and back.
        for (int i = 0; i < m.size(); ++i) {
            QCOMPARE(m.at(i).second.getRemainder(), remainders[i]);
            QVERIFY(m.contains(m.at(i).first));
            QCOMPARE(m.value(m.at(i).first).getRemainder(), remainders[i]);
        }
        for (const QString gone : {"A", "E"}) {
            QVERIFY(!m.contains(gone));
            // value() on a missing key gives an entry with an empty remainder.
            QVERIFY(m.value(gone).getRemainder().isEmpty());
        }

        // After clear(), inserting a key that was present before starts a fresh one-entry map.
        m.clear();
        QVERIFY(!m.contains("C"));
        m.insert("C", InventoryEntry("c3", at(7, 3, 12, 0, 0)));
        QCOMPARE(m.keys(), QStringList{"C"});
        QCOMPARE(m.value("C").getRemainder(), QString("c3"));
    }

    void writeInventory_failureKeepsFileAndMemory() {
        StoreSandbox sb;
        const QByteArray old = "L7;1;7/3/2026 9:05:07 AM\r\n";
        sb.write(kInventory, old);
        SettingsStore s;
        QVERIFY(s.readInventory());
        // A 500-character remainder pushes the written file past the 300-byte cap set below, so
        // the write fails.
        s.Inventory = QString(500, '9');
        s.storeRemainder("M", at(7, 3, 9, 0, 0));
        bool ok = true;
        {
            FileSizeLimit limit(300);
            ok = s.writeInventory(sb.path(kInventory));
        }
        QVERIFY(!ok);
        // The failed write leaves the old bytes on disk and both entries in memory.
        QCOMPARE(sb.read(kInventory), old);
        QCOMPARE(s.myInventory.size(), 2);
        QVERIFY(sb.diagnostics.last().startsWith("Write inventory file failed ! "));

        sb.removeSettingsFolder();
        // With the settings folder gone, the write fails and does not recreate the folder.
        QVERIFY(!s.writeInventory(sb.path(kInventory)));
        QVERIFY(!QDir(SettingsStore::Path_File()).exists());
    }

    void missingSubstitute_isCreatedWithTheHeaderOnly() {
        StoreSandbox sb;
        SettingsStore s;
        // Starting at 3 shows that the read resets the count to 0.
        s.substiIDNo = 3;
        QVERIFY(s.readSubstitute());
        QCOMPARE(s.substiIDNo, 0);
        QCOMPARE(sb.read(kSubstitute), crlf(expected::substituteHeader()));
        QCOMPARE(
            sb.diagnostics,
            QStringList{"Substitute Code.txt are not found, Software will create a default file for it"});
    }

    void readSubstitute_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("entries after the first '='")
            << QByteArray("//h\r\nSource ID=L7;S9\r\n\r\nno equals\r\nSource ID=a=b\r\nSource ID=\r\n")
            << true << QStringList{"L7;S9", "no equals", "a=b", ""};
        QTest::newRow("CR and byte-order mark")
            << QByteArray("\xEF\xBB\xBF/h\rSource ID=A,B\r") << true << QStringList{"A,B"};
        QByteArray fifty, fiftyOne;
        QStringList fiftyRead;
        // The list takes at most 50 entries. The 51st makes the read fail with one message box,
        // and the first 50 stay.
        for (int i = 1; i <= 51; ++i) {
            const QByteArray line = "Source ID=S" + QByteArray::number(i) + ";T\r\n";
            if (i <= 50) {
                fifty += line;
                fiftyRead << QString("S%1;T").arg(i);
            }
            fiftyOne += line;
        }
        QTest::newRow("50 entries") << fifty << true << fiftyRead;
        QTest::newRow("51 entries fail, 50 stay") << fiftyOne << false << fiftyRead;
    }
    void readSubstitute() {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        StoreSandbox sb;
        sb.write(kSubstitute, body);
        SettingsStore s;
        QCOMPARE(s.readSubstitute(), ok);
        QTEST(substitutes(s), "read");
        QCOMPARE(int(sb.boxes.box().shown.size()), ok ? 0 : 1);
        if (!ok)
            QCOMPARE(sb.boxes.box().shown[0].caption, QString("File Open Dialogue Frame"));
        // Reading again starts from an empty list.
        s.readSubstitute();
        QTEST(substitutes(s), "read");
    }

    void writeSubstitute_writesTheEntriesInUse() {
        StoreSandbox sb;
        SettingsStore s;
        s.substiID[0] = "L7;S9";
        s.substiID[1] = "A,B";
        s.substiID[2] = "not in use";
        // Slot 2 is filled but lies past the count, so it is not written.
        s.substiIDNo = 2;
        QVERIFY(s.writeSubstitute(SettingsStore::Path_File() + "\\Substitute code.txt"));
        QCOMPARE(sb.read(kSubstitute),
                 crlf(expected::substituteHeader() + QStringList{"Source ID=L7;S9", "Source ID=A,B"}));
        SettingsStore t;
        QVERIFY(t.readSubstitute());
        QCOMPARE(substitutes(t), QStringList({"L7;S9", "A,B"}));
    }

    void writeSubstitute_failureShowsTheMessageBox() {
        StoreSandbox sb;
        sb.removeSettingsFolder();
        SettingsStore s;
        s.substiIDNo = 1;
        QVERIFY(!s.writeSubstitute(sb.path(kSubstitute)));
        QCOMPARE(int(sb.boxes.box().shown.size()), 1);
        QCOMPARE(sb.boxes.box().shown[0].caption, QString("Write file Dialogue Frame"));
        // The file is missing and the folder cannot be recreated, so the read fails too.
        QVERIFY(!s.readSubstitute()); // a missing file that cannot be created
        QVERIFY(!QDir(SettingsStore::Path_File()).exists());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(InventoryTest)
#include "tst_inventory.moc"
