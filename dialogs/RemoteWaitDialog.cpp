/*
 * Builds the remote-wait dialog: a centred 16-point label with the given text, over a centred
 * "Cancel" button. Both the button and Fclose (through closeD) end the dialog with
 * DialogResult::Cancel, so the result alone cannot tell who closed it.
 */
#include "dialogs/RemoteWaitDialog.h"

#include "dialogs/TouchStyle.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RemoteWaitDialog::RemoteWaitDialog(const QString& text, QWidget* parent) : TouchDialog(parent), strLabel(text) {
    setObjectName("Remote");
    setWindowTitle("Remote");
    QFont big = font();
    big.setPointSize(16);

    label1 = new QLabel(strLabel, this);
    label1->setObjectName("label1");
    label1->setFont(big);
    label1->setAlignment(Qt::AlignCenter);

    button1 = new QPushButton("Cancel", this);
    button1->setObjectName("button1");
    button1->setFont(big);
    button1->setMinimumSize(touch::px(160), touch::px(60));
    connect(button1, &QPushButton::clicked, this, [this] { finish(DialogResult::Cancel); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(button1, 0, Qt::AlignHCenter);
    resize(420, 180);

    // Fclose calls closeD directly and switches no thread itself, so whoever calls it from another
    // thread must have it run on the dialog's thread.
    Fclose = [this] { closeD(); };
}

void RemoteWaitDialog::closeD() {
    finish(DialogResult::Cancel);
}
