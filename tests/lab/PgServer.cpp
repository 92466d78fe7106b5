/*
 * Runs a private PostgreSQL server for tests inside a temporary folder. start() creates the
 * cluster with initdb once per object, then launches postgres on a Unix socket only and polls
 * postmaster.pid until it reports ready. When the test runs as root, both programs are started
 * through setpriv as the postgres or nobody user picked in the constructor. stop(), which the
 * destructor also runs, asks for a fast shutdown and kills the server if it hangs. settings()
 * builds connection settings for the socket folder and password file, and createDatabase() uses
 * them, so it needs a started server.
 */
#include "PgServer.h"

#include "lab/LabDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QDeadlineTimer>
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same password goes into the server's file read by initdb and into the client password file
// that settings() hands to connections.
const QString kServerPassword = QStringLiteral("lab-test-Secret-7");

// Returns false on an open failure, a short write or a failed chmod. Truncate keeps no tail of an
// older, longer file, and the file is closed before its mode is set.
bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

PgServer::PgServer() {
    // Only a root run needs another user, since postgres will not run as root.
    m_root = ::geteuid() == 0;
    if (m_root) {
        const passwd* pw = ::getpwnam("postgres");
        // If neither user exists, the ids keep their initial values, and start() refuses a uid of
        // 0.
        if (!pw)
            pw = ::getpwnam("nobody");
        if (pw) {
            m_uid = pw->pw_uid;
            m_gid = pw->pw_gid;
        }
    }
}

PgServer::~PgServer() {
    stop();
}

QString PgServer::binDir() {
    // A non-empty ZOLT_PG_BIN is used as is, without checking that the programs are there.
    if (const QString dir = qEnvironmentVariable("ZOLT_PG_BIN"); !dir.isEmpty())
        return dir;
    QDir base(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Newest major version first, so "16" is tried before "15". A name that is not a number counts
    // as 0 and comes last.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions)
        if (QFile::exists(base.filePath(v + "/bin/postgres")) && QFile::exists(base.filePath(v + "/bin/initdb")))
            return base.filePath(v + "/bin");
    // Empty means no server was found, and start() fails on it.
    return {};
}

// Builds the setpriv arguments that run program. The caller appends the program's own arguments
// after the "--" added here.
QStringList PgServer::asServerUser(const QString& program) const {
    QStringList args;
    // Drops to the server user and clears supplementary groups, so the server keeps nothing from
    // root.
    if (m_root)
        args << "--reuid" << QString::number(m_uid) << "--regid" << QString::number(m_gid) << "--clear-groups";
    // The server never outlives the test, whatever ends it.
    args << "--pdeathsig" << "KILL" << "--" << QDir(binDir()).filePath(program);
    return args;
}

QString PgServer::log() const {
    QFile f(path("server.log"));
    // Only the last 2000 bytes go into error messages. Empty if the log cannot be opened yet.
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
}

bool PgServer::start(QString* error) {
    // error must not be null, since every failure writes to it.
    auto fail = [&](const QString& why) {
        *error = why;
        return false;
    };
    if (binDir().isEmpty())
        return fail("the PostgreSQL server is not installed (Debian package postgresql)");
    if (!m_dir.isValid())
        return fail("no temporary folder");
    if (m_root && m_uid == 0)
        return fail("running as root and no postgres or nobody user to run the server as");
    // The cluster is made once per object, so a start after stop() reuses the same data folder.
    if (!m_initialised) {
        QDir(m_dir.path()).mkdir("sock");
        if (!writeFile(path("server-password"), kServerPassword.toUtf8() + '\n', 0600) ||
            !writeFile(passwordFile(), kServerPassword.toUtf8() + '\n', 0600))
            return fail("cannot write the password files");
        if (m_root) {
            // The server user must own the folder it writes data into, the socket folder and the
            // password file it reads.
            for (const QString& p : {m_dir.path(), path("sock"), path("server-password")})
                if (::chown(QFile::encodeName(p).constData(), m_uid, m_gid) != 0)
                    return fail("cannot hand " + p + " to the server's user");
        }
        QProcess init;
        init.setWorkingDirectory(m_dir.path());
        init.setProcessChannelMode(QProcess::MergedChannels);
        init.start("setpriv", asServerUser("initdb") + QStringList{"-D", path("data"), "-U", user(),
                                                                   "--pwfile=" + path("server-password"),
                                                                   "--auth=scram-sha-256", "-E", "UTF8",
                                                                   "--locale=C", "--no-sync"});
        // Fails on a two-minute timeout, a crash or a non-zero exit, quoting the end of initdb's
        // merged output.
        if (!init.waitForFinished(120000) || init.exitStatus() != QProcess::NormalExit || init.exitCode() != 0)
            return fail("initdb failed: " + QString::fromLocal8Bit(init.readAll().right(2000)));
        m_initialised = true;
    }
    // A second start while the server runs returns at once.
    if (running())
        return true;
    // A pid file left by an earlier run could already read "ready", and the poll below would then
    // succeed before this server is up.
    QFile::remove(path("data/postmaster.pid"));
    m_process = std::make_unique<QProcess>();
    m_process->setWorkingDirectory(m_dir.path());
    // Both streams append to one log, so log() can show output from earlier starts too.
    m_process->setStandardOutputFile(path("server.log"), QIODevice::Append);
    m_process->setStandardErrorFile(path("server.log"), QIODevice::Append);
    if (m_root) // the log is opened by the test, the server only writes to it
        ::chmod(QFile::encodeName(path("server.log")).constData(), 0644);
    // An empty listen_addresses opens no TCP socket, leaving only the socket in socketDir().
    // Durability is switched off for speed.
    m_process->start("setpriv", asServerUser("postgres") +
                                    QStringList{"-D", path("data"), "-k", socketDir(), "-p", QString::number(port()),
                                                "-c", "listen_addresses=", "-c", "fsync=off", "-c",
                                                "synchronous_commit=off", "-c", "full_page_writes=off", "-c",
                                                "max_connections=40"});
    // This only waits for the process to launch. Readiness is checked next.
    if (!m_process->waitForStarted(10000))
        return fail("the server did not start: " + m_process->errorString());
    // Ready once postmaster.pid says so (its eighth line); polled, the server tells no one else.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (m_process->state() == QProcess::NotRunning)
            return fail("the server ended at its start: " + log());
        QFile pid(path("data/postmaster.pid"));
        if (pid.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = pid.readAll().split('\n');
            // Index 7 is the eighth line, so at least eight lines must be there.
            if (lines.size() > 7 && lines.at(7).trimmed() == "ready")
                return true;
        }
        // At 50 ms a poll, the minute allows about 1200 checks.
        QThread::msleep(50);
    }
    // Stops the slow server so no half-started process is left behind.
    stop();
    return fail("the server was not ready within a minute: " + log());
}

bool PgServer::stop() {
    // Nothing started counts as stopped, so stop() returns true on every path.
    if (!m_process)
        return true;
    if (m_process->state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process->processId()), SIGINT); // fast shutdown: clients are cut off
        if (!m_process->waitForFinished(60000)) {
            // After a minute without exiting, the server is killed outright.
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }
    // Dropping the process lets a later start() create a fresh one.
    m_process.reset();
    return true;
}

bool PgServer::createDatabase(const QString& name, QString* error) {
    // Connects as admin to the maintenance database "postgres" with no station.
    lab::Settings s = settings(QString(), QStringLiteral("postgres"));
    const QString connection = QStringLiteral("pgserver-admin");
    bool ok = lab::connect(connection, s, error);
    if (ok) {
        // false: the connection is taken as lab::connect left it, without opening it again.
        QSqlQuery q(QSqlDatabase::database(connection, false));
        ok = q.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
        if (!ok)
            *error = q.lastError().text();
    }
    // Runs whether or not the connection succeeded.
    lab::disconnect(connection);
    return ok;
}

lab::Settings PgServer::settings(const QString& station, const QString& database) const {
    lab::Settings s;
    // A host that is a folder path makes the client use the Unix socket in it instead of TCP.
    s.host = socketDir();
    s.port = port();
    s.database = database;
    s.user = user();
    s.station = station;
    s.passwordFile = passwordFile();
    return s;
}
