#pragma once

#include "platform/widgets/DialogResult.h"

#include <QDialog>

// What the touch dialogs share: ShowDialog runs the dialog modally and answers with the result of
// the button that ended it, Escape or any other cancel request answers Cancel, and the window is
// centred over its opener when shown.
class TouchDialog : public QDialog {
    Q_OBJECT
public:
    explicit TouchDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // None when the dialog was closed without an answer.
    virtual DialogResult ShowDialog();
    DialogResult dialogResult() const { return m_result; }

public slots:
    void reject() override; // acts as "Cancel"

protected:
    void showEvent(QShowEvent* event) override;

    // Keeps the answer and closes with exitCode(result).
    virtual void finish(DialogResult result);
    // The code exec() returns and finished() carries: Accepted for OK, else Rejected.
    virtual int exitCode(DialogResult result) const;

    DialogResult m_result = DialogResult::None;
};
