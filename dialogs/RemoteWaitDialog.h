#pragma once

#include "dialogs/TouchDialog.h"

#include <QString>
#include <functional>

class QLabel;
class QPushButton;

// The remote mode's waiting dialog: a text and "Cancel". Shown for a connect thread (see
// WorkerPrompt); the program takes it down with Fclose, the operator with "Cancel".
class RemoteWaitDialog : public TouchDialog {
    Q_OBJECT
public:
    using closeFormDelegate = std::function<void()>;

    explicit RemoteWaitDialog(const QString& strLabel, QWidget* parent = nullptr);

    QString strLabel;
    QLabel* label1;
    QPushButton* button1;
    // Closes the dialog; another thread has it carried out on the dialog's thread.
    closeFormDelegate Fclose;

    void closeD();
};
