#include "store/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace textfile {

QString decode(const QByteArray& bytes) {
    const auto bom = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
    QString text = decoder.decode(bytes);
    // A UTF-16 file may carry half of a surrogate pair; it could not be written back, so it becomes
    // the replacement character like any other undecodable input.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

ReadResult readLines(const QString& path) {
    ReadResult r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = f.errorString();
        return r;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        r.error = f.errorString();
        return r;
    }
    r.lines = splitLines(decode(bytes));
    r.ok = true;
    return r;
}

QByteArray encode(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    return out;
}

bool replace(const QString& path, const QStringList& lines, QString* error) {
    QSaveFile f(path);
    // Without this QSaveFile would write in place when it cannot create its temporary file.
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray bytes = encode(lines);
    // A short write (disk full, size limit) can go unreported by the write call itself, and the file
    // would then be committed cut short: compare what reached the file before committing.
    if (f.write(bytes) != bytes.size() || !f.flush() || f.size() != bytes.size()) {
        if (error)
            *error = f.error() != QFileDevice::NoError ? f.errorString() : QStringLiteral("Short write");
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool append(const QString& path, const QStringList& lines, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QByteArray bytes = encode(lines);
    const qint64 oldSize = f.size();
    if (oldSize > 0) {
        char last = 0;
        if (f.seek(oldSize - 1) && f.getChar(&last) && last != '\n' && last != '\r')
            bytes.prepend("\r\n");
        f.seek(oldSize);
    }
    if (f.write(bytes) != bytes.size() || !f.flush() || f.size() != oldSize + bytes.size()) {
        if (error)
            *error = f.error() != QFileDevice::NoError ? f.errorString() : QStringLiteral("Short write");
        // Never leave half a line behind.
        f.resize(oldSize);
        return false;
    }
    return true;
}

} // namespace textfile

namespace textfile {

QString excerpt(const QString& text, int maxChars) {
    if (text.size() <= maxChars)
        return text;
    return text.left(qMax(0, maxChars - 3)) + QStringLiteral("...");
}

} // namespace textfile
