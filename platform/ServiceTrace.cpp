/*
 * Installs a Qt message handler once, which passes every message on to the handler that was there
 * before and also appends the station's own category messages to a trace file. The file is
 * timestamped, redacted and rotated by size. All state sits in one function-local Trace guarded by
 * its mutex. start() sets the folder and options and loads the filter rules. stop() clears the
 * folder so the handler writes nothing, and setRedactor() swaps the masking function. The file is
 * opened lazily by the first message written after start().
 */
#include "platform/ServiceTrace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

Q_LOGGING_CATEGORY(lcOperator, "zolt.operator", QtInfoMsg)

namespace servicetrace {

namespace {

struct Trace {
    QMutex mutex;
    QString folder;
    Options options;
    QFile file;
    std::function<QString(const QString&)> redactor;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

Trace& trace() {
    static Trace t;
    return t;
}

QString rotatedName(int n) {
    return QStringLiteral("service trace.%1.txt").arg(n);
}

void rotateLocked(Trace& t) {
    t.file.close();
    const QDir dir(t.folder);
    // With keepFiles 3 this removes ".3", renames ".2" to ".3" and ".1" to ".2", then the current
    // file to ".1". With keepFiles 0 the current file is simply deleted.
    QFile::remove(dir.filePath(rotatedName(t.options.keepFiles)));
    for (int n = t.options.keepFiles - 1; n >= 1; --n)
        QFile::rename(dir.filePath(rotatedName(n)), dir.filePath(rotatedName(n + 1)));
    if (t.options.keepFiles >= 1)
        QFile::rename(dir.filePath(kFileName), dir.filePath(rotatedName(1)));
    else
        QFile::remove(dir.filePath(kFileName));
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Trace& t = trace();
    // Every message still goes where it went before; the trace takes a copy of the station's own.
    QtMessageHandler previous;
    {
        QMutexLocker l(&t.mutex);
        // The previous handler is copied under the lock and called outside it, so it runs without
        // the trace mutex held.
        previous = t.previous;
    }
    if (previous)
        previous(type, context, message);
    // The category may be null. Only the first five characters are compared, so every subcategory
    // of the prefix counts.
    const bool ours = context.category && qstrncmp(context.category, "zolt.", 5) == 0;
    if (!ours)
        return;
    QMutexLocker l(&t.mutex);
    if (t.folder.isEmpty())
        return;
    const QString text = t.redactor ? t.redactor(message) : message;
    QString line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + ' ' +
                   QString::fromLatin1(context.category) + ": " + text;
    // Escaping line breaks keeps each message on exactly one line of the file.
    line.replace('\n', QLatin1String("\\n")).replace('\r', QLatin1String("\\r"));
    const QByteArray bytes = (line + '\n').toUtf8();
    // The size check is made before writing. With maxBytes 100, a 90-byte file and a 20-byte line,
    // 110 exceeds 100 and the file rotates. The size > 0 test lets a line longer than maxBytes go
    // into an empty file instead of rotating again and again.
    if (t.file.isOpen() && t.file.size() + bytes.size() > t.options.maxBytes && t.file.size() > 0)
        rotateLocked(t);
    if (!t.file.isOpen()) {
        t.file.setFileName(QDir(t.folder).filePath(kFileName));
        if (!t.file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        // A file left by an earlier run is opened for appending, so its size is known only after
        // opening and the cap is checked again.
        if (t.file.size() + bytes.size() > t.options.maxBytes && t.file.size() > 0) {
            rotateLocked(t);
            if (!t.file.open(QIODevice::WriteOnly | QIODevice::Append))
                return;
        }
    }
    t.file.write(bytes);
    // Written through at once: the trace is read after a crash.
    t.file.flush();
}

} // namespace

void start(const QString& folder, Options options) {
    Trace& t = trace();
    {
        QMutexLocker l(&t.mutex);
        // Closing here makes the next message open the file in the new folder.
        t.file.close();
        t.folder = folder;
        t.options = options;
        if (!t.installed) {
            // The installed flag keeps repeated start() calls from capturing this handler as its
            // own predecessor, which would make it call itself.
            t.previous = qInstallMessageHandler(handler);
            t.installed = true;
        }
    }
    QString rules;
    QFile rulesFile(QDir(folder).filePath(kRulesName));
    if (rulesFile.open(QIODevice::ReadOnly))
        rules = QString::fromUtf8(rulesFile.read(64 * 1024));
    // Qt's parser takes the rules without their "[Rules]" section line.
    QStringList lines;
    for (const QString& line : rules.split('\n')) {
        const QString s = line.trimmed();
        if (!s.isEmpty() && !s.startsWith('[') && !s.startsWith(';'))
            lines << s;
    }
    QLoggingCategory::setFilterRules(lines.join('\n'));
}

void stop() {
    Trace& t = trace();
    QMutexLocker l(&t.mutex);
    t.file.close();
    t.folder.clear();
}

void setRedactor(std::function<QString(const QString&)> redactor) {
    Trace& t = trace();
    QMutexLocker l(&t.mutex);
    t.redactor = std::move(redactor);
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace servicetrace
