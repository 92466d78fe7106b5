// zolt-lab: the lab's view of its stations' lab database.
//
//   zolt-lab [connection] rows [--from DATE] [--to DATE] [--station NAME] [--crop NAME] [--source ID]
//                              [--format csv|jsonl|xlsx] [--output FILE]
//   zolt-lab [connection] inventory SOURCE
//   zolt-lab [connection] stations
//
// Connection: --settings FILE (a station's "Lab database.txt"), or --host, --port, --database, --user,
// --sslmode, --password-file; what is not given comes from libpq's environment (PGHOST, PGDATABASE,
// PGUSER, PGPASSFILE, ...).
#include "LabReports.h"
#include "lab/LabDatabase.h"
#include "lab/LabSettings.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QSqlDatabase>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

namespace {

// Exit codes: 1 for bad usage, 2 when the database cannot be reached, 3 when it was reached but
// the schema check, the output file or the query failed; success is 0.
constexpr int kUsage = 1;
constexpr int kUnreachable = 2;
constexpr int kFailed = 3;

const char kHelp[] =
    "Usage: zolt-lab [connection] COMMAND\n"
    "\n"
    "Commands:\n"
    "  rows [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--station NAME] [--crop NAME] [--source ID]\n"
    "       [--format csv|jsonl|xlsx] [--output FILE]\n"
    "                     every finished row, once, in its latest state (xlsx needs --output)\n"
    "  inventory SOURCE   the latest remainder of SOURCE on every station, with when\n"
    "  stations           each station's last row and whether it is shipping\n"
    "\n"
    "Connection (what is not given comes from libpq: PGHOST, PGPORT, PGDATABASE, PGUSER, PGPASSFILE):\n"
    "  --settings FILE    a station's \"Lab database.txt\"\n"
    "  --host HOST  --port PORT  --database NAME  --user NAME  --sslmode MODE  --password-file FILE\n";

// Prints the reason and then the whole help to stderr, and returns kUsage so callers can write
// return usage(...).
int usage(const QString& why) {
    std::fprintf(stderr, "zolt-lab: %s\n\n%s", qPrintable(why), kHelp);
    return kUsage;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // With no arguments the help goes to stderr as a usage failure; an explicit --help or -h
    // prints it to stdout and exits 0.
    if (args.isEmpty() || args.contains("--help") || args.contains("-h")) {
        std::fputs(kHelp, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? kUsage : 0;
    }

    lab::Settings settings;
    // Port 0 leaves the choice to libpq. --settings replaces the whole Settings, port included, so
    // connection options given before it are lost and options after it override single fields.
    settings.port = 0; // libpq's own default
    QString command;
    QStringList positional;
    labreports::RowFilter filter;
    labreports::Format format = labreports::Format::Csv;
    QString output;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        // The first bare word is the command and later ones are its arguments, so options may
        // stand before, between or after them.
        if (!a.startsWith("--")) {
            if (command.isEmpty())
                command = a;
            else
                positional << a;
            continue;
        }
        // Every option takes a value, so an option at the end is an error; the next word is taken
        // as the value even when it starts with --.
        if (i + 1 >= args.size())
            return usage(a + " needs a value");
        const QString v = args.at(++i);
        if (a == "--settings") {
            const lab::SettingsResult r = lab::readSettings(v);
            if (!r.settings)
                return usage(r.error.isEmpty() ? v + " does not exist" : r.error);
            settings = *r.settings;
        } else if (a == "--host") {
            settings.host = v;
        } else if (a == "--port") {
            // A port that is not a number gives 0 from toInt, which falls back to libpq's default
            // instead of being reported.
            settings.port = v.toInt();
        } else if (a == "--database") {
            settings.database = v;
        } else if (a == "--user") {
            settings.user = v;
        } else if (a == "--sslmode") {
            settings.sslMode = v;
        } else if (a == "--password-file") {
            settings.passwordFile = v;
        } else if (a == "--from" || a == "--to") {
            // Both limits are whole days in ISO form; only validity is checked, not whether from
            // comes before to.
            const QDate d = QDate::fromString(v, Qt::ISODate);
            if (!d.isValid())
                return usage(a + " takes a date as YYYY-MM-DD");
            (a == "--from" ? filter.from : filter.to) = d;
        } else if (a == "--station") {
            filter.station = v;
        } else if (a == "--crop") {
            filter.crop = v;
        } else if (a == "--source") {
            filter.source = v;
        } else if (a == "--format") {
            if (v == "csv")
                format = labreports::Format::Csv;
            else if (v == "jsonl")
                format = labreports::Format::JsonLines;
            else if (v == "xlsx")
                format = labreports::Format::Xlsx;
            else
                return usage("--format is csv, jsonl or xlsx");
        } else if (a == "--output") {
            output = v;
        } else {
            return usage("unknown option " + a);
        }
    }
    // Argument counts are checked per command; with only options given, command is empty and fails
    // the unknown-command test.
    if (command == "rows" && !positional.isEmpty())
        return usage("rows takes no further arguments");
    if (command == "inventory" && positional.size() != 1)
        return usage("inventory takes one source ID");
    if (command == "stations" && !positional.isEmpty())
        return usage("stations takes no further arguments");
    if (command != "rows" && command != "inventory" && command != "stations")
        return usage("unknown command " + command);
    if (format == labreports::Format::Xlsx && output.isEmpty())
        return usage("--format xlsx needs --output FILE");

    QString error;
    const QString connection = QStringLiteral("zolt-lab");
    if (!lab::connect(connection, settings, &error)) {
        std::fprintf(stderr, "zolt-lab: the lab database cannot be reached: %s\n", qPrintable(error));
        return kUnreachable;
    }
    int status = 0;
    {
        // false fetches the connection lab::connect opened without opening it again; db lives in
        // this block so no handle to the connection remains when lab::disconnect runs.
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        const int version = lab::schemaVersion(db);
        // A schema version other than the one this program reads stops before any query; version 0
        // adds a hint that no station has shipped yet.
        if (version != lab::kSchemaVersion) {
            std::fprintf(stderr, "zolt-lab: the database has schema version %d; this program reads version %d%s\n",
                         version, lab::kSchemaVersion, version == 0 ? " (no station has shipped to it yet)" : "");
            status = kFailed;
        } else {
            QFile file;
            QTextStream out(stdout);
            // --output sends csv and jsonl to a truncated file; for xlsx out stays on stdout,
            // because rows writes the workbook itself from the output path.
            if (!output.isEmpty() && format != labreports::Format::Xlsx) {
                file.setFileName(output);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    std::fprintf(stderr, "zolt-lab: %s: %s\n", qPrintable(output), qPrintable(file.errorString()));
                    return kFailed;
                }
                out.setDevice(&file);
            }
            bool ok = false;
            if (command == "rows")
                ok = labreports::rows(db, filter, format, out, output, &error);
            else if (command == "inventory")
                ok = labreports::inventory(db, positional.first(), out, &error);
            else
                ok = labreports::stations(db, out, &error);
            if (!ok) {
                std::fprintf(stderr, "zolt-lab: %s\n", qPrintable(error));
                status = kFailed;
            }
        }
    }
    lab::disconnect(connection);
    return status;
}
