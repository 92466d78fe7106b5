// Menu bar, its enable rules, the start-screen buttons and "Exit to Desktop ".
#include "app/StationWindow.h"

#include "platform/UiCall.h"

#include "devices/CounterCard.h"
#include "dialogs/TouchStyle.h"
#include "store/SettingsStore.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

QAction* entry(QMenu* menu, const QString& name, const QString& text) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

} // namespace

void StationWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    touch::scaledFont(bar, 16, false);

    optionMenu = bar->addMenu("&Option");
    optionMenu->setObjectName("optionMenu");
    touch::scaledFont(optionMenu, 16, false);
    viewSampledDataToolStripMenuItem =
        entry(optionMenu, "viewSampledDataToolStripMenuItem", "View Sampled Data");
    saveAsToolStripMenuItem = entry(optionMenu, "saveAsToolStripMenuItem", "Save As");
    printToolStripMenuItem = entry(optionMenu, "printToolStripMenuItem", "Print");
    printToolStripMenuItem->setEnabled(false);
    optionMenu->addSeparator();
    editSeedParaToolStripMenuItem = entry(optionMenu, "editSeedParaToolStripMenuItem", "Edit Seed Para");
    editStoredParaToolStripMenuItem =
        entry(optionMenu, "editStoredParaToolStripMenuItem", "Edit stored Para");
    optionMenu->addSeparator();
    exitToolStripMenuItem = entry(optionMenu, "exitToolStripMenuItem", "Exit to Desktop ");

    setCounterMenu = bar->addMenu("&Set Counter");
    setCounterMenu->setObjectName("setCounterMenu");
    touch::scaledFont(setCounterMenu, 16, false);
    barcodeFormatToolStripMenuItem =
        entry(setCounterMenu, "barcodeFormatToolStripMenuItem", "Barcode Format");
    batchCountModeToolStripMenuItem =
        entry(setCounterMenu, "batchCountModeToolStripMenuItem", "Batch Count Mode");
    valveDelayTimeToolStripMenuItem =
        entry(setCounterMenu, "valveDelayTimeToolStripMenuItem", "Valve Delay time");
    substituteToolStripMenuItem = entry(setCounterMenu, "substituteToolStripMenuItem", "Substitute");
    // Never offered: the layout and the batch defaults are edited outside the station.
    barcodeFormatToolStripMenuItem->setEnabled(false);
    batchCountModeToolStripMenuItem->setEnabled(false);

    helpMenu = bar->addMenu("&Help");
    helpMenu->setObjectName("helpMenu");
    touch::scaledFont(helpMenu, 16, false);
    viewCountedSampleToolStripMenuItem =
        entry(helpMenu, "viewCountedSampleToolStripMenuItem", "View Counted Sample");
    checkInventoryToolStripMenuItem = entry(helpMenu, "checkInventoryToolStripMenuItem", "Check Inventory");
    userGuideToolStripMenuItem = entry(helpMenu, "userGuideToolStripMenuItem", "User Guide");
    aboutToolStripMenuItem = entry(helpMenu, "aboutToolStripMenuItem", "About");

    // Status items: text only.
    counterNoToolStripMenuItem = bar->addAction("Counter: ");
    counterNoToolStripMenuItem->setObjectName("counterNoToolStripMenuItem");
    operatorToolStripMenuItem = bar->addAction("Operator ID : ");
    operatorToolStripMenuItem->setObjectName("operatorToolStripMenuItem");
    operatorToolStripMenuItem->setVisible(false);

    ui::connectAction(viewSampledDataToolStripMenuItem, &QAction::triggered, this, &StationWindow::viewSampledData_Click);
    ui::connectAction(saveAsToolStripMenuItem, &QAction::triggered, this, &StationWindow::saveAs_Click);
    ui::connectAction(editSeedParaToolStripMenuItem, &QAction::triggered, this, &StationWindow::editSeedPara_Click);
    ui::connectAction(editStoredParaToolStripMenuItem, &QAction::triggered, this, &StationWindow::editStoredPara_Click);
    ui::connectAction(exitToolStripMenuItem, &QAction::triggered, this, &StationWindow::exitToolStripMenuItem_Click);
    ui::connectAction(valveDelayTimeToolStripMenuItem, &QAction::triggered, this, &StationWindow::valveDelayTime_Click);
    ui::connectAction(substituteToolStripMenuItem, &QAction::triggered, this, &StationWindow::substitute_Click);
    ui::connectAction(viewCountedSampleToolStripMenuItem, &QAction::triggered, this, &StationWindow::viewCountedSample_Click);
    ui::connectAction(checkInventoryToolStripMenuItem, &QAction::triggered, this, &StationWindow::checkInventory_Click);
    ui::connectAction(userGuideToolStripMenuItem, &QAction::triggered, this, &StationWindow::userGuide_Click);
    ui::connectAction(aboutToolStripMenuItem, &QAction::triggered, this, &StationWindow::about_Click);
}

void StationWindow::disablemenuItem() {
    const CountMode mode = m_cs.fCountMode;
    if (mode == CountMode::Totalize) {
        barcodeFormatToolStripMenuItem->setEnabled(false);
        batchCountModeToolStripMenuItem->setEnabled(false);
        substituteToolStripMenuItem->setEnabled(false);
        saveAsToolStripMenuItem->setEnabled(false);
        viewSampledDataToolStripMenuItem->setEnabled(false);
    } else if (isLocalBatch(mode)) {
        barcodeFormatToolStripMenuItem->setEnabled(false);
        saveAsToolStripMenuItem->setEnabled(false);
        viewSampledDataToolStripMenuItem->setEnabled(false);
        tbFeedSpeed->setEnabled(false);
    }
    exitToolStripMenuItem->setEnabled(false);
}

void StationWindow::enablemenuItem() {
    barcodeFormatToolStripMenuItem->setEnabled(false);
    batchCountModeToolStripMenuItem->setEnabled(false);
    substituteToolStripMenuItem->setEnabled(true);
    saveAsToolStripMenuItem->setEnabled(true);
    viewSampledDataToolStripMenuItem->setEnabled(true);
    exitToolStripMenuItem->setEnabled(true);
    tbFeedSpeed->setEnabled(true);
}

void StationWindow::hideFirstItems() {
    for (QPushButton* b :
         {ID_bnTOTALIZE, ID_bnBATCH, ID_bnCOUNTERSTATE, ID_btnLoadfile, ID_btnRemote, btSignInOut}) {
        showControl(b, false);
        b->setEnabled(false);
    }
    showControl(lblCountMode, false);
}

void StationWindow::ShowFirstItems() {
    for (QPushButton* b :
         {ID_bnTOTALIZE, ID_bnBATCH, ID_bnCOUNTERSTATE, ID_btnLoadfile, ID_btnRemote, btSignInOut}) {
        showControl(b, true);
        b->setEnabled(true);
    }
    showControl(lblCountMode, true);
}

bool StationWindow::isfeedRun() {
    return m_card->GetSpeed() != 0;
}

void StationWindow::exitToolStripMenuItem_Click() {
    const std::optional<QString> code = m_hooks.askCode();
    if (!code)
        return;
    if (*code == SettingsStore::authoAdmin.get()) {
        m_cs.ExittoDesk = true;
        close();
    } else {
        m_cs.ExittoDesk = false;
        showMessage({"Wrong password, try again !"});
    }
}
