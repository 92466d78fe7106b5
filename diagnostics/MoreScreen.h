#pragma once

#include "dialogs/TouchDialog.h"

#include <QChar>
#include <QString>

class CounterCard;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsStore;

// The More screen of the counting screen: main valve toggle, zeroing the count, and the way back to
// the home page. iFlag and iLogFlag tell the counting screen that "Home Page" closed it.
class MoreScreen : public TouchDialog {
    Q_OBJECT
public:
    explicit MoreScreen(SettingsStore* spData = nullptr, QWidget* parent = nullptr);

    // Keeps the card; a mode of '1' to '4' disables "Zero", the valve button and the count box.
    void setPara(CounterCard* myP, QChar mode);
    // 2: shown open; 4: shown closed; anything else changes nothing.
    void valveState(int iValve);

    // Cancel unless "Home Page" closed it.
    DialogResult ShowDialog() override;

    QString valueZer() const;
    void setvalueZer(const QString& v);

    CounterCard* myCard = nullptr;
    SettingsStore* spData = nullptr;
    bool iFlag = false;
    bool iLogFlag = false;

    QLabel* lblValve;
    QPushButton* btValve;
    QPushButton* btZero;
    QLineEdit* tbCount;
    QPushButton* btHome;
    QPushButton* btExit;

    void toggleValve();
    void zeroCount();
    void homePage();

public slots:
    void reject() override; // closes without an answer; ShowDialog makes it Cancel

private:
    void showValve(bool open);
};
