/*
 * Installs an event filter on a line edit that catches Return and Enter key presses, passes the
 * box's current text to a callback and swallows the key. Every other event goes on unchanged.
 */
#include "dialogs/EnterKey.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class EnterFilter : public QObject {
public:
    // Parented to the entry, the filter is deleted together with the line edit.
    EnterFilter(QLineEdit* entry, std::function<void(const QString&)> action)
        : QObject(entry), m_entry(entry), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_entry && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_action(m_entry->text());
                // Returning true stops the key before the line edit and the dialog see it.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* m_entry;
    std::function<void(const QString&)> m_action;
};

} // namespace

namespace touch {

void onEnter(QLineEdit* entry, std::function<void(const QString& text)> action) {
    entry->installEventFilter(new EnterFilter(entry, std::move(action)));
}

} // namespace touch
