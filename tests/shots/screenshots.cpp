// Takes the README's pictures of the station, headless, in a sandbox station, shown as the station
// shows itself (StationWindow::showAsStation, as the screen-fit test does):
//   zolt-screenshots FOLDER             the 800x600 panel, full screen: the start screen, a counting
//                                       screen during a multiple batch, the set-up sheet, the keyboard
//   zolt-screenshots FOLDER --windowed  a 1920x1080 desktop with the window resized to 1280x800: the
//                                       start and counting screens (windowed-*.png)
// scripts/screenshots writes both into docs/.

#include "FormSandbox.h"
#include "OffscreenScreen.h"
#include "app/StationWindow.h"
#include "core/CountSession.h"
#include "dialogs/Keyboard.h"
#include "dialogs/CounterSetupSheet.h"
#include "dialogs/TouchStyle.h"
#include "store/SettingsStore.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

namespace {

// The screen as the operator sees it: the window, and the dialog over it if there is one.
bool saveScreen(StationWindow& form, QWidget* dialog, const QString& path) {
    if (!QTest::qWaitForWindowExposed(&form) || (dialog && !QTest::qWaitForWindowExposed(dialog))) {
        std::fprintf(stderr, "zolt-screenshots: a window never showed for %s\n", qPrintable(path));
        return false;
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QPixmap shot(screen.size());
    shot.fill(Qt::darkGray);
    QPainter p(&shot);
    p.drawPixmap(form.geometry().topLeft() - screen.topLeft(), form.grab());
    if (dialog)
        p.drawPixmap(dialog->geometry().topLeft() - screen.topLeft(), dialog->grab());
    p.end();
    if (!shot.save(path)) {
        std::fprintf(stderr, "zolt-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

void showMultipleBatch(StationWindow& form) {
    form.state().fCountMode = CountMode::MultipleBatch;
    form.hideStartButtons();
    form.layOutCountingScreen();
    label(form, "lblCountMode")->setText("MultipleBatch Mode");
    CountSession& session = form.session();
    const QStringList packets{"3| 3", "2", "2"};
    for (int i = 0; i < 3; ++i) {
        const auto row = session.addRow(i + 1, {QString("B0%1").arg(i + 1), QString("P0%1").arg(i + 1),
                                                packets[i], "25", "Shelf 4", "", "", ""});
        session.setColour(row, i == 0 ? ResultList::red() : ResultList::blueViolet());
    }
    form.setFeedSpeed("20");
    form.setSampleState("Counting...", ResultList::green());
    form.setCounter("12");
    form.setBatchNo("1");
    form.setPacketNo("3");
}

} // namespace

int main(int argc, char** argv) {
    const bool windowed = argc == 3 && std::strcmp(argv[2], "--windowed") == 0;
    if (argc != 2 && !windowed) {
        std::fprintf(stderr, "usage: zolt-screenshots FOLDER [--windowed]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir screenConfig;
    offscreen::useScreen(windowed ? "1920x1080" : "800x600", screenConfig);
    QApplication app(argc, argv);
    touch::installTouchStyle();

    FormSandbox box;
    auto form = box.makeForm();
    form->showAsStation(!windowed);
    if (windowed) {
        // Taken out of its maximised state and resized, as a hand on the desktop would.
        QTest::qWaitForWindowExposed(form.get());
        form->setWindowState(Qt::WindowNoState);
        form->setGeometry(320, 140, 1280, 800);
        QTest::qWaitFor([&] { return form->size() == QSize(1280, 800); }, 5000);
    }
    const QString prefix = out + (windowed ? "/windowed-" : "/");
    bool ok = saveScreen(*form, nullptr, prefix + "start-screen.png");

    showMultipleBatch(*form);
    ok = saveScreen(*form, nullptr, prefix + "counting-screen.png") && ok;
    if (windowed) {
        form->close();
        return ok ? 0 : 1;
    }

    SettingsStore& store = form->cpData();
    store.m_iSize = 1;
    store.cropParam[0] = {"Wheat", "2", "50", "16", "5", "6", ""};
    store.setiSelected(0);
    {
        CounterSetupSheet sheet(form.get());
        sheet.setCropPara(&store, 1);
        sheet.show();
        ok = saveScreen(*form, &sheet, out + "/setup-sheet.png") && ok;
    }
    {
        Keyboard keyboard(form.get());
        keyboard.lblEntry->setText("Operator ID:");
        keyboard.setTextBoxNum("ann");
        keyboard.show();
        ok = saveScreen(*form, &keyboard, out + "/keyboard.png") && ok;
    }
    form->close();
    return ok ? 0 : 1;
}
