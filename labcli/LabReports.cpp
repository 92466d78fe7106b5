/*
 * Runs the read-only queries of the zolt-lab tool against the lab database and writes what they
 * return. rows picks the latest version of each count row with DISTINCT ON, filters in two layers,
 * and streams every result row as CSV, JSON Lines or an xlsx sheet. inventory and stations print
 * tab-separated lines. On a failed query each function puts the driver's message in error and
 * returns false; on success it flushes the stream.
 */
#include "LabReports.h"

#include "store/spreadsheet/XlsxWorkbookWriter.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace labreports {

namespace {

// A station counts as shipping while its heartbeat (every 15 s when idle) is this recent.
constexpr int kShippingSeconds = 60;

// A field is quoted only when it holds a comma, quote or line break, with inner quotes doubled:
// a"b goes out as "a""b", plain text unchanged.
QString csvField(const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    return u'"' + QString(s).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// A null time, such as the last row of a station that has none, becomes an empty string; any other
// time is shown in the local zone as ISO text.
QString timeText(const QVariant& v) {
    return v.isNull() ? QString() : v.toDateTime().toLocalTime().toString(Qt::ISODate);
}

// Always false, so callers can write return failed(q, error); simplified() folds the driver's
// message onto the one stderr line the tool prints.
bool failed(const QSqlQuery& q, QString* error) {
    *error = q.lastError().text().simplified();
    return false;
}

} // namespace

bool rows(QSqlDatabase& db, const RowFilter& f, Format format, QTextStream& out, const QString& path,
          QString* error) {
    // Station, source and crop filters go inside the DISTINCT ON subquery, before the latest
    // version is chosen; binds keeps their values in placeholder order.
    QString where;
    QVariantList binds;
    auto add = [&](const QString& cond, const QVariant& v) {
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + cond;
        binds << v;
    };
    if (!f.station.isEmpty())
        add("station = ?", f.station);
    if (!f.source.isEmpty())
        add("source = ?", f.source);
    if (!f.crop.isEmpty())
        add("crop = ?", f.crop);
    // Removal and the date limits are tested only on the chosen latest version, so a row whose
    // latest version is removed drops out entirely instead of showing an earlier version.
    QString outer = QStringLiteral(" WHERE NOT removed");
    QVariantList outerBinds;
    if (f.from.isValid()) {
        outer += QStringLiteral(" AND recorded >= ?::date");
        outerBinds << f.from.toString(Qt::ISODate);
    }
    if (f.to.isValid()) {
        // Adding one day makes the to limit inclusive: every time on the to day itself is before
        // the next day's start and passes.
        outer += QStringLiteral(" AND recorded < ?::date + 1");
        outerBinds << f.to.toString(Qt::ISODate);
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // DISTINCT ON keeps the first row of each (station, count_id, row_no) group in the inner ORDER
    // BY; with seq DESC that is the highest sequence number, the row's latest version.
    q.prepare("SELECT station, count_id, row_no, recorded, layout, operator, source, crop, checked, cells::text"
              " FROM (SELECT DISTINCT ON (station, count_id, row_no) * FROM count_rows" +
              where + " ORDER BY station, count_id, row_no, seq DESC) latest" + outer +
              " ORDER BY recorded, station, count_id, row_no");
    // Inner values go first because the inner placeholders come first in the query text; the other
    // order would bind dates to station or crop.
    for (const QVariant& v : binds + outerBinds)
        q.addBindValue(v);
    if (!q.exec())
        return failed(q, error);

    const QStringList titles{"station", "count", "row", "time", "layout", "operator",
                             "source", "crop", "complete"};
    std::unique_ptr<XlsxWorkbookWriter> book;
    int line = 1;
    if (format == Format::Xlsx) {
        book = std::make_unique<XlsxWorkbookWriter>(path);
        if (!book->isOpen() || !book->addSheet(QStringLiteral("rows"))) {
            *error = book->error();
            return false;
        }
        for (int c = 0; c < titles.size(); ++c)
            book->setText(line, c + 1, titles.at(c));
        book->setText(line, int(titles.size()) + 1, QStringLiteral("cells"));
    } else if (format == Format::Csv) {
        out << titles.join(',') << ",cells...\n";
    }
    while (q.next()) {
        // cells arrives as JSON text; each element is read with toString, so a non-string element
        // gives an empty cell and text that is not a JSON array gives no cells.
        const QStringList cells = [&] {
            QStringList c;
            for (const QJsonValue& v : QJsonDocument::fromJson(q.value(9).toString().toUtf8()).array())
                c << v.toString();
            return c;
        }();
        const QStringList fields{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                 timeText(q.value(3)),  q.value(4).toString(), q.value(5).toString(),
                                 q.value(6).toString(), q.value(7).toString(),
                                 q.value(8).toBool() ? QStringLiteral("yes") : QStringLiteral("no")};
        switch (format) {
        case Format::Csv: {
            QStringList all;
            for (const QString& s : fields + cells)
                all << csvField(s);
            out << all.join(',') << '\n';
            break;
        }
        case Format::JsonLines: {
            QJsonObject o;
            for (int i = 0; i < titles.size(); ++i)
                o.insert(titles.at(i), fields.at(i));
            // These keys overwrite the text values inserted just above, so count and row come out
            // as JSON numbers and complete as a boolean.
            o.insert("count", q.value(1).toLongLong());
            o.insert("row", q.value(2).toInt());
            o.insert("complete", q.value(8).toBool());
            o.insert("cells", QJsonArray::fromStringList(cells));
            out << QJsonDocument(o).toJson(QJsonDocument::Compact) << '\n';
            break;
        }
        case Format::Xlsx:
            ++line;
            for (int c = 0; c < fields.size(); ++c)
                book->setText(line, c + 1, fields.at(c));
            for (int c = 0; c < cells.size(); ++c)
                book->setText(line, int(fields.size()) + c + 1, cells.at(c));
            break;
        }
    }
    if (book && !book->close()) {
        *error = book->error();
        return false;
    }
    out.flush();
    return true;
}

bool inventory(QSqlDatabase& db, const QString& source, QTextStream& out, QString* error) {
    QSqlQuery q(db);
    // Per station the change with the highest serial wins; when that latest change is a removal
    // the line shows (deleted) instead of its remainder.
    q.prepare("SELECT DISTINCT ON (station) station, remainder, recorded, removed FROM inventory_changes"
              " WHERE source = ? ORDER BY station, serial DESC");
    q.addBindValue(source);
    if (!q.exec())
        return failed(q, error);
    int n = 0;
    while (q.next()) {
        ++n;
        const QString remainder = q.value(3).toBool() ? QStringLiteral("(deleted)") : q.value(1).toString();
        out << q.value(0).toString() << '\t' << remainder << '\t' << timeText(q.value(2)) << '\n';
    }
    // No matching station still counts as success, with a line saying so instead of empty output.
    if (n == 0)
        out << "No station has a remainder of " << source << ".\n";
    out.flush();
    return true;
}

bool stations(QSqlDatabase& db, QTextStream& out, QString* error) {
    QSqlQuery q(db);
    // The shipping test uses the database's own clock (now() minus last_seen), so the clock of the
    // reading machine does not matter; the lateral join fetches each station's newest row and
    // keeps stations without one, with NULL columns.
    q.prepare("SELECT s.name, s.last_seen, now() - s.last_seen < make_interval(secs => ?),"
              " r.recorded, r.source, r.row_no"
              " FROM stations s LEFT JOIN LATERAL (SELECT recorded, source, row_no FROM count_rows c"
              "  WHERE c.station = s.name ORDER BY recorded DESC NULLS LAST, seq DESC LIMIT 1) r ON true"
              " ORDER BY s.name");
    // At the 15 s idle heartbeat, 60 seconds lets about four heartbeats go missing before a
    // station reads as not shipping.
    q.addBindValue(kShippingSeconds);
    if (!q.exec())
        return failed(q, error);
    while (q.next()) {
        const QString last = q.value(3).isNull()
                                 ? QStringLiteral("no rows yet")
                                 : QStringLiteral("last row %1 (row %2, source %3)")
                                       .arg(timeText(q.value(3)), q.value(5).toString(), q.value(4).toString());
        const QString link = q.value(2).toBool() ? QStringLiteral("shipping")
                                                 : QStringLiteral("not shipping since ") + timeText(q.value(1));
        out << q.value(0).toString() << '\t' << last << '\t' << link << '\n';
    }
    out.flush();
    return true;
}

} // namespace labreports
