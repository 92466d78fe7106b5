#include "FormSandbox.h"
#include "OffscreenScreen.h"
#include "StoreTestFiles.h"
#include "app/StationWindow.h"
#include "diagnostics/ValveDelayDialog.h"
#include "diagnostics/CounterState.h"
#include "diagnostics/MoreScreen.h"
#include "dialogs/AboutBox.h"
#include "dialogs/CropTableEditor.h"
#include "dialogs/CropPicker.h"
#include "dialogs/NumericKeypad.h"
#include "dialogs/InputForm.h"
#include "dialogs/Keyboard.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/RemoteWaitDialog.h"
#include "dialogs/PacketEntryForm.h"
#include "dialogs/SubstituteDialog.h"
#include "dialogs/CounterSetupSheet.h"
#include "dialogs/TouchStyle.h"
#include "dialogs/CropParameterEditor.h"
#include "dialogs/AccessCodeDialog.h"
#include "dialogs/InventoryDialog.h"
#include "dialogs/SampledDataViewer.h"
#include "dialogs/SampleReadyPrompt.h"
#include "dialogs/StoredProgramList.h"
#include "dialogs/SubstituteListEditor.h"
#include "dialogs/CountedSampleViewer.h"
#include "store/SettingsStore.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>

// Every window and screen of the station fits the screen it runs on (800x600 by default; ctest runs the
// same checks at 1024x768, 1280x800 and 1920x1080 too, offscreen and on an X server, see main): the
// window inside the screen, every visible control inside its window, no two of them on top of each
// other, every button as large as its caption and a finger need, no caption cut short, the menu bar's
// entries all on the bar and as tall as a finger.
namespace {

QString where(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QString caption(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return QString();
}

// A control an operator reads or taps, as opposed to a container or a part of another control.
bool isControl(const QWidget* w) {
    if (w->objectName().startsWith("qt_"))
        return false;
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QMenuBar*>(p))
            return false;
    if (auto* l = qobject_cast<const QLabel*>(w))
        return !l->text().isEmpty() || !l->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QComboBox*>(w);
}

// The part of w its window shows: its rectangle in window coordinates, cut by every container above it.
QRect shownRect(const QWidget* w, const QWidget* window) {
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return r;
}

// The menu bar: every entry on the bar itself (none folded behind its extension), none cut, the bar
// as tall as a finger needs on this window.
QStringList menuMisfits(QMainWindow* window, const QString& name) {
    QStringList out;
    QMenuBar* bar = window->menuBar();
    if (!bar || !bar->isVisible())
        return out;
    const int finger = std::max(touch::kMenuItem, touch::px(touch::kMenuItem));
    if (bar->height() < finger)
        out << QString("%1: the menu bar is %2 px tall, wants %3").arg(name).arg(bar->height()).arg(finger);
    if (auto* ext = bar->findChild<QWidget*>("qt_menubar_ext_button"); ext && ext->isVisible())
        out << name + ": menu bar entries are folded behind its extension";
    const QFontMetrics fm(bar->font());
    for (QAction* a : bar->actions()) {
        if (!a->isVisible())
            continue;
        const QRect r = bar->actionGeometry(a);
        const QString text = QString(a->text()).remove('&');
        if (r.isEmpty() || !bar->rect().contains(r) || r.width() < fm.horizontalAdvance(text))
            out << QString("%1: menu bar entry \"%2\" is cut").arg(name, text);
        if (QMenu* menu = a->menu()) {
            const QFontMetrics mfm(menu->font());
            for (QAction* e : menu->actions()) {
                if (e->isSeparator() || !e->isVisible())
                    continue;
                const QRect er = menu->actionGeometry(e);
                if (er.height() < finger)
                    out << QString("%1: menu entry \"%2\" is %3 px tall").arg(name, e->text()).arg(er.height());
                // The check column and the style's margins come on top of the text: about three lines'
                // height at the platform style's proportions; less and the style elides the entry.
                if (er.width() < mfm.horizontalAdvance(e->text()) + 3 * mfm.height())
                    out << QString("%1: menu entry \"%2\" is cut (%3 px)").arg(name, e->text()).arg(er.width());
            }
        }
    }
    return out;
}

// What does not fit on window, one line each; empty when everything does.
QStringList misfits(QWidget* window, const QString& name) {
    QStringList out;
    const QRect screen = window->screen()->availableGeometry();
    if (!window->screen()->geometry().contains(window->frameGeometry()) ||
        (!window->isFullScreen() && !screen.contains(window->geometry())))
        out << QString("%1: window %2,%3 %4x%5 outside the screen %6x%7")
                   .arg(name)
                   .arg(window->frameGeometry().x())
                   .arg(window->frameGeometry().y())
                   .arg(window->frameGeometry().width())
                   .arg(window->frameGeometry().height())
                   .arg(screen.width())
                   .arg(screen.height());
    std::vector<std::pair<QWidget*, QRect>> shown;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != window)
            continue;
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        const QString what = QString("%1: %2 \"%3\"").arg(name, where(w), caption(w));
        if (isControl(w)) {
            if (!window->rect().contains(shownRect(w, window)))
                out << what + " lies outside the window";
            shown.emplace_back(w, shownRect(w, window));
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // The caption (and icon) with a little padding; the style's own least widths are no need.
            const QFontMetrics fm(b->font());
            const int iconWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            if (b->width() < fm.horizontalAdvance(b->text()) + iconWidth + 8 || b->height() < fm.height() + 4)
                out << what + QString(" is cut short (%1 px wide, wants %2)").arg(b->width()).arg(b->sizeHint().width());
            if (b->height() < touch::kFingerRow)
                out << what + QString(" is %1 px tall").arg(b->height());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            // A picture shows whole or not at all (the set-up sheet's sketch).
            const QSize picture = l->pixmap().deviceIndependentSize().toSize();
            if (!picture.isEmpty() &&
                (l->contentsRect().width() < picture.width() || l->contentsRect().height() < picture.height()))
                out << what + QString(" shows a %1x%2 picture in %3x%4 px")
                                  .arg(picture.width())
                                  .arg(picture.height())
                                  .arg(l->contentsRect().width())
                                  .arg(l->contentsRect().height());
            if (l->text().isEmpty())
                continue;
            const bool cut = l->wordWrap() ? l->heightForWidth(l->width()) > l->height()
                                           : l->width() < l->minimumSizeHint().width();
            if (cut || !window->rect().contains(inWindow))
                out << what + QString(" is cut short (%1 px wide)").arg(l->width());
        }
    }
    // Two controls on top of each other: one hides the other, or a tap meant for one lands on the other.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            auto [a, ra] = shown[i];
            auto [b, rb] = shown[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect both = ra & rb;
            if (!both.isEmpty())
                out << QString("%1: %2 \"%3\" and %4 \"%5\" overlap by %6x%7 px")
                           .arg(name, where(a), caption(a), where(b), caption(b))
                           .arg(both.width())
                           .arg(both.height());
        }
    if (auto* main = qobject_cast<QMainWindow*>(window))
        out << menuMisfits(main, name);
    return out;
}

// Shows window as the station would (dialogs at their own size, the main window maximized) and
// returns what does not fit.
QStringList shownMisfits(QWidget* window, const QString& name, bool maximized = false) {
    if (maximized)
        window->showMaximized();
    else
        window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return {name + ": never shown"};
    QStringList out = misfits(window, name);
    window->hide();
    return out;
}

// Lets queued layout requests and the window system's answers run.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

bool resizeTo(QWidget& window, QSize size) {
    const QSize frame = window.frameGeometry().size() - window.size();
    size = size.boundedTo(window.screen()->availableGeometry().size() - frame);
    window.resize(size);
    if (!QTest::qWaitFor([&] { return window.size() == size; }, 5000)) {
        qWarning("the window stayed at %dx%d", window.width(), window.height());
        return false;
    }
    settle();
    return true;
}

// Ways the station's window is on the screen; a valid size is a hand resize after the desktop start.
std::vector<std::pair<QString, QSize>> showings() {
    return {{"windowed", QSize()},
            {"full screen", QSize()},
            {"resized to 800x600", QSize(800, 600)},
            {"resized to 1100x700", QSize(1100, 700)}};
}

void addShowings() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QSize>("byHand");
    for (const auto& [how, size] : showings())
        QTest::newRow(qPrintable(how)) << how << size;
}

bool showStation(StationWindow& form, const QString& how, QSize byHand) {
    form.showAsStation(how == "full screen");
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    const QRect wanted = how == "full screen" ? form.screen()->geometry() : form.screen()->availableGeometry();
    // The window system may place the window a moment after it shows.
    if (!QTest::qWaitFor([&] { return form.frameGeometry().size() == wanted.size() || form.size() == wanted.size(); }, 5000))
        qWarning("the window is %dx%d on a %dx%d area", form.width(), form.height(), wanted.width(), wanted.height());
    settle();
    return !byHand.isValid() || resizeTo(form, byHand);
}

void fillCrops(SettingsStore& store, int n) {
    store.m_iSize = n;
    for (int i = 0; i < n; ++i)
        store.cropParam[i] = {QString("Sorghum %1").arg(i + 1), "2", "200", "66", "5", "6", ""};
    store.setiSelected(0);
}

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

    using Factory = std::function<std::unique_ptr<QWidget>(SettingsStore&)>;

private slots:
    void dialogs_fitTheScreen() {
        StoreSandbox box;
        SettingsStore store;
        fillCrops(store, 24);
        const QString longText = "Source code does not match the packet code of this batch";
        const std::vector<std::pair<QString, Factory>> dialogs = {
            {"set-up sheet, totalize",
             [](SettingsStore& s) {
                 auto d = std::make_unique<CounterSetupSheet>();
                 d->setCropPara(&s, 0);
                 return d;
             }},
            {"set-up sheet, batch",
             [](SettingsStore& s) {
                 auto d = std::make_unique<CounterSetupSheet>();
                 d->setCropPara(&s, 1);
                 return d;
             }},
            {"keyboard",
             [](SettingsStore&) {
                 auto d = std::make_unique<Keyboard>();
                 d->lblEntry->setText("Operator ID:");
                 return d;
             }},
            {"keypad",
             [](SettingsStore&) {
                 auto d = std::make_unique<NumericKeypad>();
                 d->labelENTRY->setText("Feed Speed High");
                 d->setTextBoxNum("200");
                 return d;
             }},
            {"crop list",
             [](SettingsStore& s) {
                 auto d = std::make_unique<CropPicker>(1);
                 d->setCropPara(&s);
                 return d;
             }},
            {"packet form",
             [](SettingsStore& s) {
                 auto d = std::make_unique<PacketEntryForm>();
                 d->passPt(&s);
                 return d;
             }},
            {"notice", [](SettingsStore&) { return std::unique_ptr<QWidget>(MessagePrompt::create({"Wrong Authorized Code !"})); }},
            {"question",
             [longText](SettingsStore&) {
                 return std::unique_ptr<QWidget>(MessagePrompt::create({"Save the results ?", longText}));
             }},
            {"warning",
             [longText](SettingsStore&) {
                 return std::unique_ptr<QWidget>(
                     MessagePrompt::create({"Warning !", longText + " " + longText, " Please Exit Program !"}));
             }},
            {"substitute", [](SettingsStore&) { return std::make_unique<SubstituteDialog>(); }},
            {"substitute codes", [](SettingsStore&) { return std::make_unique<SubstituteListEditor>(); }},
            {"inventory", [](SettingsStore& s) { return std::make_unique<InventoryDialog>(s); }},
            {"stored programs", [](SettingsStore&) { return std::make_unique<StoredProgramList>(true); }},
            {"crop parameters", [](SettingsStore& s) { return std::make_unique<CropTableEditor>(&s); }},
            {"add crop", [](SettingsStore& s) { return std::make_unique<CropParameterEditor>(&s, 1); }},
            {"input form",
             [longText](SettingsStore&) {
                 auto d = std::make_unique<InputForm>();
                 d->setInput("Program Name:", "");
                 d->setTxtInput1(longText + longText);
                 d->setSize();
                 return d;
             }},
            {"sample ready", [](SettingsStore& s) { return std::make_unique<SampleReadyPrompt>(s); }},
            {"access code", [](SettingsStore&) { return std::make_unique<AccessCodeDialog>(); }},
            {"about", [](SettingsStore&) { return std::make_unique<About>(); }},
            {"remote wait", [](SettingsStore&) { return std::make_unique<RemoteWaitDialog>("Waiting for connection..."); }},
            {"More",
             [](SettingsStore& s) {
                 auto d = std::make_unique<MoreScreen>(&s);
                 d->setPara(nullptr, '0');
                 return d;
             }},
            {"Counter State", [](SettingsStore& s) { return std::make_unique<CounterState>(&s, nullptr); }},
            {"valve delay", [](SettingsStore& s) { return std::make_unique<ValveDelayDialog>(&s); }},
            {"counted samples, batch",
             [](SettingsStore&) {
                 auto d = std::make_unique<CountedSampleViewer>('1');
                 d->listControl();
                 return d;
             }},
            {"sampled data, 8 columns", [](SettingsStore& s) { return std::make_unique<SampledDataViewer>(8, &s); }},
        };
        QStringList all;
        for (const auto& [name, make] : dialogs) {
            std::unique_ptr<QWidget> d = make(store);
            all << shownMisfits(d.get(), name);
        }
        QVERIFY2(all.isEmpty(), qPrintable(all.join('\n')));
    }

    // The station's window as a desktop start opens it, as the kiosk does, and resized by hand to less
    // than the screen: its controls follow the window's own area, not the screen's.
    void startScreen_fits_data() { addShowings(); }
    void startScreen_fits() {
        QFETCH(QString, shown);
        QFETCH(QSize, byHand);
        FormSandbox box;
        auto form = box.makeForm();
        QVERIFY(showStation(*form, shown, byHand));
        const QStringList found = misfits(form.get(), "start screen, " + shown);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        // "Log In" is as easy to hit as the count buttons beside it.
        QCOMPARE(button(*form, "btSignInOut")->height(), button(*form, "ID_bnTOTALIZE")->height());
    }

    // The counting screen with every control it can hold on it at once, its longest texts in place.
    void countingScreen_fitsWithEveryControl_data() {
        QTest::addColumn<char>("mode");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QSize>("byHand");
        for (const auto& [modeName, mode] : {std::pair{"totalize", '0'}, std::pair{"multiple batch", '2'}})
            for (const auto& [how, size] : showings())
                QTest::addRow("%s, %s", modeName, qPrintable(how)) << mode << how << size;
    }
    void countingScreen_fitsWithEveryControl() {
        QFETCH(char, mode);
        QFETCH(QString, shown);
        QFETCH(QSize, byHand);
        FormSandbox box;
        auto form = box.makeForm();
        form->state().fCountMode = *countModeFromChar(mode);
        form->hideStartButtons();
        form->layOutCountingScreen();
        for (const char* name : {"btStart", "btGoNext", "btNext", "btDone", "btDump", "btMore", "btExit"}) {
            form->putOnScreen(button(*form, name), true);
            form->showControl(button(*form, name), true);
        }
        for (const char* name : {"lblID", "lblBatch", "lblPacket", "lblBatchNo", "lblPacketNo", "lblCount"})
            form->putOnScreen(label(*form, name), true);
        form->putOnScreen(lineEdit(*form, "tbIDinput"), true);
        form->setSampleState("Dumping and Clean...", Qt::yellow);
        form->setCounter("65000");
        form->setBatchNo("1020");
        form->setPacketNo("200| 200");
        QVERIFY(showStation(*form, shown, byHand));
        const QStringList found = misfits(form.get(), "counting screen, " + shown);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        // Every column of a row shows at once: no sideways scrolling to reach Remainder or SubstituteID.
        auto* list = form->findChild<QTreeView*>("lstvList");
        QVERIFY(list);
        QVERIFY2(list->horizontalScrollBar()->maximum() == 0,
                 qPrintable(QString("the row is %1 px wider than the list (%2 px in a %3 px window, type %4 pt)")
                                .arg(list->horizontalScrollBar()->maximum())
                                .arg(list->width())
                                .arg(form->width())
                                .arg(list->font().pointSize())));
    }

    // A state text that grows wraps inside its own box: the list and the count stay where they were.
    void countingScreen_stateTextNeverMovesTheList() {
        FormSandbox box;
        auto form = box.makeForm();
        form->state().fCountMode = CountMode::Totalize;
        form->hideStartButtons();
        form->layOutCountingScreen();
        form->setSampleState("Waiting...", Qt::yellow);
        QVERIFY(showStation(*form, "windowed", {}));
        auto* list = form->findChild<QTreeView*>("lstvList");
        QLabel* count = label(*form, "lblCountNo");
        const QRect listBefore(list->mapTo(form.get(), QPoint(0, 0)), list->size());
        const QRect countBefore(count->mapTo(form.get(), QPoint(0, 0)), count->size());
        for (const char* text : {"Dumping and Clean...", "Barcode Ok,Discharge Sample !", "Waiting for Re-Start..."}) {
            form->setSampleState(text, Qt::yellow);
            settle();
            QCOMPARE(QRect(list->mapTo(form.get(), QPoint(0, 0)), list->size()), listBefore);
            QCOMPARE(QRect(count->mapTo(form.get(), QPoint(0, 0)), count->size()), countBefore);
            const QStringList found = misfits(form.get(), text);
            QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        }
    }

    // A window made smaller by hand draws its type and buttons smaller, and larger again when it grows back.
    void window_resizedByHand_drawsAgainAtItsScale() {
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        if (screen.width() < 1000)
            QSKIP("the screen is no larger than the window's least size");
        FormSandbox box;
        auto form = box.makeForm();
        QVERIFY(showStation(*form, "windowed", {}));
        QPushButton* total = button(*form, "ID_bnTOTALIZE");
        const int fullPt = total->font().pointSize();
        const int fullHeight = total->height();
        QVERIFY(resizeTo(*form, QSize(800, 600)));
        QVERIFY2(total->font().pointSize() < fullPt, "the type kept the screen's size in a smaller window");
        QVERIFY(total->height() < fullHeight);
        QVERIFY(resizeTo(*form, screen));
        QCOMPARE(total->font().pointSize(), fullPt);
    }
};

// The screen to check: ZOLT_TEST_SCREEN=WxH (800x600 when unset), on the offscreen platform; with
// ZOLT_TEST_X=1 on the X server of DISPLAY instead (ctest runs it under Xvfb at each size).
int main(int argc, char** argv) {
    QByteArray size = qgetenv("ZOLT_TEST_SCREEN");
    QTemporaryDir dir;
    if (qgetenv("ZOLT_TEST_X") == "1")
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        offscreen::useScreen(size.isEmpty() ? QByteArray("800x600") : size, dir);
    QApplication app(argc, argv);
    touch::installTouchStyle();
    ScreenFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenfit.moc"
