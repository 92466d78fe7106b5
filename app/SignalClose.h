#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM and SIGINT (a kiosk service stopping the station, Ctrl+C on a console) into a call on
// the interface thread, through a self-pipe watched by a socket notifier: the signal handler itself
// only writes one byte. One instance at a time; the default handlers come back when it goes.
class SignalClose : public QObject {
    Q_OBJECT
public:
    explicit SignalClose(std::function<void()> onSignal, QObject* parent = nullptr);
    ~SignalClose() override;

    bool installed() const { return m_installed; }

private:
    void readSignal();

    std::function<void()> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};
