#include "platform/Services.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    services::setShutdown(services::systemShutdown());
    QLabel placeholder("Zolt Seed Counter Version 1.0         Vostrelan Inc.");
    placeholder.showMaximized();
    return app.exec();
}
