#pragma once

#include "store/ResultRow.h"

#include <QDateTime>
#include <QString>
#include <functional>

struct CountState;
class SettingsStore;

// The main window's record operations: the counting data file, "Save As" (workbook or text file)
// and the flag resultsSaved they keep. The writers read a copy of the rows, so the power-loss save may
// call them from its own thread; notices and questions are shown on the interface thread.
namespace results {

// How the operator is told and asked; the defaults show a MessagePrompt. Tests record instead.
struct Prompts {
    std::function<void(const QString& text)> notice;
    std::function<bool(const QString& text1, const QString& text2)> question; // true for Yes
    static Prompts messageframes();
};

// The mode whose layout the records use: a dump ('4') writes the rows of the count it belongs to.
char recordMode(const CountState& state);

// What the operator is told when the counting data file could not be written.
inline const QString kDataFileFailed =
    QStringLiteral("Failed to write Zolt_Data.txt ! The results stay on the screen: save them with Save As.");

// At closing or power loss, when the counting data file could not be written: the rows are still in the
// journal of finished rows, and the next start adds them to the file.
inline const QString kDataFileFailedAtClose =
    QStringLiteral("Failed to write Zolt_Data.txt ! The results stay in the journal: the next start adds them.");
// The same when the journal could not keep them either.
inline const QString kDataFileLostAtClose = QStringLiteral("Failed to write Zolt_Data.txt !");
// Says that the counting data file could not be written at closing or power loss: always logged (the
// service trace and the standard error), and shown through notice when one is given (an operator who
// left for the desktop is there; a stop signal or a power loss may find nobody). Never waits otherwise.
void dataFileFailedAtClose(const std::function<void(const QString& text)>& notice = {});

// Rewrites the counting data file from the checked rows; sets resultsSaved. Nothing when rowCount <= 0.
bool writeCount(const ResultRows& rows, CountState& state);

// Text save at fileP; sets resultsSaved when it succeeded, otherwise tells why and leaves it as it was.
void saveTextF(const QString& fileP, const ResultRows& rows, CountState& state,
               const Prompts& prompts = Prompts::messageframes());

// Result workbook at fileP; sets resultsSaved, or on failure shows the error followed by
// " Please Exit Program !" and clears it. counterNo is the store's Counter_No.
void saveExcelF(const QString& fileP, const ResultRows& rows, CountState& state, const QString& counterNo,
                const Prompts& prompts = Prompts::messageframes());

// "Save As": asks for a file name in the data folder and writes the workbook or the text file.
void saveEfile(const ResultRows& rows, CountState& state, const SettingsStore& store,
               const Prompts& prompts = Prompts::messageframes());

// Pieces of "Save As", exposed for the tests.
QString defaultSaveName(const QDateTime& now); // "S" + month, day, hour, minute: S7395 on 3 July 09:05
QString saveFilter();
// The name with the chosen filter's extension when its file name has none (filter 1 .xlsx, 2 .xls,
// 3 .txt).
QString withFilterExtension(const QString& fileName, int filterIndex);
// True when the text after the first '.' of the path, as the operator sees it (inside the station
// folder: from its drive letter on), is exactly "txt".
bool isTextSavePath(const QString& hostPath);

} // namespace results
