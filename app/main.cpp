#include "app/Form1.h"
#include "app/SignalClose.h"
#include "app/StationTrace.h"
#include "platform/widgets/Services.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    services::setShutdown(services::systemShutdown());
    stationtrace::start();
    Form1 form;
    // A service stop closes the window the ordinary way, so the results and inventory are written.
    SignalClose stopSignals([&form] { form.close(); });
    form.show();
    app.exec();
    return 0;
}
