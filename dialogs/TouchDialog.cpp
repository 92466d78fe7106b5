/*
 * Runs a touch dialog modally: ShowDialog clears m_result and exec() blocks until finish stores
 * the answer; reject sends every cancel through finish as Cancel.
 */
#include "dialogs/TouchDialog.h"

#include "dialogs/TouchStyle.h"

TouchDialog::TouchDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

DialogResult TouchDialog::ShowDialog() {
    // Reset so that a reused dialog closed without finish answers None.
    m_result = DialogResult::None;
    exec();
    return m_result;
}

void TouchDialog::finish(DialogResult result) {
    m_result = result;
    done(exitCode(result));
}

int TouchDialog::exitCode(DialogResult result) const {
    return result == DialogResult::OK ? QDialog::Accepted : QDialog::Rejected;
}

void TouchDialog::reject() {
    finish(DialogResult::Cancel);
}

void TouchDialog::showEvent(QShowEvent* event) {
    touch::capToScreen(this);
    QDialog::showEvent(event);
    touch::centreOver(this, touch::openerOf(this));
}
