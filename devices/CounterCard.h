#pragma once

#include "devices/CardLink.h"
#include "devices/CardSilence.h"
#include "platform/SerialPort.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

Q_DECLARE_LOGGING_CATEGORY(lcCard)

// Raised by InitCom when the card's port cannot be opened; the message says why.
class CardPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Driver of the counter card on the first serial port.
//
// Every operation but Ping is one locked exchange: one request frame, one reply frame. Any thread may
// call them; one exchange runs at a time. The lock starts taken: until releaseExchangeLock() runs for
// the first time every exchange fails at once with its failure result. An exchange whose reply does not
// come gives up after replyTimeoutMs() with its failure result.
//
// Failure results: -1 for GetCount, GetSpeed, SetSpeed, GetCloseDelay; false for the status
// operations; 0 for SetCloseDelay, GetValveState, readADC; 2 for GetEnvelopeSensorState.
class CounterCard : public CardLink {
public:

    explicit CounterCard(std::unique_ptr<ISerialPort> port = makeSerialPort(), QString portName = "COM1");
    ~CounterCard(); // does not close the port (its owner does)
    CounterCard(const CounterCard&) = delete;
    CounterCard& operator=(const CounterCard&) = delete;

    // Opens the port at 115200 8N1. Throws CardPortError when it cannot be opened.
    bool InitCom();
    // Checks that the card answers; always takes the whole window of one to two seconds. No lock.
    bool Ping();
    // The start-up's single set of myResetEvent: lets exchanges run. Releasing again changes nothing.
    void releaseExchangeLock();
    bool isOpen() const;
    void close();
    // The port lost its device (it reopens the same port by itself once the device is back), or the card
    // has given no valid reply for a while (CardSilence: back with its next answer).
    bool linkLost() const override;
    int linkReturns() const override;

    // Command table.
    bool GetDIOState();                                     // 3
    bool SetDO(quint8 doIndex, quint8 value);               // 4
    bool SetDAC(quint8 adc_Index, int value);               // 5
    int readADC(quint8 Channel);                            // 6
    bool ADC_DAC_Calib();                                   // 7 (first read after 500 ms)
    int SetSpeed(const QString& sSpeed) override;                    // 16; -1 also for text that is not a number
    int GetSpeed() override;                                         // 17
    int GetCount() override;                                         // 18
    bool SetCount(int desiredPulseCount) override;                   // 19
    bool CloseValve() override;                                      // 20, then SetDO(1, 0)
    bool CloseValveAtCount(int desiredCount);               // 21, then SetDO(1, 0)
    bool CloseValveAtCountAndZeroCounter(int desiredCount) override; // 22, then SetDO(1, 0)
    bool OpenValve() override;                                       // 23, then SetDO(0, 0)
    int GetValveState() override;                                    // 24
    int GetEnvelopeSensorState() override;                           // 25: 0 closed, 1 opened, 2 no valid answer
    int SetCloseDelay(int delayMs) override;                         // 27: 1 / 0
    int GetCloseDelay();                                    // 28

    // Remembered valve state (0, 2 or 4) and chamber flag (1 = a counted sample waits). No exchange.
    int ValveState() const override { return iValveState.load(); }
    void setValveState(int state) override { iValveState.store(state); }
    int Chamber() const override { return iFull.load(); }
    void setChamber(int full) override { iFull.store(full); }

    // Digital image from the last GetDIOState (D_Output_State_High is always 0).
    quint8 D_Input_State_High() const { return m_dInputHigh.load(); }
    quint8 D_Input_State_Low() const { return m_dInputLow.load(); }
    quint8 D_Output_State_High() const { return m_dOutputHigh.load(); }
    quint8 D_Output_State_Low() const { return m_dOutputLow.load(); }

    // Request frames; both remember the frame's length in cmdSend().
    QByteArray MsgToBytes(int cmd, int seque, int data);
    QByteArray MsgToBytes_ADC_DAC(int cmd, int seque, quint8 adc_Index, int date);
    int cmdSend() const { return m_cmdSend.load(); }

    // Takes the next whole reply frame from the bytes received so far into replyFrame(); a frame that
    // arrives in pieces is gathered over several calls.
    bool ReadData();
    QByteArray replyFrame() const;

    // Sequence number of the last exchange (0..255).
    int seq() const { return m_seq.load(); }

    // How long an exchange waits for its reply after sending (default 1000 ms).
    int replyTimeoutMs() const { return m_replyTimeoutMs.load(); }
    void setReplyTimeoutMs(int ms) { m_replyTimeoutMs.store(ms); }

private:
    enum class Check { Status, ValveByte };

    // One locked exchange; false when it failed (no reply, bad status, five stale replies, no lock).
    bool exchange(const std::function<QByteArray(int seq)>& build, int firstWaitMs, Check check,
                  QByteArray* reply);
    bool exchange(int cmd, int data, QByteArray* reply = nullptr, Check check = Check::Status);
    bool takeLock();
    void giveLock();
    void timeOut(const char* what);
    bool waitForReply(qint64 deadlineMs);
    // Forgets the bytes of an earlier reply that never came whole.
    void dropPartialReply();

    std::unique_ptr<ISerialPort> mySerialPort;
    QString m_portName;

    // The exchange lock (myResetEvent): closed until the first release, then one exchange at a time.
    std::mutex m_lockMutex;
    std::condition_variable m_lockFree;
    bool m_lockOpened = false;
    bool m_lockBusy = false;
    bool m_screenExchange = false; // the interface thread is inside an exchange (its thread only)

    // Exchanges without a valid reply; guarded by m_silenceMutex (read by any thread).
    mutable std::mutex m_silenceMutex;
    CardSilence m_silence;

    std::atomic<int> m_cmdSend{0};
    mutable std::mutex m_bufMutex; // guards buf1 and m_rx
    QByteArray buf1;
    QByteArray m_rx; // bytes received and not yet taken as a frame
    std::atomic<int> m_seq{0};
    std::atomic<int> m_replyTimeoutMs{1000};

    std::atomic<quint8> m_dInputHigh{0};
    std::atomic<quint8> m_dInputLow{0};
    std::atomic<quint8> m_dOutputHigh{0};
    std::atomic<quint8> m_dOutputLow{0};
    std::atomic<int> iValveState{0};
    std::atomic<int> iFull{0};
};
