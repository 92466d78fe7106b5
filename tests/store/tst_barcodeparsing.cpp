/*
 * Drives SettingsStore::checkbarcodeFormat through a table of scanned codes and checks both its
 * verdict and the seven identification fields afterwards. Each row sets the count mode, whether
 * the code is a source or a packet code, a delimiter index and the two layout arrays. It then
 * fills the fields with the kOld markers, so any field the parser leaves alone still reads as its
 * marker. A layout array holds the item count first and then one field code per item position. A
 * last slot calls the two split helpers directly, with counts larger than the codes hold.
 */
#include "store/SettingsStore.h"

#include <QtTest>

namespace {
// The identification fields a code may fill, in a fixed order.
QStringList fields(const SettingsStore& s) {
    // Order matches the enum below and kOld, so index i of this list, of kOld and of changed() all
    // name the same field.
    return {s.SourceID, s.Cropname, s.Location, s.Remark, s.PacketID, s.PacketSID, s.NoperPacket};
}
// Marker values unlike any parsed text; a field that still holds its marker after a call was not
// written.
const QStringList kOld = {"oS", "oC", "oL", "oR", "oP", "oPS", "oN"};

// Expects at least seven entries; kOld and changed() always give seven.
void setFields(SettingsStore& s, const QStringList& f) {
    s.SourceID = f[0];
    s.Cropname = f[1];
    s.Location = f[2];
    s.Remark = f[3];
    s.PacketID = f[4];
    s.PacketSID = f[5];
    s.NoperPacket = f[6];
}

// Zeroes the whole array first so slots from an earlier layout never survive, then copies at most
// N values and drops the rest. Example: N=5 with {2,1,3} gives {2,1,3,0,0}.
template <size_t N> void setLayout(std::array<int, N>& layout, const QList<int>& values) {
    layout.fill(0);
    for (int i = 0; i < values.size() && i < int(N); ++i)
        layout[size_t(i)] = values[i];
}

// kOld with some fields replaced: {index, text}.
QStringList changed(std::initializer_list<std::pair<int, QString>> changes) {
    // Starts from the markers so an expected list names only the fields a row should write.
    QStringList f = kOld;
    for (const auto& [i, text] : changes)
        f[i] = text;
    return f;
}
// Indexes into the field list, used as the int keys given to changed().
enum { SourceID, Cropname, Location, Remark, PacketID, PacketSID, NoperPacket };
} // namespace

class BarcodeParsingTest : public QObject {
    Q_OBJECT
private slots:
    // Field codes, as the rows bear them out: for source layouts 1 is source ID, 2 crop, 3
    // location and 4 remark; for packet layouts 1 is packet ID, 2 packet SID, 3 crop, 4 number per
    // packet, 5 location and 6 remark. Delimiter 0 splits at ';', 1 at ',', 2 at '/' and 3 at a
    // blank.
    void checkbarcodeFormat_data() {
        QTest::addColumn<QChar>("mode");
        QTest::addColumn<int>("kind"); // 0 source, 1 packet
        QTest::addColumn<int>("delimiter");
        QTest::addColumn<QList<int>>("source");
        QTest::addColumn<QList<int>>("packet");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("after");
        // One-item layouts, used where the other kind's layout does not matter.
        const QList<int> src1{1}, pkt1{1, 1};

        // Source codes.
        QTest::newRow("totalize, 1 item: delimiter rejected")
            << QChar('0') << 0 << 0 << src1 << pkt1 << "A;1" << false << kOld;
        // With one item in totalize mode the whole code becomes the source ID, but a code holding
        // the delimiter is refused, as the row above shows.
        QTest::newRow("totalize, 1 item: whole code")
            << QChar('0') << 0 << 0 << src1 << pkt1 << "A1" << true << changed({{SourceID, "A1"}});
        QTest::newRow("totalize takes a packet request as a source code")
            << QChar('0') << 1 << 0 << src1 << pkt1 << "A1" << true << changed({{SourceID, "A1"}});
        // Batch mode, unlike totalize, keeps a delimiter inside a one-item code as text.
        QTest::newRow("batch, 1 item: delimiters kept")
            << QChar('1') << 0 << 0 << src1 << pkt1 << "A;1" << true << changed({{SourceID, "A;1"}});
        QTest::newRow("2 items, slot 2 = location")
            << QChar('0') << 0 << 0 << QList<int>{2, 1, 3} << pkt1 << "L7;R2" << true
            << changed({{SourceID, "L7"}, {Location, "R2"}});
        QTest::newRow("3 items, location then crop")
            << QChar('2') << 0 << 0 << QList<int>{3, 1, 3, 2} << pkt1 << "L7;North;Corn" << true
            << changed({{SourceID, "L7"}, {Location, "North"}, {Cropname, "Corn"}});
        // Slot code 7 maps to no source field, so its item X is read and discarded.
        QTest::newRow("4 items, remark and an unknown slot dropped")
            << QChar('3') << 0 << 0 << QList<int>{4, 1, 4, 7, 2} << pkt1 << "S;Rm;X;Cr" << true
            << changed({{SourceID, "S"}, {Remark, "Rm"}, {Cropname, "Cr"}});
        QTest::newRow("batch, 2 items: no delimiter rejected")
            << QChar('1') << 0 << 0 << QList<int>{2, 1, 3} << pkt1 << "L7" << false << kOld;
        QTest::newRow("batch, 2 items: three items rejected")
            << QChar('1') << 0 << 0 << QList<int>{2, 1, 3} << pkt1 << "L7;R2;Z" << false << kOld;
        // An item count of 0 is refused in both modes, and no field changes.
        QTest::newRow("0 items: totalize rejects")
            << QChar('0') << 0 << 0 << QList<int>{0} << pkt1 << "A" << false << kOld;
        QTest::newRow("0 items: batch rejects")
            << QChar('1') << 0 << 0 << QList<int>{0} << pkt1 << "A;B" << false << kOld;
        // A five-item source layout is accepted, but only the first item reaches a field.
        QTest::newRow("5 items from the file: source ID only")
            << QChar('0') << 0 << 0 << QList<int>{5, 1, 2, 3, 4} << pkt1 << "S;C;L;R;X" << true
            << changed({{SourceID, "S"}});
        // With the blank delimiter the two blanks between L7 and Corn split off an empty second
        // item, which empties the crop name.
        QTest::newRow("blank delimiter, two blanks make an empty item")
            << QChar('1') << 0 << 3 << QList<int>{3, 1, 2, 3} << pkt1 << "L7  Corn" << true
            << changed({{SourceID, "L7"}, {Cropname, ""}, {Location, "Corn"}});
        QTest::newRow("comma delimiter, semicolon is text")
            << QChar('0') << 0 << 1 << QList<int>{2, 1, 2} << pkt1 << "A;1,Corn" << true
            << changed({{SourceID, "A;1"}, {Cropname, "Corn"}});
        QTest::newRow("empty code, 1 item")
            << QChar('0') << 0 << 0 << src1 << pkt1 << "" << true << changed({{SourceID, ""}});
        // Delimiter index 5 never splits the code: one item takes the whole code, and any layout
        // needing two items fails.
        QTest::newRow("delimiter index 5: whole code when 1 item")
            << QChar('0') << 0 << 5 << src1 << pkt1 << "A;B" << true << changed({{SourceID, "A;B"}});
        QTest::newRow("delimiter index 5: 2 items never fit")
            << QChar('0') << 0 << 5 << QList<int>{2, 1, 2} << pkt1 << "A;B" << false << kOld;
        // Index 9 likewise leaves a two-item packet code unsplit, so the code is refused.
        QTest::newRow("delimiter index 9: packet never fits")
            << QChar('1') << 1 << 9 << src1 << QList<int>{2, 1, 2} << "P;S" << false << kOld;

        // Packet codes.
        QTest::newRow("packet, 1 item layout rejects every code")
            << QChar('1') << 1 << 0 << src1 << pkt1 << "P12" << false << kOld;
        // A packet layout of one item is refused for a plain code and for a two-item code alike.
        QTest::newRow("packet, 1 item layout rejects two items")
            << QChar('2') << 1 << 0 << src1 << pkt1 << "P12;L7" << false << kOld;
        // Item order follows the layout: the next row swaps the codes and so swaps which field
        // gets P12.
        QTest::newRow("packet 1,2") << QChar('2') << 1 << 0 << src1 << QList<int>{2, 1, 2} << "P12;L7" << true
                                    << changed({{PacketID, "P12"}, {PacketSID, "L7"}});
        QTest::newRow("packet 2,1") << QChar('2') << 1 << 0 << src1 << QList<int>{2, 2, 1} << "P12;L7" << true
                                    << changed({{PacketSID, "P12"}, {PacketID, "L7"}});
        QTest::newRow("packet 1,2,4")
            << QChar('3') << 1 << 0 << src1 << QList<int>{3, 1, 2, 4} << "P12;L7;50" << true
            << changed({{PacketID, "P12"}, {PacketSID, "L7"}, {NoperPacket, "50"}});
        QTest::newRow("packet, all six fields over five items")
            << QChar('1') << 1 << 2 << src1 << QList<int>{5, 3, 5, 6, 2, 1} << "Cr/Lo/Re/S/P" << true
            << changed(
                   {{Cropname, "Cr"}, {Location, "Lo"}, {Remark, "Re"}, {PacketSID, "S"}, {PacketID, "P"}});
        QTest::newRow("packet, too many items")
            << QChar('1') << 1 << 0 << src1 << QList<int>{2, 1, 2} << "P12;L7;X" << false << kOld;
        // An empty leading item is accepted and empties the packet ID.
        QTest::newRow("packet, empty first item")
            << QChar('1') << 1 << 0 << src1 << QList<int>{2, 1, 2} << ";L7" << true
            << changed({{PacketID, ""}, {PacketSID, "L7"}});
        // When two positions name the same field, the later item is written last and wins.
        QTest::newRow("packet, later item wins a field")
            << QChar('1') << 1 << 0 << src1 << QList<int>{2, 1, 1} << "A;B" << true
            << changed({{PacketID, "B"}});
        // Slot code 0 writes nothing, yet the packet ID is still emptied, so a packet code that
        // writes no packet ID leaves it empty rather than at its old value.
        QTest::newRow("packet, unnamed slots: packet ID emptied")
            << QChar('1') << 1 << 0 << src1 << QList<int>{2, 0, 2} << "A;B" << true
            << changed({{PacketID, ""}, {PacketSID, "B"}});
        // A six-item packet layout is accepted, but none of its positions is applied; only the
        // emptied packet ID shows.
        QTest::newRow("packet, six items from the file: packet ID emptied only")
            << QChar('1') << 1 << 0 << src1 << QList<int>{6, 1, 2, 3, 4, 5} << "a;b;c;d;e;f" << true
            << changed({{PacketID, ""}});

        // Count modes that take no code, and an unknown kind.
        QTest::newRow("dumping") << QChar('4') << 0 << 0 << src1 << pkt1 << "A" << false << kOld;
        QTest::newRow("idle") << QChar('8') << 0 << 0 << src1 << pkt1 << "A" << false << kOld;
        QTest::newRow("remote") << QChar('5') << 0 << 0 << src1 << pkt1 << "A" << false << kOld;
        // Kind 2 is neither a source nor a packet code and is refused.
        QTest::newRow("kind 2") << QChar('1') << 2 << 0 << src1 << QList<int>{2, 1, 2} << "A;B" << false
                                << kOld;
    }
    // The markers go in after the layouts and the delimiter, so the compare of fields(s) sees only
    // what checkbarcodeFormat wrote.
    void checkbarcodeFormat() {
        QFETCH(QChar, mode);
        QFETCH(int, kind);
        QFETCH(int, delimiter);
        QFETCH(QList<int>, source);
        QFETCH(QList<int>, packet);
        QFETCH(QString, code);
        SettingsStore s;
        setLayout(s.SourceBarcode, source);
        setLayout(s.PacketBarcode, packet);
        s.cDelimited = delimiter;
        setFields(s, kOld);
        QTEST(s.checkbarcodeFormat(mode, kind, code), "accepted");
        QTEST(fields(s), "after");
    }

    // The counts passed exceed the items in each code. The positions with no item leave their
    // fields at the markers instead of failing, and this packet split leaves the packet SID as it
    // was.
    void splitters_toleratePositionsBeyondTheCode() {
        SettingsStore s;
        setFields(s, kOld);
        s.SourceBarcode = {4, 1, 2, 3, 4};
        s.PacketBarcode = {5, 1, 2, 3, 4, 5};
        s.splitSourceCode(3, "A;B");
        QCOMPARE(fields(s), changed({{SourceID, "A"}, {Cropname, "B"}}));
        s.splitPacketCode(4, "P");
        QCOMPARE(fields(s), changed({{SourceID, "A"}, {Cropname, "B"}, {PacketID, "P"}}));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(BarcodeParsingTest)
#include "tst_barcodeparsing.moc"
