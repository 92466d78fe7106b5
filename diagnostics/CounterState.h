#pragma once

#include "dialogs/TouchDialog.h"
#include "platform/Worker.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>

class CounterCard;
class QLabel;
class QPushButton;
class SetupField;
class SettingsStore;

// The Counter State screen: works the card directly outside a count (feed speed, main valve, valve
// delay) and shows the discharge gate and a hand-drop count, kept current by the read thread
// "Read Count Thread". The thread ends when the screen closes; closing waits for it. ShowDialog: OK
// when left by "Exit", Cancel when the window was closed any other way.
class CounterState : public TouchDialog {
    Q_OBJECT
public:
    static constexpr int kMaxSpeed = 200;
    static constexpr int kMinDelay = 10;
    static constexpr int kMaxDelay = 1000;

    // Starts the read thread, which begins 100 ms later.
    CounterState(SettingsStore* spData, CounterCard* card, QWidget* parent = nullptr);
    ~CounterState() override;

    // The whole visit from the start screen: fills the screen from the store and the card, shows it,
    // stores and sends the new valve delay after "Exit", and always stops the feeder afterwards.
    // The caller has set the counting engine idle.
    static DialogResult openScreen(SettingsStore& store, CounterCard& card, QWidget* parent = nullptr);

    // The display text of a valve state.
    static QString valveText(int state);

    QString turntableSpeed() const;
    void setturntableSpeed(const QString& v);
    QString valveState() const;
    void setvalveState(const QString& v);
    QString envelopeState() const;
    void setenvelopeState(const QString& v);
    QString delayTime() const;
    void setdelayTime(const QString& v);

    SettingsStore* spData;
    CounterCard* counterCard;
    Worker countThread;
    std::atomic<bool> iFlag{true}; // the read thread runs while this holds

    SetupField* tbSpeed;
    QPushButton* btIncrease;
    QPushButton* btDecrease;
    QPushButton* btStop;
    QPushButton* btMainValve;
    QLabel* lblValveState;
    QLabel* lblGateState;
    SetupField* lblnDelay;
    QLabel* lblCount;
    QPushButton* btZero;
    QPushButton* btExit;

    void editSpeed();
    void increaseSpeed();
    void decreaseSpeed();
    void stopFeeder();
    void toggleValve();
    void editDelay();
    void zeroCount();

    // Ends the read thread and waits for it (serving its hand-overs meanwhile). Idempotent.
    void stopReading();

public slots:
    void done(int r) override;

private:
    void readLoop();
    // Waits up to ms; true when the screen is closing.
    bool waitStop(int ms);

    std::mutex m_stopMutex;
    std::condition_variable m_stopCv;
    bool m_stop = false; // guarded by m_stopMutex
    std::atomic<int> m_lastCount{0};
};
