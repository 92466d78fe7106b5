#pragma once

// A screen of a chosen size for programs that show the station's windows headless: the offscreen
// platform reads its screens from a JSON file named on the platform argument.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace offscreen {

// Call before the QApplication is made; dir must outlive it. size is "WxH", e.g. "800x600".
inline void useScreen(const QByteArray& size, const QTemporaryDir& dir) {
    const QList<QByteArray> wh = size.split('x');
    bool okW = false, okH = false;
    if (wh.size() == 2) {
        wh[0].toInt(&okW);
        wh[1].toInt(&okH);
    }
    if (!okW || !okH)
        qFatal("a screen size is WxH, not %s", size.constData());
    const QString config = dir.filePath("screen.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(config));
    file.write(QByteArray(R"({"screens": [{"name": "panel", "x": 0, "y": 0, "width": )") + wh[0] +
               R"(, "height": )" + wh[1] + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
}

} // namespace offscreen
