/*
 * Converts between QDateTime and en-US date-time text whatever the machine locale, and provides a
 * clock that tests can pin; now and setFixedNow share one value guarded by g_mutex.
 */
#include "store/UsDateTime.h"

#include <QLocale>
#include <QMutex>
#include <QRegularExpression>

namespace usdate {
namespace {
QMutex g_mutex;
// While invalid, now reads the real clock; read and written only under g_mutex.
QDateTime g_fixedNow;
} // namespace

QString format(const QDateTime& dt) {
    static const QLocale us(QLocale::English, QLocale::UnitedStates);
    return us.toString(dt, QStringLiteral("M/d/yyyy h:mm:ss AP"));
}

QDateTime parse(const QString& text) {
    static const QRegularExpression form(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?(?:\s*([AaPp][Mm]))?)?\s*$)");
    const auto m = form.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    if (!date.isValid())
        return {};
    int hour = 0, minute = 0, second = 0;
    if (m.hasCaptured(4)) {
        hour = m.captured(4).toInt();
        minute = m.captured(5).toInt();
        second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        if (m.hasCaptured(7)) {
            if (hour < 1 || hour > 12)
                return {};
            const bool pm = m.captured(7).toUpper() == QLatin1String("PM");
            // 12-hour to 24-hour: 12 AM gives 0, 12 PM gives 12, 1 PM gives 13. Without AM/PM the
            // hour stays as written, and QTime rejects 24 or more.
            hour = (hour % 12) + (pm ? 12 : 0);
        }
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

QDateTime now() {
    QMutexLocker lock(&g_mutex);
    return g_fixedNow.isValid() ? g_fixedNow : QDateTime::currentDateTime();
}

void setFixedNow(const QDateTime& dt) {
    QMutexLocker lock(&g_mutex);
    g_fixedNow = dt;
}

} // namespace usdate
