#pragma once

// Reaches a window's controls the way the accessibility robot does: by the control's object name, not
// through the window's members. A name that is not there is a broken test, so it stops the run with
// the name instead of handing back a null pointer.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QtGlobal>

namespace controls {

template <class T>
T* find(const QObject& root, const char* name) {
    T* c = root.findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control named %s under %s", name, qPrintable(root.objectName()));
    return c;
}

} // namespace controls

inline QPushButton* button(const QObject& root, const char* name) {
    return controls::find<QPushButton>(root, name);
}
inline QLabel* label(const QObject& root, const char* name) {
    return controls::find<QLabel>(root, name);
}
inline QLineEdit* lineEdit(const QObject& root, const char* name) {
    return controls::find<QLineEdit>(root, name);
}
inline QMenu* menu(const QObject& root, const char* name) {
    return controls::find<QMenu>(root, name);
}
inline QAction* action(const QObject& root, const char* name) {
    return controls::find<QAction>(root, name);
}
