// zolt-remote-host: drives a seed-counting station in remote mode over a serial port.
//
//   zolt-remote-host --port DEVICE [--script FILE | STEP...]
//
// Steps are those of a host script (connect, params, command, wait, count, pause, listen), one per
// argument or one per line of FILE ("-" reads standard input). Every frame sent and received is printed
// as one JSON object per line with a UTC timestamp. Exit codes: 0 all steps done, 1 usage or port
// error, 2 no station answered, 3 station disconnected, 4 a wait timed out, 5 port fault.
#include "devices/RemoteHostScript.h"
#include "platform/SerialPort.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>

using namespace remoteprotocol;
using namespace remotehost;

namespace {

std::atomic<bool> g_stop{false};

void onSignal(int) {
    g_stop.store(true);
}

void print(QJsonObject o) {
    o.insert("t", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

void printRecord(const Record& r) {
    QJsonObject o{{"type", r.type}};
    if (r.type == "data") {
        o.insert("count", r.text);
        o.insert("packet", r.packet);
    } else if (r.type == "event") {
        o.insert("name", r.text);
    } else if (r.type == "sent") {
        o.insert("what", r.text);
        o.insert("frame", readable(r.raw));
    } else if (r.type == "unknown") {
        o.insert("frame", readable(r.raw));
    }
    print(o);
}

// The port as the script sees it: station frames cut out of the bytes as they arrive.
class PortWire : public Wire {
public:
    explicit PortWire(ISerialPort& port) : m_port(port) {}
    bool write(const QByteArray& bytes) override { return m_port.write(bytes) == bytes.size(); }
    std::optional<StationReader::Item> next(int timeoutMs) override {
        if (m_queue.empty() && m_port.waitForBytes(timeoutMs))
            for (auto& i : m_reader.take(m_port.readAvailable(kMaxGather)))
                m_queue.push_back(std::move(i));
        if (m_queue.empty())
            return std::nullopt;
        StationReader::Item i = std::move(m_queue.front());
        m_queue.pop_front();
        return i;
    }

private:
    ISerialPort& m_port;
    StationReader m_reader;
    std::deque<StationReader::Item> m_queue;
};

int usage(const QString& why) {
    std::fprintf(stderr, "zolt-remote-host: %s\nusage: zolt-remote-host --port DEVICE [--script FILE | STEP...]\n",
                 qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString portName;
    QString scriptText;
    bool fromFile = false;
    QStringList stepArgs;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--port" && i + 1 < args.size()) {
            portName = args[++i];
        } else if (args[i] == "--script" && i + 1 < args.size()) {
            const QString name = args[++i];
            QFile f;
            const bool ok = name == "-" ? f.open(stdin, QIODevice::ReadOnly) : (f.setFileName(name), f.open(QIODevice::ReadOnly));
            if (!ok)
                return usage("cannot read " + name);
            scriptText = QString::fromUtf8(f.readAll());
            fromFile = true;
        } else if (args[i] == "--help" || args[i] == "-h") {
            return usage("help");
        } else {
            stepArgs << args[i];
        }
    }
    if (portName.isEmpty())
        return usage("no --port given");
    if (fromFile && !stepArgs.isEmpty())
        return usage("give either --script or steps, not both");
    if (!fromFile)
        scriptText = stepArgs.join('\n');
    QString error;
    const auto steps = parseScript(scriptText, &error);
    if (!steps)
        return usage(error);
    if (steps->empty())
        return usage("no steps");

    auto port = makeSerialPort();
    if (!port->open(portName, SerialSettings{9600, 7, 'O', 1}, &error)) {
        print({{"type", "end"}, {"outcome", "port error"}, {"error", error}, {"code", 1}});
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    PortWire wire(*port);
    Runner runner(wire, printRecord, &g_stop);
    Outcome outcome = Outcome::Done;
    for (const Step& s : *steps) {
        outcome = runner.step(s);
        if (outcome != Outcome::Done) {
            print({{"type", "end"}, {"outcome", outcomeName(outcome)}, {"line", s.line}, {"code", int(outcome)}});
            break;
        }
    }
    if (outcome == Outcome::Done)
        print({{"type", "end"}, {"outcome", outcomeName(outcome)}, {"code", 0}});
    port->close();
    return outcome == Outcome::Stopped ? 130 : int(outcome);
}
