/*
 * Tests the host protocol's pure parts with no port involved. These are the frames the station and
 * the host write, prepareData turning a host frame into RemoteFields, parseNumber, and the mapping
 * between command names and HostCommand values. They also include the Gatherer, which runs the
 * handshake and collects frames from successive reads; the StationReader, which splits station
 * output into items; and readable, which renders bytes for logs. A Gatherer keeps state across
 * take calls: it keeps nothing until an answered ENQ is followed by an ACK, then holds partial
 * bytes until an ETX closes a frame. prepareData writes into a RemoteFields the caller owns, so
 * tests preset fields to see which ones a frame changed.
 */
#include "devices/RemoteProtocol.h"

#include <QtTest>

using namespace remoteprotocol;

namespace {

// Writes frames as the worked examples do: <STX>, <ETX>, <US>, <ENQ>, <ACK> by name.
QByteArray F(const char* s) {
    QByteArray b(s);
    b.replace("<STX>", QByteArray(1, STX));
    b.replace("<ETX>", QByteArray(1, ETX));
    b.replace("<US>", QByteArray(1, US));
    b.replace("<ENQ>", QByteArray(1, ENQ));
    b.replace("<ACK>", QByteArray(1, ACK));
    return b;
}

RemoteFields parsed(const QByteArray& frame) {
    RemoteFields f;
    prepareData(frame, f);
    return f;
}

// The ENQ and ACK go in separate takes because an ACK in the same read as its ENQ does not
// connect.
Gatherer connectedGatherer() {
    Gatherer g;
    g.take(F("<ENQ>"));
    g.take(F("<ACK>"));
    return g;
}

} // namespace

class RemoteProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void stationFrames_matchWorkedFrames() {
        // A station data frame carries the text and the packet, with a US after each field. Any
        // other kind becomes a 'c' frame naming the kind, and its text and packet are not written.
        QCOMPARE(stationFrame("Data", "17", 3), F("<STX>d<US>17<US>3<US><ETX>"));
        QCOMPARE(stationFrame("Full", "ignored", 9), F("<STX>c<US>Full<US><ETX>"));
        QCOMPARE(dataFrame("0", 1), F("<STX>d<US>0<US>1<US><ETX>"));
        QCOMPARE(eventFrame("BatchF"), F("<STX>c<US>BatchF<US><ETX>"));
    }

    void hostFrames_matchWorkedFrames() {
        // Host frames put no US before ETX, unlike station frames.
        QCOMPARE(commandFrame("Start"), F("<STX>C<US>Start<ETX>"));
        QCOMPARE(commandFrame("M60"), F("<STX>C<US>M60<ETX>"));
        Parameters p;
        p.crop = "W";
        p.batches = {{50, 10}, {25, 4}};
        p.horizontalGap = "3";
        p.verticalGap = "5";
        p.sensitivity = "7";
        p.speed = "60";
        p.command = "Start";
        // The field order is kind P, crop, batch count, each batch's pair, horizontal gap,
        // vertical gap, sensitivity, speed and command.
        QCOMPARE(parametersFrame(p),
                 F("<STX>P<US>W<US>2<US>50<US>10<US>25<US>4<US>3<US>5<US>7<US>60<US>Start<ETX>"));
    }

    void workedParameterFrame_setsEveryField() {
        const RemoteFields f =
            parsed(F("<STX>P<US>W<US>2<US>50<US>10<US>25<US>4<US>3<US>5<US>7<US>60<US>Start<ETX>"));
        QCOMPARE(f.cropName, QString("W"));
        QCOMPARE(f.batchNo, 2);
        QVERIFY(f.hasPlan);
        QCOMPARE(f.Amount, (std::vector<int>{50, 25}));
        QCOMPARE(f.packetNo, (std::vector<int>{10, 4}));
        QCOMPARE(f.horigapStr, QString("3"));
        QCOMPARE(f.vergapStr, QString("5"));
        QCOMPARE(f.sensitivityStr, QString("7"));
        QCOMPARE(f.speed, QString("60"));
        QCOMPARE(f.eCommand, HostCommand::Start);
    }

    void commandFrames_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<HostCommand>("command");
        QTest::addColumn<QString>("speed"); // speed field after the frame ("-" unchanged)
        QTest::newRow("Start") << F("<STX>C<US>Start<ETX>") << HostCommand::Start << "-";
        QTest::newRow("lower-case kind") << F("<STX>c<US>Stop<ETX>") << HostCommand::Stop << "-";
        // The byte after the kind is skipped whatever it is.
        QTest::newRow("any character after the kind") << F("<STX>CxDump<ETX>") << HostCommand::Dump << "-";
        // An M followed by digits is the speed command, and the digits become the speed field.
        QTest::newRow("speed 60") << F("<STX>C<US>M60<ETX>") << HostCommand::Speed << "60";
        // As this row and the next show, a '?' is passed over both inside the command text and
        // before the kind.
        QTest::newRow("S?tart is Start") << F("<STX>C<US>S?tart<ETX>") << HostCommand::Start << "-";
        QTest::newRow("? before the kind") << F("<STX>?C<US>Zero<ETX>") << HostCommand::Zero << "-";
        QTest::newRow("US before ETX stays in the text") << F("<STX>C<US>Start<US><ETX>") << HostCommand::Unknown << "-";
        // Only the bytes from the last STX are parsed, so the Stop frame before it has no effect.
        QTest::newRow("last STX wins") << F("<STX>C<US>Stop<ETX><STX>C<US>Start<ETX>") << HostCommand::Start << "-";
        QTest::newRow("unclosed command") << F("<STX>C<US>Start") << HostCommand::Error << "-";
        // Here the skipped byte is the ETX itself, which leaves no text, and that gives Error
        // rather than an empty command.
        QTest::newRow("ETX where the text starts") << F("<STX>C<ETX>") << HostCommand::Error << "-";
    }
    void commandFrames() {
        QFETCH(QByteArray, frame);
        QFETCH(HostCommand, command);
        QFETCH(QString, speed);
        RemoteFields f;
        // A "-" marks the speed as untouched, so only the speed command visibly changes it.
        f.speed = "-";
        // prepareData returns true for every recognised host frame, including those that end in
        // Error.
        QVERIFY(prepareData(frame, f));
        QCOMPARE(f.eCommand, command);
        QCOMPARE(f.speed, speed);
    }

    // Command texts are told apart exactly: case, blanks and anything after the name make a text no
    // command; "M" alone is the speed command; the text of each known command reads back the same.
    void commandTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<HostCommand>("command");
        QTest::newRow("nothing pending") << "" << HostCommand::None;
        QTest::newRow("Start") << "Start" << HostCommand::Start;
        QTest::newRow("Stop") << "Stop" << HostCommand::Stop;
        QTest::newRow("M") << "M" << HostCommand::Speed;
        QTest::newRow("Zero") << "Zero" << HostCommand::Zero;
        QTest::newRow("Dump") << "Dump" << HostCommand::Dump;
        QTest::newRow("Reset") << "Reset" << HostCommand::Reset;
        QTest::newRow("Disconnect") << "Disconnect" << HostCommand::Disconnect;
        QTest::newRow("Error") << "Error" << HostCommand::Error;
        QTest::newRow("lower case") << "start" << HostCommand::Unknown;
        QTest::newRow("trailing blank") << "Stop " << HostCommand::Unknown;
        QTest::newRow("US joined") << "Reset\x1f" << HostCommand::Unknown;
        QTest::newRow("M with a speed") << "M80" << HostCommand::Unknown;
        QTest::newRow("prefix of a command") << "Dis" << HostCommand::Unknown;
    }
    void commandTexts() {
        QFETCH(QString, text);
        QFETCH(HostCommand, command);
        QCOMPARE(hostCommand(text), command);
        // Unknown is skipped because many texts map to it, so there is no single text to read
        // back.
        if (command != HostCommand::Unknown)
            QCOMPARE(commandText(command), text);
    }

    void otherFrames_areIgnored_data() {
        QTest::addColumn<QByteArray>("frame");
        // Each of these frames returns false and leaves the fields alone, which the preset Stop
        // reveals.
        QTest::newRow("no STX") << F("C<US>Start<ETX>");
        QTest::newRow("unknown kind") << F("<STX>X<US>Start<ETX>");
        QTest::newRow("station's own data frame") << F("<STX>d<US>17<US>3<US><ETX>");
        QTest::newRow("STX alone") << F("<STX>");
    }
    void otherFrames_areIgnored() {
        QFETCH(QByteArray, frame);
        RemoteFields f;
        f.eCommand = HostCommand::Stop;
        QVERIFY(!prepareData(frame, f));
        QCOMPARE(f.eCommand, HostCommand::Stop);
    }

    void malformedParameters_giveError_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("batchNo"); // what batchNo holds afterwards (starts at 9)
        // The count 1 is stored before the pairs are read, so batchNo keeps it when "ten" fails.
        QTest::newRow("packets not a number")
            << F("<STX>P<US>W<US>1<US>50<US>ten<US>3<US>5<US>7<US>60<US>Start<ETX>") << 1;
        // batchNo stays at 9 in every row where the batch count itself is refused.
        QTest::newRow("batches not a number") << F("<STX>P<US>W<US>x<US>3<US>5<US>7<US>60<US>Start<ETX>") << 9;
        QTest::newRow("negative batches") << F("<STX>P<US>W<US>-1<US>3<US>5<US>7<US>60<US>Start<ETX>") << 9;
        // 1021 is one past the number of plan rows, while 1020 parses in the gatherer test below.
        QTest::newRow("more batches than plan rows")
            << F("<STX>P<US>W<US>1021<US>3<US>5<US>7<US>60<US>Start<ETX>") << 9;
        // 4294967297 is 2^32 + 1, which would read as 1 if cut to 32 bits; it is refused instead.
        QTest::newRow("batches beyond 32 bits")
            << F("<STX>P<US>W<US>4294967297<US>3<US>5<US>7<US>60<US>Start<ETX>") << 9;
        QTest::newRow("seeds beyond 32 bits")
            << F("<STX>P<US>W<US>1<US>2147483648<US>10<US>3<US>5<US>7<US>60<US>Start<ETX>") << 1;
        QTest::newRow("negative seeds")
            << F("<STX>P<US>W<US>1<US>-50<US>10<US>3<US>5<US>7<US>60<US>Start<ETX>") << 1;
        // Three batches are announced, but only one pair and then Start follow. The count 3 is
        // therefore stored, and the fault comes while reading the pairs.
        QTest::newRow("fewer pairs than batches") << F("<STX>P<US>W<US>3<US>50<US>10<US>Start<ETX>") << 3;
        // Without a US after 60 the speed field is never closed, so the frame is an error even
        // though the count 0 was already stored.
        QTest::newRow("speed not closed") << F("<STX>P<US>W<US>0<US>3<US>5<US>7<US>60<ETX>") << 0;
        QTest::newRow("no ETX") << F("<STX>P<US>W<US>0<US>3<US>5<US>7<US>60<US>Start") << 0;
        // The body ends before any count, so batchNo is never touched.
        QTest::newRow("empty body") << F("<STX>P<US><ETX>") << 9;
    }
    void malformedParameters_giveError() {
        QFETCH(QByteArray, frame);
        QFETCH(int, batchNo);
        RemoteFields f;
        f.batchNo = 9;
        QVERIFY(prepareData(frame, f));
        QCOMPARE(f.eCommand, HostCommand::Error);
        QCOMPARE(f.batchNo, batchNo);
    }

    void parameters_keepFieldsTakenBeforeTheFault() {
        RemoteFields f;
        prepareData(F("<STX>P<US>W<US>2<US>50<US>10<US>bad<US>4<US>3<US>5<US>7<US>60<US>Start<ETX>"), f);
        QCOMPARE(f.eCommand, HostCommand::Error);
        QCOMPARE(f.cropName, QString("W"));
        // Both arrays are sized to the count before the pairs are read, so the second slot, never
        // filled, stays at 0.
        QCOMPARE(f.Amount, (std::vector<int>{50, 0}));
        QCOMPARE(f.packetNo, (std::vector<int>{10, 0}));
    }

    void parameters_withNoBatches_giveEmptyArrays() {
        RemoteFields f;
        // The stale values show that a count of 0 empties the arrays rather than leaving them as
        // they were.
        f.packetNo = {1, 2};
        f.Amount = {3, 4};
        prepareData(F("<STX>P<US>Corn<US>0<US>3<US>5<US>7<US>60<US>Start<ETX>"), f);
        QCOMPARE(f.eCommand, HostCommand::Start);
        QCOMPARE(f.batchNo, 0);
        QVERIFY(f.hasPlan);
        QVERIFY(f.packetNo.empty());
        QVERIFY(f.Amount.empty());
    }

    void parameters_commandTextIsTakenAsItStands() {
        // "M" only means a speed in a command frame; US before ETX joins the text.
        const RemoteFields f = parsed(F("<STX>P<US>W<US>0<US>3<US>5<US>7<US>60<US>M80<US><ETX>"));
        QCOMPARE(f.eCommand, HostCommand::Unknown); // not a speed: the text is "M80<US>"
        QCOMPARE(f.speed, QString("60"));
    }

    void numbers_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << QByteArray("50") << true << 50;
        // Spaces and tabs around the digits are trimmed, but a blank between digits fails, as a
        // row below shows.
        QTest::newRow("blanks around") << QByteArray("  7 \t") << true << 7;
        QTest::newRow("plus") << QByteArray("+3") << true << 3;
        QTest::newRow("minus") << QByteArray("-3") << true << -3;
        QTest::newRow("int max") << QByteArray("2147483647") << true << 2147483647;
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int, so
        // -2147483648 would not be an int expression.
        QTest::newRow("int min") << QByteArray("-2147483648") << true << int(-2147483647 - 1);
        QTest::newRow("above int max") << QByteArray("2147483648") << false << 0;
        // Four hundred nines overflow and are refused rather than wrapped.
        QTest::newRow("very long") << QByteArray(400, '9') << false << 0;
        QTest::newRow("empty") << QByteArray("") << false << 0;
        QTest::newRow("sign alone") << QByteArray(" - ") << false << 0;
        QTest::newRow("blank inside") << QByteArray("1 0") << false << 0;
        QTest::newRow("decimal point") << QByteArray("1.5") << false << 0;
    }
    void numbers() {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        const auto n = parseNumber(text);
        QCOMPARE(n.has_value(), ok);
        if (ok)
            QCOMPARE(*n, value);
    }

    void handshake_answersEnqOnlyUntilConnected() {
        Gatherer g;
        auto r = g.take(F("x<STX>C<US>Start<ETX>")); // nothing is kept before the connection
        QVERIFY(!r.frame);
        // Nothing is answered either, since no ENQ has come yet.
        QVERIFY(!r.sendAck);
        r = g.take(F("<ENQ>"));
        QVERIFY(r.sendAck);
        QVERIFY(!r.connected);
        r = g.take(F("<ACK>"));
        QVERIFY(r.connected);
        QVERIFY(g.connected());
        // Once the link is connected, an ENQ is no longer answered.
        r = g.take(F("<ENQ>"));
        QVERIFY(!r.sendAck);
        QVERIFY(!r.connected);
    }

    // ENQ and ACK bytes in line noise once made the connection, and the real host's ENQ then went
    // unanswered. Each item is one read; the answer goes out after the read that held the ENQ.
    void handshake_onlyInTheProtocolsOrder_data() {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<bool>("connected");
        // A connection needs the first byte after the answered ENQ to be an ACK, arriving in a
        // later read.
        QTest::newRow("ENQ, then ACK") << QList<QByteArray>{F("<ENQ>"), F("<ACK>")} << true;
        // The repeated ENQ is answered again, and the ACK right after it connects.
        QTest::newRow("host asks again before it hears the answer")
            << QList<QByteArray>{F("<ENQ>"), F("<ENQ>"), F("<ACK>")} << true;
        // In the first read the ACK follows 'q' rather than the ENQ and shares its read, so it
        // does not connect; the clean pair that follows still does.
        QTest::newRow("a real exchange after noise")
            << QList<QByteArray>{F("\x7f<ACK>\x15<ENQ>q<ACK>"), F("<ENQ>"), F("<ACK>")} << true;
        QTest::newRow("ACK without ENQ") << QList<QByteArray>{F("<ACK>"), F("<ACK>")} << false;
        QTest::newRow("ACK before ENQ, one read") << QList<QByteArray>{F("<ACK><ENQ>")} << false;
        // The answer to this ENQ goes out only after the read, so the ACK in the same read came
        // before the answer.
        QTest::newRow("ENQ and ACK in one read, before the answer went out")
            << QList<QByteArray>{F("<ENQ><ACK>")} << false;
        QTest::newRow("noise with both") << QList<QByteArray>{F("~<ENQ>zz<ACK>k")} << false;
        // The 'x' arrives between the answer and the ACK, so the ACK no longer counts.
        QTest::newRow("noise between the answer and ACK")
            << QList<QByteArray>{F("<ENQ>"), F("x<ACK>")} << false;
        QTest::newRow("noise after the answer, then ACK alone")
            << QList<QByteArray>{F("<ENQ>"), F("x"), F("<ACK>")} << false;
    }
    void handshake_onlyInTheProtocolsOrder() {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(bool, connected);
        Gatherer g;
        for (const QByteArray& read : reads)
            g.take(read);
        QCOMPARE(g.connected(), connected);
        // Unconnected, the next ENQ is still answered.
        if (!connected)
            QVERIFY(g.take(F("<ENQ>")).sendAck);
    }

    // The plan's limit is its number of batches: a full plan of any numbers is gathered whole, and a
    // frame too long for any plan is refused, not dropped without a word.
    void gatherer_takesAFullPlanAndRefusesLongerFrames_data() {
        QTest::addColumn<int>("batches");
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("parsed");
        // 1020 batches of two 12-byte fields each make about 24,480 bytes, and the frame is still
        // gathered whole.
        QTest::newRow("1020 batches of 11-character numbers") << 1020 << QByteArray(" 2147483647") << true;
        QTest::newRow("1020 batches of small numbers") << 1020 << QByteArray("6500") << true;
        // 2000 batches fit the gathering limit but exceed the batch count prepareData accepts, so
        // the frame is gathered and then gives Error.
        QTest::newRow("2000 batches, 12 KB") << 2000 << QByteArray("5") << true;
        // 5000 batches of two 11-byte fields make 110,000 bytes, beyond any plan's limit, so the
        // gatherer refuses the frame and says so.
        QTest::newRow("5000 batches of long numbers") << 5000 << QByteArray("2147483647") << false;
    }
    void gatherer_takesAFullPlanAndRefusesLongerFrames() {
        QFETCH(int, batches);
        QFETCH(QByteArray, number);
        QFETCH(bool, parsed);
        QByteArray frame = F("<STX>P<US>Corn<US>") + QByteArray::number(batches) + US;
        for (int i = 0; i < batches; ++i)
            frame += number + US + number + US;
        frame += F("3<US>5<US>7<US>60<US>Start<ETX>");
        Gatherer g = connectedGatherer();
        const auto r = g.take(frame);
        QCOMPARE(r.frame.has_value(), parsed);
        QCOMPARE(r.refused, !parsed);
        if (parsed) {
            RemoteFields f;
            QVERIFY(prepareData(*r.frame, f));
            QCOMPARE(f.eCommand, batches <= kMaxBatches ? HostCommand::Start : HostCommand::Error);
            if (batches <= kMaxBatches)
                QCOMPARE(int(f.Amount.size()), batches);
        }
        // A frame of another kind that grows too long is simply dropped.
        QByteArray other = F("<STX>Q<US>");
        // kMaxGather + 1 bytes after the header take this frame past the gathering limit.
        other += QByteArray(kMaxGather + 1, 'x');
        // The same gatherer goes on after the refusal above, and an overflowing frame of another
        // kind is reported as dropped.
        const auto o = g.take(other);
        QVERIFY(o.dropped);
        QVERIFY(!o.refused);
    }

    void handshake_frameRightBehindAck_isKept() {
        Gatherer g;
        g.take(F("<ENQ>"));
        // The bytes after the ACK in the connecting read are gathered at once as a frame.
        const auto r = g.take(F("<ACK><STX>C<US>Start<ETX>"));
        QVERIFY(r.connected);
        QCOMPARE(*r.frame, F("<STX>C<US>Start<ETX>"));
    }

    void gatherer_assemblesFrameFromPieces() {
        Gatherer g = connectedGatherer();
        const QByteArray frame = F("<STX>P<US>W<US>1<US>50<US>10<US>3<US>5<US>7<US>60<US>Start<ETX>");
        for (int i = 0; i < frame.size() - 1; ++i) {
            QVERIFY(!g.take(frame.mid(i, 1)).frame);
            // offset counts the bytes held so far, and it returns to 0 once ETX closes the frame.
            QCOMPARE(g.offset(), i + 1);
        }
        const auto r = g.take(frame.right(1));
        QVERIFY(r.frame);
        QCOMPARE(*r.frame, frame);
        QCOMPARE(g.offset(), 0);
    }

    void gatherer_keepsTheStartOfTheNextFrame() {
        // ETX and the next frame's first piece arrive in one read: neither frame is lost.
        Gatherer g = connectedGatherer();
        g.take(F("<STX>C<US>St"));
        // The bytes after the ETX are kept as the start of the next gathering.
        auto r = g.take(F("op<ETX><STX>C<US>Sta"));
        QCOMPARE(*r.frame, F("<STX>C<US>Stop<ETX>"));
        r = g.take(F("rt<ETX>"));
        QCOMPARE(*r.frame, F("<STX>C<US>Start<ETX>"));
    }

    void gatherer_twoFramesTogether_lastStxWins() {
        Gatherer g = connectedGatherer();
        const auto r = g.take(F("<STX>C<US>Stop<ETX><STX>C<US>Start<ETX>"));
        QCOMPARE(*r.frame, F("<STX>C<US>Start<ETX>"));
    }

    void gatherer_dropsOverlongGathering() {
        Gatherer g = connectedGatherer();
        QByteArray flood = F("<STX>C<US>");
        flood += QByteArray(kMaxGather + 10, 'x');
        const auto r = g.take(flood);
        QVERIFY(r.dropped);
        // After the drop, the gatherer holds no more than its limit.
        QVERIFY(g.offset() <= kMaxGather);
        // The tail of the flood ends at ETX without its STX: nothing to parse, and the next frame is fine.
        QVERIFY(!g.take(F("xx<ETX>")).frame);
        QCOMPARE(*g.take(F("<STX>C<US>Start<ETX>")).frame, F("<STX>C<US>Start<ETX>"));
    }

    void stationReader_readsAckAndFramesInPieces() {
        StationReader reader;
        // The ACK is reported at once as an item of its own, while the partial data frame waits
        // for its ETX.
        auto items = reader.take(F("<ACK><STX>d<US>1"));
        QCOMPARE(items.size(), size_t(1));
        QVERIFY(items[0].ack);
        // Each complete frame in the read becomes one item, in order, and the data frame's text
        // joins the "1" from the earlier read.
        items = reader.take(F("7<US>3<US><ETX><STX>c<US>Full<US><ETX><STX>z<ETX>"));
        QCOMPARE(items.size(), size_t(3));
        QVERIFY(items[0].frame);
        QCOMPARE(items[0].frame->kind, StationFrame::Data);
        QCOMPARE(items[0].frame->text, QString("17"));
        QCOMPARE(items[0].frame->packet, 3);
        QCOMPARE(items[1].frame->kind, StationFrame::Event);
        QCOMPARE(items[1].frame->text, QString("Full"));
        QVERIFY(!items[2].frame); // not a station frame, still reported with its bytes
        QCOMPARE(items[2].raw, F("<STX>z<ETX>"));
    }

    void readable_namesControlCharacters() {
        QCOMPARE(readable(F("<STX>C<US>Start<ETX>")), QString("<STX>C<US>Start<ETX>"));
        // Bytes without a name appear as two lowercase hex digits in angle brackets.
        QCOMPARE(readable(QByteArray("\x01\xff", 2)), QString("<01><ff>"));
    }
};

// QTEST_APPLESS_MAIN creates no application object, and these tests call the protocol functions
// directly.
QTEST_APPLESS_MAIN(RemoteProtocolTest)
#include "tst_remoteprotocol.moc"
