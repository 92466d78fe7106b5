#pragma once

#include "devices/RemoteProtocol.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// A host computer's side of the link, driven by a small script: what the simulated host and the
// lab's command-line client both run.
//
// One step per line; '#' starts a comment.
//   connect [seconds]                 ENQ until the station answers ACK, then ACK (default 10 s)
//   params CROP SxP[,SxP...] [speed=60] [sens=5] [hgap=0] [vgap=0] [command=Start]
//                                     parameters: batches of S seeds x P packets; 0x0 is a totalize
//   command TEXT                      a command frame ("Start", "Stop", "M80", ...)
//   wait EVENT [seconds]              until the station sends the event (default 600 s)
//   count N [seconds]                 until a data frame shows a count of N or more
//   pause MS                          waits MS milliseconds, still reading
//   listen [seconds]                  reads until the time is up (0: until the station disconnects)
namespace remotehost {

struct Step {
    enum Kind { Connect, Params, Command, Wait, Count, Pause, Listen } kind = Command;
    remoteprotocol::Parameters params; // Params
    QString text;                      // Command text, Wait event
    int number = 0;                    // Count target, Pause ms
    int timeoutMs = 0;                 // Connect, Wait, Count, Listen (0 for Listen: no end)
    int line = 0;
};

// Parses a script; nothing, with *error naming the line, when a step is not understood.
std::optional<std::vector<Step>> parseScript(const QString& text, QString* error = nullptr);

// Where the host's bytes go and its station frames come from.
class Wire {
public:
    virtual ~Wire() = default;
    virtual bool write(const QByteArray& bytes) = 0;
    // The next item from the station, waiting up to timeoutMs; nothing when none came.
    virtual std::optional<remoteprotocol::StationReader::Item> next(int timeoutMs) = 0;
};

// What the host saw or did, one record per frame.
struct Record {
    QString type; // "sent", "ack", "data", "event", "unknown", "step", "end"
    QString text; // command or event name, count, step source, outcome
    int packet = 0;
    QByteArray raw;
};

enum class Outcome { Done = 0, NoAnswer = 2, Disconnected = 3, TimedOut = 4, WireFault = 5, Stopped = 6 };
QString outcomeName(Outcome o);

class Runner {
public:
    Runner(Wire& wire, std::function<void(const Record&)> onRecord, const std::atomic<bool>* stop = nullptr)
        : m_wire(wire), m_onRecord(std::move(onRecord)), m_stop(stop) {}

    Outcome run(const std::vector<Step>& steps);
    Outcome step(const Step& s);

private:
    bool send(const QByteArray& bytes, const QString& what);
    // Reads until done() holds for an item or timeoutMs pass (<= 0 with forever: no end).
    Outcome readUntil(const std::function<bool(const remoteprotocol::StationReader::Item&)>& done, int timeoutMs,
                      bool endless = false);
    bool stopped() const { return m_stop && m_stop->load(); }

    Wire& m_wire;
    std::function<void(const Record&)> m_onRecord;
    const std::atomic<bool>* m_stop;
};

} // namespace remotehost
