// A station's shipper alone: journals rows into the outbox of FOLDER and ships them.
//   lab_shipchild FOLDER SOCKET_DIR PORT PASSWORD_FILE DATABASE STATION ROWS
// With ZOLT_LAB_KILL_AFTER_COMMIT=1 it dies by SIGKILL after its first batch's commit.
#include "lab/Shipper.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 8) {
        std::fprintf(stderr, "usage: lab_shipchild FOLDER SOCKET_DIR PORT PASSWORD_FILE DATABASE STATION ROWS\n");
        return 1;
    }
    lab::Settings s;
    s.host = a[2];
    s.port = a[3].toInt();
    s.passwordFile = a[4];
    s.database = a[5];
    s.user = QStringLiteral("zolt");
    s.station = a[6];
    lab::Shipper shipper(s, a[1]);
    for (int i = 1; i <= a[7].toInt(); ++i) {
        journal::Entry e;
        e.countId = 7;
        e.seq = quint64(i);
        e.time = QDateTime::currentDateTime();
        e.operatorName = QStringLiteral("001");
        e.row.checked = true;
        e.row.cells = QStringList{QString::number(i), QStringLiteral("SRC-%1").arg(i), QStringLiteral("Corn")};
        shipper.add(e);
    }
    shipper.start();
    return shipper.waitUntilShipped(std::chrono::seconds(60)) ? 0 : 2;
}
