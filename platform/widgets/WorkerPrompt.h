#pragma once

#include <QDialog>
#include <functional>
#include <memory>

// A window that a worker thread puts up and waits for. The window itself lives on the interface
// thread (widgets may not live anywhere else); the worker blocks in run() until it closes, and any
// thread can take it down with close() (the station's Fclose), which returns once it has closed.
// The window is not modal: like a prompt on a thread of its own, it blocks only the worker.
class WorkerPrompt {
public:
    using Factory = std::function<QDialog*()>;
    using Closed = std::function<void(QDialog* dialog, int result)>;

    WorkerPrompt();

    // Worker side. make() builds the window on the interface thread; it is shown on top and the
    // caller waits until it closes. onClosed runs on the interface thread as it closes, before the
    // window is released, so results can be read from it. Returns the dialog's result code, or -1
    // when it was never shown (closed before it came up, or the station is closing).
    int run(Factory make, Closed onClosed = {});

    // Fclose. Any thread; returns after the window has closed. A window not yet shown never shows.
    void close();

    bool isOpen() const;

    // Closes every prompt that is up (interface thread), as the station does when it closes: the
    // workers waiting for them go on.
    static void closeAll();

private:
    struct State;
    std::shared_ptr<State> d;
};
