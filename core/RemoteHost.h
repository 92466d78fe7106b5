#pragma once

#include "devices/RemoteProtocol.h"

#include <QString>
#include <QtGlobal>

// What the remote counting engine needs from the remote mode: the host's pending command and plan,
// the frames to the host, the waiting dialog, and leaving the remote mode. The remote mode (app/)
// implements it over the link; tests implement it in memory.
class RemoteHost {
public:
    struct Command {
        remoteprotocol::HostCommand command = remoteprotocol::HostCommand::None;
        quint64 serial = 0; // clearing by serial never drops a newer command
    };

    virtual ~RemoteHost() = default;

    virtual Command pendingCommand() = 0;
    virtual void clearCommand(quint64 serial) = 0;
    virtual remoteprotocol::RemoteFields fields() = 0;
    // One frame to the host: a data frame for "Data" (count, packet), an event frame otherwise.
    virtual void send(const QString& str1, const QString& str2, int val) = 0;

    // The waiting dialog, shown on a connect thread; closing waits for that thread. Any thread.
    virtual void showWaiting(const QString& text) = 0;
    virtual void closeWaiting() = 0;
    // The operator cancelled a waiting dialog or pressed "Exit".
    virtual bool operatorLeft() = 0;
    // lbConnect := true: the host's command is taken, the operator's cancel of a closed dialog is past.
    virtual void confirmConnected() = 0;

    // Adds the rows of the host's plan (in the mode already chosen) and arms the card for the first.
    virtual void newPlanRows(const remoteprotocol::RemoteFields& plan) = 0;
    // Leaves the remote mode (false) or swaps the screen between totalize and batch (true).
    virtual void backToMain(bool swapLayout) = 0;
};
