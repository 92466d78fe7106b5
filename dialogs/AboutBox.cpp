/*
 * The About dialog: four centred labels, three of them built from the class constants. ShowDialog
 * centres it over the opener, runs it modally and maps Accepted to OK and any other end to Cancel.
 */
#include "dialogs/AboutBox.h"

#include "dialogs/TouchStyle.h"

#include <QLabel>
#include <QVBoxLayout>

About::About(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(touch::windowFlags(true));
    setModal(true);
    setFont(touch::largeFont());

    lblTitle = new QLabel(QString::fromLatin1(kTitle), this);
    lblTitle->setFont(touch::largeFont(touch::kTextPt + 8, true));
    lblVersion = new QLabel(QStringLiteral("Version %1").arg(QLatin1String(kVersion)), this);
    lblDate = new QLabel(QString::fromLatin1(kDate), this);
    auto* company = new QLabel(QStringLiteral("Vostrelan Inc"), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 36, 48, 36);
    layout->setSpacing(16);
    for (QLabel* l : {lblTitle, lblVersion, lblDate, company}) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
}

DialogResult About::ShowDialog() {
    touch::centreOver(this, touch::openerOf(this));
    return exec() == QDialog::Accepted ? DialogResult::OK : DialogResult::Cancel;
}
