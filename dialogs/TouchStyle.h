#pragma once

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

// The look shared by the touch dialogs: large type, keys big enough for a finger, windows kept on top
// and centred over whatever opened them.
namespace touch {

// Sizes as drawn for a 1024x768 screen; px() and largeFont() scale them to the screen in use.
constexpr int kKeySize = 68; // edge of an on-screen key, px
constexpr int kTextPt = 20;  // texts and captions
constexpr int kKeyPt = 22;   // key captions
constexpr int kEntryHeight = 64;
constexpr int kFingerRow = 40;  // least height of a list row, least width of a scroll bar
constexpr int kMenuItem = 48;   // least height of an entry of an opened menu

// The area windows may use on the station's screen.
QRect screenArea();
// The least scale: a key (kKeySize) stays wider than a finger row on the smallest panels.
constexpr double kLeastScale = 0.72;
// How the touch sizes grow or shrink for an area: 1 at 1024x768, about 0.78 at 800x600, 1.4 at
// 1920x1080. Never so small that a key gets narrower than a finger.
double scaleFor(const QSize& area);
// The scale windows are drawn at now: the station window's own (it follows the window's area, see
// setWindowScale), else the screen's.
double screenScale();
// Set by the station window whenever its area gives it a new scale, so that the dialogs it opens
// match it; 0 goes back to the screen's.
void setWindowScale(double scale);
// A length drawn for 1024x768, at the current scale or at scale.
int px(int designPx);
int px(int designPx, double scale);
// A width drawn for 1024x768, on this screen, never wider than the screen less margin.
int fitWidth(int designPx, int margin = 48);

QFont largeFont(int pointSize = kTextPt, bool bold = false);
QFont largeFont(int pointSize, bool bold, double scale);

// Sizes drawn for 1024x768 that a window keeps on its controls, so that it can draw them again at
// another scale (rescale) when its own area changes. Each applies at the current scale at once.
void scaledFont(QWidget* w, int pointSize, bool bold);
// A zero leaves that side alone.
void scaledMinimum(QWidget* w, int designWidth, int designHeight);
void scaledMaximumWidth(QWidget* w, int designWidth);
void scaledFixedHeight(QWidget* w, int designHeight);
// Applies every size kept on root and the widgets below it at scale.
void rescale(QWidget* root, double scale);

// An on-screen key: at least kKeySize square, large caption, never takes the focus so that typing
// keeps going to the entry.
QPushButton* makeKey(const QString& caption, QWidget* parent);

// A button of a dialog's button row, large enough for a finger.
QPushButton* makeButton(const QString& caption, QWidget* parent);

// A flat list of rows tall enough for a finger, with these column headers. It neither selects nor takes
// the focus (the caller paints its own selection, the scanner's entry keeps the focus); a touch on a
// row calls onTouch with the row's index.
QTreeWidget* makeRowList(const QStringList& headers, QWidget* parent, std::function<void(int row)> onTouch);

// A read-only list of counted rows, whole rows selected, each cell framed (the counted-sample viewers).
QTreeWidget* makeSampleList(QWidget* parent);

// Sizes every list row, scroll bar and menu entry of the application for a finger (kFingerRow,
// kMenuItem), whatever the platform's style would give them. The station's entry calls it once.
void installTouchStyle();

// Title bar without a close control, or with one; always on top, never in the task bar.
Qt::WindowFlags windowFlags(bool withCloseControl);

// The window the dialog was opened from: its parent's window, else the window active when asked.
QWidget* openerOf(const QWidget* dialog);

// Keeps window within its screen: at most the screen's size (less the title bar), so a dialog
// whose contents could grow never pushes its buttons off the screen.
void capToScreen(QWidget* window);

// Moves window so that it is centred over opener, or over its screen when opener is null.
// The window is kept inside the screen.
void centreOver(QWidget* window, const QWidget* opener);

// A line edit that gets the focus by Tab or window activation selects its whole text, so the next
// physical key would replace it. Call on its FocusIn: afterwards the text is unselected, cursor at end.
void keepCursorAtEnd(QLineEdit* entry);

// Picture of the Del keys: a backspace arrow with a cross.
QIcon deleteIcon();

} // namespace touch
