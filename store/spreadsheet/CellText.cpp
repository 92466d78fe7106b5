#include "store/spreadsheet/CellText.h"

#include "store/UsDateTime.h"

#include <charconv>
#include <cmath>

namespace celltext {

QString plainNumber(double value) {
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0"); // also -0
    // Fixed notation, shortest that reads back: at most 309 integer digits or 324 decimals.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

DateKind builtinFormat(int id) {
    if (id >= 14 && id <= 17)
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return DateKind::Time;
    if (id == 22)
        return DateKind::DateTime;
    return DateKind::None;
}

DateKind formatCode(const QString& code) {
    bool date = false;
    bool time = false;
    bool month = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == ';')
            break; // the first section is the one for positive numbers and dates
        if (c == '"') {
            const int end = code.indexOf('"', i + 1);
            if (end < 0)
                break;
            i = end;
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {
            ++i; // an escaped or padding character
            continue;
        }
        if (c == '[') {
            const int end = code.indexOf(']', i + 1);
            if (end < 0)
                break;
            // Elapsed time ([h], [mm], [ss]) is time; colours and locales are not.
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && (inner[0] == 'h' || inner[0] == 'm' || inner[0] == 's'))
                time = true;
            i = end;
            continue;
        }
        switch (c.toLower().unicode()) {
        case 'y':
        case 'd':
            date = true;
            break;
        case 'h':
        case 's':
            time = true;
            break;
        case 'm':
            month = true;
            break;
        default:
            break;
        }
    }
    // "m" alone is a month; beside hours or seconds it is minutes.
    if (month && !time)
        date = true;
    if (date && time)
        return DateKind::DateTime;
    if (date)
        return DateKind::Date;
    if (time)
        return DateKind::Time;
    return DateKind::None;
}

QString serialDate(double serial, DateKind kind, bool date1904) {
    // Dates from 1900 to 9999; earlier serials are not dates any spreadsheet shows.
    if (kind == DateKind::None || !std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return plainNumber(serial);
    double days = std::floor(serial);
    qint64 ms = std::llround((serial - days) * 86400000.0);
    // Rounded to the second, as spreadsheets show them.
    qint64 seconds = (ms + 500) / 1000;
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1;
    }
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(qint64(days));
    } else {
        // The 1900 system counts a 29 February 1900 that never was (serial 60).
        const qint64 d = qint64(days);
        date = d < 60 ? QDate(1899, 12, 31).addDays(d) : QDate(1899, 12, 30).addDays(d);
    }
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    const QString dateText = date.toString(QStringLiteral("M/d/yyyy"));
    const QString full = usdate::format(QDateTime(date, time, Qt::UTC)); // no clock change on the way
    switch (kind) {
    case DateKind::Date:
        return dateText;
    case DateKind::Time:
        return full.mid(dateText.size() + 1);
    case DateKind::DateTime:
        return full;
    case DateKind::None:
        break;
    }
    return plainNumber(serial);
}

} // namespace celltext
