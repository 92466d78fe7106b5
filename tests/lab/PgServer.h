#pragma once

#include "lab/LabSettings.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A PostgreSQL server of the test's own: initdb into a temporary folder, listening only on a Unix socket
// in that folder, with password authentication. Run as the "postgres" user (or "nobody") when the test
// runs as root, as the server refuses root. The server dies with the test process (parent-death
// signal), and the destructor stops it.
class PgServer {
public:
    PgServer();
    ~PgServer();

    // Where the server's programs are, or empty when the server is not installed.
    static QString binDir();
    // Outside CI a machine without the server skips these tests; in CI they fail.
    static bool mustRun() { return !qEnvironmentVariableIsEmpty("CI"); }

    // Creates the cluster on the first call, then starts the server. False with error.
    bool start(QString* error);
    // Fast shutdown; waits for the server to end.
    bool stop();
    bool running() const { return m_process && m_process->state() != QProcess::NotRunning; }

    // A new empty database.
    bool createDatabase(const QString& name, QString* error);
    // Settings for a station shipping to database (the password in a file only the test user reads).
    lab::Settings settings(const QString& station, const QString& database) const;

    QString socketDir() const { return m_dir.filePath("sock"); }
    QString passwordFile() const { return m_dir.filePath("client-password"); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    static QString user() { return QStringLiteral("zolt"); }
    static int port() { return 5432; }

private:
    QStringList asServerUser(const QString& program) const;
    QString log() const;

    QTemporaryDir m_dir;
    bool m_initialised = false;
    std::unique_ptr<QProcess> m_process;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
    bool m_root = false;
};
