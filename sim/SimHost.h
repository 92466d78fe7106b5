#pragma once

#include "devices/RemoteHostScript.h"
#include "devices/RemoteProtocol.h"
#include "sim/Pty.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A simulated host computer on a pseudo-terminal (the station opens devicePath() as its COM3). A
// reader thread records every item the station sends; the host's frames go out from any thread, or
// from a script run on a thread of its own.
class SimHost {
public:
    using Item = remoteprotocol::StationReader::Item;

    SimHost() = default;
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    bool start(QString* error = nullptr);
    void stop();
    QString devicePath() const { return m_pty.slavePath(); }

    bool send(const QByteArray& bytes);
    bool enq() { return send(QByteArray(1, remoteprotocol::ENQ)); }
    bool ack() { return send(QByteArray(1, remoteprotocol::ACK)); }
    bool command(const QString& text) { return send(remoteprotocol::commandFrame(text)); }
    bool parameters(const remoteprotocol::Parameters& p) { return send(remoteprotocol::parametersFrame(p)); }

    // Everything the station sent so far, in order.
    std::vector<Item> items() const;
    int acks() const;
    QStringList events() const;
    // Data frames as "count/packet".
    QStringList data() const;
    // Waits (without spinning) until pred holds for the items; false on timeout.
    bool waitFor(const std::function<bool(const std::vector<Item>&)>& pred, int timeoutMs) const;
    bool waitForEvent(const QString& name, int timeoutMs) const;

    // Runs a script on a thread of its own; each record goes to onRecord (on that thread).
    void runScript(std::vector<remotehost::Step> steps, std::function<void(const remotehost::Record&)> onRecord);
    bool scriptRunning() const { return m_scriptRunning.load(); }
    // The outcome of the last script, once it ended.
    remotehost::Outcome scriptOutcome() const { return remotehost::Outcome(m_scriptOutcome.load()); }

private:
    class ItemWire;
    void readLoop();

    Pty m_pty;
    std::thread m_reader;
    std::thread m_script;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_scriptRunning{false};
    std::atomic<int> m_scriptOutcome{0};
    int m_wakeRead = -1;
    int m_wakeWrite = -1;

    std::mutex m_writeMutex;
    mutable std::mutex m_mutex; // guards m_items
    mutable std::condition_variable m_arrived;
    std::vector<Item> m_items;
};
