#pragma once

#include "dialogs/TouchDialog.h"

#include <QStringList>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class WorkerPrompt;

// The station's one message box, in three forms chosen by the number of texts:
//   notice   (one text)    button "Exit", long text wrapped after 35 characters;
//   question (two texts)   "Yes" / "No", never wrapped;
//   warning  (three texts) button "Exit", first line on a red band, second text wrapped into the third.
// Large type, no window close control: it is left through its buttons, Enter (Yes / Exit) or, in the
// question form only, Escape (No).
// ShowDialog shows the frame modally on the interface thread and returns Yes or No (None when
// closeFrame ended it).
// exec() and finished() carry int(DialogResult) (OK is 1, as QDialog::Accepted).
class MessagePrompt : public TouchDialog {
    Q_OBJECT
public:
    enum class Form { Notice, Question, Warning };
    using closeFrameDelegate = std::function<void()>;

    static constexpr int kWrapAt = 35;

    explicit MessagePrompt(const QString& strMsg1);
    MessagePrompt(const QString& strMsg1, const QString& strMsg2);
    MessagePrompt(const QString& strMsg1, const QString& strMsg2, const QString& strMsg3);

    Form form() const { return m_form; }

    // Centres the three lines horizontally.
    void lbLocation();
    // Takes the frame down; its result is then None. Interface thread only: other threads use Fclose.
    void closeFrame();

    // Bound to closeFrame. Any thread: runs closeFrame on the interface thread and returns once it ran;
    // does nothing when the frame is already gone.
    closeFrameDelegate Fclose;

    // Builds the form that fits lines.size() (1 to 3 texts; extra texts are ignored).
    static MessagePrompt* create(const QStringList& lines);

    // For a worker thread: puts the frame up through prompt (which another thread may take down with
    // prompt.close()), with its lines centred, and waits until it closes. None when it was taken down
    // or never came up.
    static DialogResult showFromWorker(WorkerPrompt& prompt, const QStringList& lines);

    // Builds, shows modally and discards a frame from any thread; a worker waits until the operator
    // has answered on the interface thread. None when the station is closing.
    static DialogResult showModal(const QStringList& lines);

    QLabel* label1;
    QLabel* label2;
    QLabel* label3;
    QPushButton* btYes;
    QPushButton* btNo;

protected:
    int exitCode(DialogResult result) const override { return int(result); }
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    void reject() override;

private:
    explicit MessagePrompt(Form form);

    Form m_form;
    QFrame* m_band;
};
