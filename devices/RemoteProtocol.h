#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// The host link's frames on the third port, as pure functions: no I/O, no threads.
//
// Host to station:
//   STX 'C'|'c' <any> <command text> ETX
//   STX 'P'|'p' <any> crop US B US (seeds US packets US) x B hgap US vgap US sensitivity US speed US
//       <command text> ETX
// Station to host:
//   STX 'd' US <count> US <packet number> US ETX      data
//   STX 'c' US <event name> US ETX                    event
// The character after the kind letter is never examined; '?' anywhere in a host frame is dropped.
namespace remoteprotocol {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ENQ = 0x05;
constexpr char ACK = 0x06;
constexpr char US = 0x1F;

// The plan array holds at most this many rows, one per batch.
constexpr int kMaxBatches = 1020;
// Longest gathering kept without an ETX; more drops it. A plan of kMaxBatches batches whose numbers
// take 11 characters each (a signed 32-bit value) fits, with room for the crop name, the other fields
// and the command: a frame is refused by its number of batches, never cut by its length.
constexpr int kMaxGather = 32 * 1024;
static_assert(kMaxGather >= kMaxBatches * 2 * 12 + 4096);

// The host's commands, told apart once where its frames are parsed. Speed is "M" (its speed is in the
// speed field); Error is a frame that did not parse (or the text "Error"); Unknown is a text that names
// no command (a US before ETX joins the text, so "Start<US>" is one).
enum class HostCommand { None, Start, Stop, Speed, Zero, Dump, Reset, Disconnect, Error, Unknown };

// The command a command text names; "" is None.
HostCommand hostCommand(const QString& text);
// The command as the host writes it, for logs ("M" for Speed, "" for None, "?" for Unknown).
QString commandText(HostCommand command);

// What the host's frames set. eCommand is None when nothing is pending.
struct RemoteFields {
    int batchNo = 0;
    HostCommand eCommand = HostCommand::None;
    QString cropName;
    QString speed;
    QString horigapStr;
    QString vergapStr;
    QString sensitivityStr;
    bool hasPlan = false; // packetNo and Amount exist (a parameter frame came)
    std::vector<int> packetNo;
    std::vector<int> Amount;
};

// A decimal 32-bit integer, optionally signed, optionally with blanks around it.
std::optional<int> parseNumber(const QByteArray& text);

// Applies one gathered frame (from its last STX to the end) to the fields. False when it was ignored
// (no STX, or a kind other than C or P). A fault sets eCommand to Error; fields taken before keep
// their new values.
bool prepareData(const QByteArray& gathered, RemoteFields& fields);

// Gathers the host's characters into frames. Before the connection only the handshake matters, and
// only in the protocol's order: the host's ENQ, the station's ACK (sent once the bytes holding the ENQ
// are taken), then the host's ACK as the first byte after them. Anything else after an ENQ (an ACK in
// the same bytes came before the station's answer) is line noise: the handshake waits for the next
// ENQ.
class Gatherer {
public:
    struct Result {
        bool sendAck = false;                // ENQ seen while not connected
        bool connected = false;              // the host's ACK made the connection now
        std::optional<QByteArray> frame;     // the last frame closed by ETX in these bytes
        bool dropped = false;                // a gathering outgrew kMaxGather
        bool refused = false;                // ... and it was a command or parameter frame
    };

    Result take(const QByteArray& bytes);
    bool connected() const { return m_connected; }
    int offset() const { return int(m_buf.size()); }
    void clear() { m_buf.clear(); }

private:
    bool m_connected = false;
    bool m_answered = false; // the station has answered an ENQ and waits for the host's ACK
    QByteArray m_buf;
};

// Station frames.
QByteArray dataFrame(const QString& count, int packet);
QByteArray eventFrame(const QString& name);
// What sendData builds: a data frame for "Data", an event frame named str1 otherwise.
QByteArray stationFrame(const QString& str1, const QString& str2, int lBatch);

// Host frames (the host-side client and the simulated host).
struct Batch {
    int seeds = 0;
    int packets = 0;
};
struct Parameters {
    QString crop;
    std::vector<Batch> batches;
    QString horizontalGap = "0";
    QString verticalGap = "0";
    QString sensitivity = "0";
    QString speed = "0";
    QString command = "Start";
};
QByteArray commandFrame(const QString& command);
QByteArray parametersFrame(const Parameters& p);

// A station frame as the host reads it.
struct StationFrame {
    enum Kind { Data, Event } kind = Event;
    QString text;   // the count (data) or the event name
    int packet = 0; // data only
};
// Parses one station frame from STX to ETX; nothing when it is not one.
std::optional<StationFrame> parseStationFrame(const QByteArray& frame);

// Cuts the station's frames out of a byte stream on the host side; keeps an unfinished one.
class StationReader {
public:
    struct Item {
        bool ack = false;                    // a lone ACK (handshake answer)
        std::optional<StationFrame> frame;   // a station frame
        QByteArray raw;                      // the bytes it came from
    };
    std::vector<Item> take(const QByteArray& bytes);

private:
    QByteArray m_buf;
};

// Control characters shown by name, for logs: "<STX>C<US>Start<ETX>".
QString readable(const QByteArray& bytes);

} // namespace remoteprotocol
