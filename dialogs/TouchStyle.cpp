/*
 * Scales the touch dialogs' design sizes, given for a 1024x768 screen, to the current screen or
 * station window, and builds the shared large-type widgets. Lengths go through px() and fonts
 * through largeFont(), both reading screenScale(), which takes the scale set by setWindowScale or
 * else one worked out from the primary screen's available area. Widgets that must follow later
 * scale changes keep their design sizes as dynamic properties. applyKept turns those into real
 * sizes at once when they are set, and again on each rescale. A proxy style raises list rows,
 * scroll bars and menu entries to finger size, and placement helpers keep dialogs on screen and
 * centred over their opener.
 */
#include "dialogs/TouchStyle.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QTreeWidget>
#include <QWidget>

namespace touch {
namespace {

// A menu entry's height: a finger's at the least, larger on a larger window.
int menuRow() {
    // Both sides of the max matter: at scale 0.78, px(48) gives 37, so 48 is kept; at 1.4 it gives
    // 67.
    return std::max(kMenuItem, px(kMenuItem));
}

// The platform's style with finger-sized rows, scroll bars and menu entries.
class FingerStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // The platform's value is only ever raised, never lowered, so a style that already gives
        // more keeps its size.
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        switch (metric) {
        case PM_ScrollBarExtent:
        case PM_ScrollBarSliderMin:
        case PM_HeaderDefaultSectionSizeVertical: // rows of a table
            // kFingerRow is used unscaled here, so these get a fixed 40 px floor at every scale,
            // unlike menu rows.
            return std::max(base, kFingerRow);
        default:
            return base;
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        switch (type) {
        case CT_ItemViewItem:
            size.setHeight(std::max(size.height(), kFingerRow));
            break;
        case CT_MenuItem: {
            // A separator is no entry: it stays thin.
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            // An option that does not cast to a menu item is treated as an entry and gets the row
            // height, but no extra width, since there are no font metrics to size it by.
            if (!item || item->menuItemType != QStyleOptionMenuItem::Separator) {
                size.setHeight(std::max(size.height(), menuRow()));
                // The platform's style reserves too little beside the check column for large type
                // and elides the longest entry ("View Sa...ed Data").
                if (item)
                    size.rwidth() += 2 * item->fontMetrics.height();
            }
            break;
        }
        case CT_MenuBarItem:
            // The bar is the only way to some actions: as easy to hit as the buttons below it.
            size.setHeight(std::max(size.height(), menuRow()));
            break;
        default:
            break;
        }
        return size;
    }
};

} // namespace

QRect screenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // With no screen or an invalid area, the design area 1024x768 is returned, for which scaleFor
    // gives exactly 1.
    return area.isValid() ? area : QRect(0, 0, 1024, 768);
}

namespace {
// Zero means unset, and screenScale then falls back to the screen's scale.
double g_windowScale = 0; // interface thread only
} // namespace

double scaleFor(const QSize& area) {
    if (area.isEmpty())
        return 1.0;
    // The tighter side decides: 1920x1080 gives min(1.875, 1.406) = 1.406, and 800x600 gives
    // 0.781. The result is then clamped to kLeastScale..2.0.
    const double scale = std::min(area.width() / 1024.0, area.height() / 768.0);
    return std::clamp(scale, kLeastScale, 2.0);
}

double screenScale() {
    // Any positive window scale wins; zero, as passed by setWindowScale(0), recomputes from the
    // screen on every call.
    return g_windowScale > 0 ? g_windowScale : scaleFor(screenArea().size());
}

void setWindowScale(double scale) {
    g_windowScale = scale;
}

int px(int designPx) {
    return px(designPx, screenScale());
}

int px(int designPx, double scale) {
    // Rounded to nearest and never below 1, so small lengths never vanish: px(68, 0.72) is
    // lround(48.96) = 49, and px(1, 0.72) is 1.
    return std::max(1, int(std::lround(designPx * scale)));
}

int fitWidth(int designPx, int margin) {
    // The screen limit itself is not scaled: px(900) at 1.4 is 1260, which on a 1024 px wide area
    // is capped to 1024 - 48 = 976. The result is still at least 1 when the margin exceeds the
    // width.
    return std::max(1, std::min(px(designPx), screenArea().width() - margin));
}

void installTouchStyle() {
    QApplication::setStyle(new FingerStyle); // the application owns it
}

QFont largeFont(int pointSize, bool bold) {
    return largeFont(pointSize, bold, screenScale());
}

QFont largeFont(int pointSize, bool bold, double scale) {
    QFont f = QApplication::font();
    // The point size is scaled like a length but floored at 8: 20 pt at 0.72 gives 14, while 10 pt
    // gives 7 and becomes 8.
    f.setPointSize(std::max(8, int(std::lround(pointSize * scale))));
    f.setBold(bold);
    return f;
}

namespace {
// Property names under which the design sizes are kept on a widget. The setters below and
// applyKept must use the same names.
constexpr const char* kFontPt = "zoltFontPt";
constexpr const char* kFontBold = "zoltFontBold";
constexpr const char* kMinW = "zoltMinW";
constexpr const char* kMinH = "zoltMinH";
constexpr const char* kMaxW = "zoltMaxW";
constexpr const char* kFixedH = "zoltFixedH";

// A missing property reads as an invalid variant whose toInt is 0, and a zero or negative size is
// left untouched. The font is set only when it differs, so a rescale does not set an unchanged
// font again.
void applyKept(QWidget* w, double scale) {
    const QVariant pt = w->property(kFontPt);
    if (pt.isValid()) {
        const QFont f = largeFont(pt.toInt(), w->property(kFontBold).toBool(), scale);
        if (f != w->font())
            w->setFont(f);
    }
    const int minW = w->property(kMinW).toInt();
    const int minH = w->property(kMinH).toInt();
    if (minW > 0)
        w->setMinimumWidth(px(minW, scale));
    if (minH > 0)
        w->setMinimumHeight(px(minH, scale));
    if (const int maxW = w->property(kMaxW).toInt(); maxW > 0)
        w->setMaximumWidth(px(maxW, scale));
    // setFixedHeight sets both the minimum and maximum height, so a kept fixed height overrides a
    // kept minimum height applied just above.
    if (const int fixedH = w->property(kFixedH).toInt(); fixedH > 0)
        w->setFixedHeight(px(fixedH, scale));
}
} // namespace

void scaledFont(QWidget* w, int pointSize, bool bold) {
    // The design size is stored before it is applied, so a later rescale works from the design
    // value instead of compounding scaled ones.
    w->setProperty(kFontPt, pointSize);
    w->setProperty(kFontBold, bold);
    applyKept(w, screenScale());
}

void scaledMinimum(QWidget* w, int designWidth, int designHeight) {
    // A zero side is not stored, so a value kept earlier for that side stays in force.
    if (designWidth > 0)
        w->setProperty(kMinW, designWidth);
    if (designHeight > 0)
        w->setProperty(kMinH, designHeight);
    applyKept(w, screenScale());
}

void scaledMaximumWidth(QWidget* w, int designWidth) {
    // Unlike scaledMinimum, this stores even zero, which stops later rescales from touching the
    // width but leaves the maximum already set as it is.
    w->setProperty(kMaxW, designWidth);
    applyKept(w, screenScale());
}

void scaledFixedHeight(QWidget* w, int designHeight) {
    w->setProperty(kFixedH, designHeight);
    applyKept(w, screenScale());
}

void rescale(QWidget* root, double scale) {
    applyKept(root, scale);
    // findChildren searches recursively by default, so descendants at every depth are rescaled,
    // after root itself.
    for (QWidget* w : root->findChildren<QWidget*>())
        applyKept(w, scale);
}

QPushButton* makeKey(const QString& caption, QWidget* parent) {
    auto* key = new QPushButton(caption, parent);
    key->setFont(largeFont(kKeyPt, true));
    key->setMinimumSize(px(kKeySize), px(kKeySize));
    key->setFocusPolicy(Qt::NoFocus);
    // Not auto-default, so a key never becomes the dialog's default button.
    key->setAutoDefault(false);
    return key;
}

QPushButton* makeButton(const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setFont(largeFont(kTextPt, true));
    // The height is that of a key, so buttons and keys in one row line up; the width has a floor
    // of 140 design px.
    button->setMinimumSize(px(140), px(kKeySize));
    return button;
}

QTreeWidget* makeRowList(const QStringList& headers, QWidget* parent, std::function<void(int row)> onTouch) {
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setStyleSheet("QTreeView::item { padding: 10px 4px; }");
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->header()->setStretchLastSection(true);
    // The row passed on is the item's position among the top-level items, and the connection ends
    // when parent is destroyed.
    QObject::connect(list, &QTreeWidget::itemClicked, parent, [list, onTouch](QTreeWidgetItem* item, int) {
        onTouch(list->indexOfTopLevelItem(item));
    });
    return list;
}

QTreeWidget* makeSampleList(QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #c0c0c0; }"));
    list->setMinimumSize(fitWidth(900), px(420));
    return list;
}

Qt::WindowFlags windowFlags(bool withCloseControl) {
    Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint;
    if (withCloseControl)
        flags |= Qt::WindowCloseButtonHint;
    return flags;
}

QWidget* openerOf(const QWidget* dialog) {
    if (QWidget* parent = dialog->parentWidget())
        return parent->window();
    QWidget* active = QApplication::activeWindow();
    // The active window is not taken when it is the dialog itself, which would centre the dialog
    // over itself.
    return active && active != dialog ? active : nullptr;
}

void capToScreen(QWidget* window) {
    QScreen* screen = window->screen();
    const QRect avail = screen ? screen->availableGeometry() : screenArea();
    // Before the first show the frame is not known yet: allow for a title bar.
    QSize frame = window->frameGeometry().size() - window->size();
    if (frame.height() <= 0)
        frame = QSize(8, 36);
    // expandedTo keeps the limit at least 1x1 even when the frame is larger than the available
    // area.
    window->setMaximumSize((avail.size() - frame).expandedTo(QSize(1, 1)));
}

void centreOver(QWidget* window, const QWidget* opener) {
    QScreen* screen = opener ? opener->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect();
    // A hidden opener gives no useful place, so the screen's area is used instead.
    const QRect over = opener && opener->isVisible() ? opener->frameGeometry() : avail;
    // The larger of the frame size and the client size is used, since before the first show the
    // frame size is no bigger than the client size.
    QRect r(QPoint(0, 0), window->frameGeometry().size().expandedTo(window->size()));
    r.moveCenter(over.center());
    if (avail.isValid()) {
        // Right and bottom are clamped first, then left and top, so a window larger than the
        // screen ends up at the screen's top-left corner and runs over the right and bottom edges.
        r.moveRight(std::min(r.right(), avail.right()));
        r.moveBottom(std::min(r.bottom(), avail.bottom()));
        r.moveLeft(std::max(r.left(), avail.left()));
        r.moveTop(std::max(r.top(), avail.top()));
    }
    window->move(r.topLeft());
}

void keepCursorAtEnd(QLineEdit* entry) {
    // Queued, so the lambda runs only after the focus event has been handled and its whole-text
    // selection made; done at once, that selection would come back afterwards.
    QMetaObject::invokeMethod(
        entry,
        [entry] {
            entry->deselect();
            entry->end(false);
        },
        Qt::QueuedConnection);
}

QIcon deleteIcon() {
    // The 48x32 outline is a five-sided shape with a point on the left, and the cross is drawn
    // inside its body.
    QPixmap pm(48, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, 2.5);
    p.setPen(pen);
    QPainterPath outline;
    outline.moveTo(2, 16);
    outline.lineTo(14, 3);
    outline.lineTo(45, 3);
    outline.lineTo(45, 29);
    outline.lineTo(14, 29);
    outline.closeSubpath();
    p.drawPath(outline);
    p.drawLine(22, 10, 34, 22);
    p.drawLine(34, 10, 22, 22);
    p.end();
    return QIcon(pm);
}

} // namespace touch
