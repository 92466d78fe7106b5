#pragma once

#include <QString>
#include <QStringList>

// Line-based text files of the station: written as UTF-8 without byte-order mark with CR LF line ends,
// read with any of CR LF, LF, CR and an optional byte-order mark.
namespace textfile {

struct ReadResult {
    bool ok = false;
    QString error;     // why the file could not be read
    QStringList lines; // without their line ends; a final line end adds no empty line
};

ReadResult readLines(const QString& path);

// Splits decoded text into lines the way the readers see them (exposed for the fuzzers).
QStringList splitLines(const QString& text);
// Decodes file bytes: honours a UTF-8/16/32 byte-order mark, UTF-8 otherwise.
QString decode(const QByteArray& bytes);

// The bytes of lines as written: each line UTF-8 and ended by CR LF.
QByteArray encode(const QStringList& lines);

// Replaces the whole file: a temporary file in the same folder, renamed over the old one.
// Never creates the folder. On failure the old file is untouched and error says why.
bool replace(const QString& path, const QStringList& lines, QString* error = nullptr);

// Appends lines at the end (creating the file when missing, never the folder). A last line left
// without its line end is closed first, so the new lines never run into it.
bool append(const QString& path, const QStringList& lines, QString* error = nullptr);

} // namespace textfile

namespace textfile {

// Characters of file text a message shows: about one line of the message frame on the smallest screen.
constexpr int kExcerptChars = 60;

// At most maxChars of text, cut with "..." when longer, so a message never carries a whole file.
QString excerpt(const QString& text, int maxChars = kExcerptChars);

} // namespace textfile
