#pragma once

#include <QString>
#include <functional>

class QWidget;
class SettingsStore;

// The authorized-code prompt in front of every protected action:
//   1. the operator is already authorized (isAutho): go ahead;
//   2. otherwise AccessCodeDialog asks for the code; Cancel drops the action without a message;
//   3. the code becomes authoCode_input and isAutho is asked again; if it still fails, the notice
//      wrongCodeNotice is shown (nothing when it is empty) and the action is dropped.
// True when the action may go ahead. Any thread: from a worker it runs on the interface thread and
// the worker waits.
inline const QString kWrongAuthoCode = QStringLiteral("Wrong Authorized Code !");

bool authoPrompt(SettingsStore& store, QWidget* opener = nullptr,
                 const QString& wrongCodeNotice = kWrongAuthoCode);

// The same with the store's test and field handed in as functions.
bool authoPrompt(const std::function<bool()>& isAutho,
                 const std::function<void(const QString&)>& setCodeInput, QWidget* opener = nullptr,
                 const QString& wrongCodeNotice = kWrongAuthoCode);
