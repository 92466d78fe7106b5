#include "FormSandbox.h"
#include "OffscreenScreen.h"
#include "StoreTestFiles.h"
#include "app/Form1.h"
#include "diagnostics/CounterFormat.h"
#include "diagnostics/CounterState.h"
#include "diagnostics/moreButton.h"
#include "dialogs/AboutBox.h"
#include "dialogs/CropParafile.h"
#include "dialogs/Croplist.h"
#include "dialogs/DigitkeyBoard1.h"
#include "dialogs/InputForm.h"
#include "dialogs/Keyboard.h"
#include "dialogs/Messageframe.h"
#include "dialogs/Remote.h"
#include "dialogs/SingleBatch.h"
#include "dialogs/SubstituteD.h"
#include "dialogs/TOTATLIZEDIAL1.h"
#include "dialogs/TouchStyle.h"
#include "dialogs/addCrop.h"
#include "dialogs/authoDialog.h"
#include "dialogs/inventoryFrm.h"
#include "dialogs/openSampledfile.h"
#include "dialogs/sampleready.h"
#include "dialogs/storedProgram.h"
#include "dialogs/subsIDlist.h"
#include "dialogs/viewcountSample.h"
#include "store/cropData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <functional>
#include <memory>

// Every window and screen of the station fits the screen it runs on (800x600 by default; ctest runs the
// same checks at 1024x768 and 1920x1080 too, see main): the window inside the screen, every visible
// button inside its window and as large as its caption and a finger need, no caption cut short.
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

// What does not fit on window, one line each; empty when everything does.
QStringList misfits(QWidget* window, const QString& name) {
    QStringList out;
    const QRect screen = window->screen()->availableGeometry();
    if (!screen.contains(window->frameGeometry()))
        out << QString("%1: window %2,%3 %4x%5 outside the screen %6x%7")
                   .arg(name)
                   .arg(window->frameGeometry().x())
                   .arg(window->frameGeometry().y())
                   .arg(window->frameGeometry().width())
                   .arg(window->frameGeometry().height())
                   .arg(screen.width())
                   .arg(screen.height());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        const QString what = QString("%1: %2 \"%3\"").arg(name, where(w), caption(w));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (!window->rect().contains(inWindow))
                out << what + " lies outside the window";
            // The caption (and icon) with a little padding; the style's own least widths are no need.
            const QFontMetrics fm(b->font());
            const int iconWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            if (b->width() < fm.horizontalAdvance(b->text()) + iconWidth + 8 || b->height() < fm.height() + 4)
                out << what + QString(" is cut short (%1 px wide, wants %2)").arg(b->width()).arg(b->sizeHint().width());
            if (b->height() < touch::kFingerRow)
                out << what + QString(" is %1 px tall").arg(b->height());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty())
                continue;
            const bool cut = l->wordWrap() ? l->heightForWidth(l->width()) > l->height()
                                           : l->width() < l->minimumSizeHint().width();
            if (cut || !window->rect().contains(inWindow))
                out << what + QString(" is cut short (%1 px wide)").arg(l->width());
        }
    }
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

void fillCrops(cropData& store, int n) {
    store.m_iSize = n;
    for (int i = 0; i < n; ++i)
        store.cropParam[i] = {QString("Sorghum %1").arg(i + 1), "2", "200", "66", "5", "6", ""};
    store.setiSelected(0);
}

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

    using Factory = std::function<std::unique_ptr<QWidget>(cropData&)>;

private slots:
    void dialogs_fitTheScreen() {
        StoreSandbox box;
        cropData store;
        fillCrops(store, 24);
        const QString longText = "Source code does not match the packet code of this batch";
        const std::vector<std::pair<QString, Factory>> dialogs = {
            {"set-up sheet, totalize",
             [](cropData& s) {
                 auto d = std::make_unique<TOTATLIZEDIAL1>();
                 d->setCropPara(&s, 0);
                 return d;
             }},
            {"set-up sheet, batch",
             [](cropData& s) {
                 auto d = std::make_unique<TOTATLIZEDIAL1>();
                 d->setCropPara(&s, 1);
                 return d;
             }},
            {"keyboard",
             [](cropData&) {
                 auto d = std::make_unique<Keyboard>();
                 d->lblEntry->setText("Operator ID:");
                 return d;
             }},
            {"keypad",
             [](cropData&) {
                 auto d = std::make_unique<DigitkeyBoard1>();
                 d->labelENTRY->setText("Feed Speed High");
                 d->setTextBoxNum("200");
                 return d;
             }},
            {"crop list",
             [](cropData& s) {
                 auto d = std::make_unique<Croplist>(1);
                 d->setCropPara(&s);
                 return d;
             }},
            {"packet form",
             [](cropData& s) {
                 auto d = std::make_unique<SingleBatch>();
                 d->passPt(&s);
                 return d;
             }},
            {"notice", [](cropData&) { return std::unique_ptr<QWidget>(Messageframe::create({"Wrong Authorized Code !"})); }},
            {"question",
             [longText](cropData&) {
                 return std::unique_ptr<QWidget>(Messageframe::create({"Save the results ?", longText}));
             }},
            {"warning",
             [longText](cropData&) {
                 return std::unique_ptr<QWidget>(
                     Messageframe::create({"Warning !", longText + " " + longText, " Please Exit Program !"}));
             }},
            {"substitute", [](cropData&) { return std::make_unique<SubstituteD>(); }},
            {"substitute codes", [](cropData&) { return std::make_unique<subsIDlist>(); }},
            {"inventory", [](cropData& s) { return std::make_unique<inventoryFrm>(s); }},
            {"stored programs", [](cropData&) { return std::make_unique<storedProgram>(true); }},
            {"crop parameters", [](cropData& s) { return std::make_unique<CropParafile>(&s); }},
            {"add crop", [](cropData& s) { return std::make_unique<addCrop>(&s, 1); }},
            {"input form",
             [longText](cropData&) {
                 auto d = std::make_unique<InputForm>();
                 d->setInput("Program Name:", "");
                 d->setTxtInput1(longText + longText);
                 d->setSize();
                 return d;
             }},
            {"sample ready", [](cropData& s) { return std::make_unique<sampleready>(s); }},
            {"access code", [](cropData&) { return std::make_unique<authoDialog>(); }},
            {"about", [](cropData&) { return std::make_unique<About>(); }},
            {"remote wait", [](cropData&) { return std::make_unique<Remote>("Waiting for connection..."); }},
            {"More",
             [](cropData& s) {
                 auto d = std::make_unique<moreButton>(&s);
                 d->setPara(nullptr, '0');
                 return d;
             }},
            {"Counter State", [](cropData& s) { return std::make_unique<CounterState>(&s, nullptr); }},
            {"valve delay", [](cropData& s) { return std::make_unique<CounterFormat>(&s); }},
            {"counted samples, batch",
             [](cropData&) {
                 auto d = std::make_unique<viewcountSample>('1');
                 d->listControl();
                 return d;
             }},
            {"sampled data, 8 columns", [](cropData& s) { return std::make_unique<openSampledfile>(8, &s); }},
        };
        QStringList all;
        for (const auto& [name, make] : dialogs) {
            std::unique_ptr<QWidget> d = make(store);
            all << shownMisfits(d.get(), name);
        }
        QVERIFY2(all.isEmpty(), qPrintable(all.join('\n')));
    }

    void startScreen_fits() {
        FormSandbox box;
        auto form = box.makeForm();
        const QStringList found = shownMisfits(form.get(), "start screen", true);
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        // "Log In" is as easy to hit as the count buttons beside it.
        QCOMPARE(button(*form, "btSignInOut")->height(), button(*form, "ID_bnTOTALIZE")->height());
    }

    // The counting screen with every control it can hold on it at once, its longest texts in place.
    void countingScreen_fitsWithEveryControl_data() {
        QTest::addColumn<char>("mode");
        QTest::newRow("totalize") << '0';
        QTest::newRow("multiple batch") << '2';
    }
    void countingScreen_fitsWithEveryControl() {
        QFETCH(char, mode);
        FormSandbox box;
        auto form = box.makeForm();
        form->state().fCountMode = *countModeFromChar(mode);
        form->hideFirstItems();
        form->listControl();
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
        form->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QStringList found = misfits(form.get(), "counting screen");
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        // Every column of a row shows at once: no sideways scrolling to reach Remainder or SubstituteID.
        auto* list = form->findChild<QTreeView*>("lstvList");
        QVERIFY(list);
        QVERIFY2(list->horizontalScrollBar()->maximum() == 0,
                 qPrintable(QString("the row is %1 px wider than the list")
                                .arg(list->horizontalScrollBar()->maximum())));
    }
};

// The screen to check: ZOLT_TEST_SCREEN=WxH (800x600 when unset), on the offscreen platform.
int main(int argc, char** argv) {
    QByteArray size = qgetenv("ZOLT_TEST_SCREEN");
    QTemporaryDir dir;
    offscreen::useScreen(size.isEmpty() ? QByteArray("800x600") : size, dir);
    QApplication app(argc, argv);
    touch::installTouchStyle();
    ScreenFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenfit.moc"
