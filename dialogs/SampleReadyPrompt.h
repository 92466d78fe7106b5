#pragma once

#include <QChar>
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class SettingsStore;

// "Sample Ready !": up while a counted sample waits in the chamber, taken down by the counting engine
// when the envelope sensor sees the discharge. In verify mode it also takes the packet's barcode and
// checks it against the source being counted before it tells the operator to discharge.
// Lives on the interface thread; other threads use Fclose and setInf. No buttons; the title bar has
// a close control.
class SampleReadyPrompt : public QDialog {
    Q_OBJECT
public:
    using closeFormDelegate = std::function<void()>;
    using setSampleDelegate = std::function<void(const QString&)>;

    explicit SampleReadyPrompt(SettingsStore& cp, QWidget* parent = nullptr);

    // name "": only "Sample Ready !", the packet counts as identified. "Verify Packet Code !": the
    // packet-code box is shown and identification is due. Any other text goes on the option line.
    void setDia(const QString& name, QChar fM);
    void ShowDialog();
    // True when the packet was identified (or no identification was asked for).
    bool stateBar() const { return bIDFlag; }

    void closeD();
    void setSampleInf(const QString& inf);

    // Any thread: run closeD / setSampleInf on the interface thread and return once they ran.
    closeFormDelegate Fclose;
    setSampleDelegate setInf;

    QLabel* lblSAMPLEREADY;
    QLabel* lblOPTION;
    QLabel* lblPacketCode;
    QLineEdit* tbPacket;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void checkPacketCode();

    SettingsStore& cpData;
    QChar fMode;
    bool bIDFlag = false;
};
