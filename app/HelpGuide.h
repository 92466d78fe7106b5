#pragma once

#include "app/SaveResults.h"
#include "store/ResultRow.h"

#include <QString>

struct CountState;
class QWidget;

// The "Help" menu: "User Guide", "View Counted Sample" and "About".
namespace helpmenu {

inline constexpr char kHelpFolder[] = "c:\\Ridev Uravav Eved Adivodi\\Help File";
inline constexpr char kGuideChm[] = "Seed Counter Help File.chm";
inline constexpr char kGuideHtml[] = "Seed Counter Help File.html";

// The user guide in the station's help folder: the compiled help file when present, else the HTML
// guide; empty when neither exists.
QString userGuidePath();

// "User Guide": opens the guide in the system's viewer, or the notice "Help File is unavailable".
void userGuide(const results::Prompts& prompts = results::Prompts::messageframes());

// Copies the HTML guide built into the program into helpFolder (host path) when it has none.
// True when the guide is there afterwards.
bool installUserGuide(const QString& helpFolder);
// The HTML guide built into the program.
QByteArray builtInUserGuide();

// "View Counted Sample": the finished rows of the current count in the counted-sample viewer, or a
// notice when there are none to show or they are saved.
void viewCountedSample(const ResultRows& rows, const CountState& state, QWidget* parent,
                       const results::Prompts& prompts = results::Prompts::messageframes());

// "About".
void about(QWidget* parent);

} // namespace helpmenu
