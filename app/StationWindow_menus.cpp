// Menu bar, its entries' screens and enable rules, and the start-screen buttons.
#include "app/StationWindow.h"

#include "app/HelpGuide.h"
#include "app/InventoryMenu.h"
#include "app/PreparedFileFlow.h"
#include "app/SaveResults.h"
#include "app/SettingsMenu.h"
#include "app/StationLifecycle.h"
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

// Appends an item with the given caption to the menu and gives it an object name, so it can be
// found by name with findChild. The menu creates the action and is its parent.
QAction* entry(QMenu* menu, const QString& name, const QString& text) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

} // namespace

// Creates the three menus and the two status items on the window's menu bar. Every item pointer
// used by lockMenusForCount, unlockMenus and connectMenus is set here, so this must run before any
// of them.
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
    // Print starts disabled, and neither lockMenusForCount nor unlockMenus changes it, so it stays
    // off.
    printToolStripMenuItem->setEnabled(false);
    optionMenu->addSeparator();
    editSeedParaToolStripMenuItem = entry(optionMenu, "editSeedParaToolStripMenuItem", "Edit Seed Para");
    editStoredParaToolStripMenuItem =
        entry(optionMenu, "editStoredParaToolStripMenuItem", "Edit stored Para");
    optionMenu->addSeparator();
    // Disabled by lockMenusForCount in every count mode and enabled again by unlockMenus.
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
    // The operator entry starts hidden, and this file never shows it again.
    operatorToolStripMenuItem->setVisible(false);
}

// Disables items according to the current count mode. Totalize turns off barcode format, batch
// count mode, substitute, save as and view sampled data. A local batch mode turns off barcode
// format, save as, view sampled data and the speed box. Any other mode leaves those as they are.
// Exit is disabled in every mode.
void StationWindow::lockMenusForCount() {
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

// Ends a count's lock: substitute, save as, view sampled data, exit and the speed box come back.
// Barcode format and batch count mode stay disabled, as buildMenus left them, and print is not
// touched.
void StationWindow::unlockMenus() {
    barcodeFormatToolStripMenuItem->setEnabled(false);
    batchCountModeToolStripMenuItem->setEnabled(false);
    substituteToolStripMenuItem->setEnabled(true);
    saveAsToolStripMenuItem->setEnabled(true);
    viewSampledDataToolStripMenuItem->setEnabled(true);
    exitToolStripMenuItem->setEnabled(true);
    tbFeedSpeed->setEnabled(true);
}

void StationWindow::hideStartButtons() {
    offerStartButtons(false);
}

void StationWindow::showStartButtons() {
    offerStartButtons(true);
}

// Each of the six start buttons is hidden and disabled, or shown and enabled, together, so a
// hidden button cannot be triggered. The mode label is only shown or hidden. showControl keeps an
// on-screen control's slot while it is hidden.
void StationWindow::offerStartButtons(bool offer) {
    for (QPushButton* b :
         {ID_bnTOTALIZE, ID_bnBATCH, ID_bnCOUNTERSTATE, ID_btnLoadfile, ID_btnRemote, btSignInOut}) {
        showControl(b, offer);
        b->setEnabled(offer);
    }
    showControl(lblCountMode, offer);
}

// Wires each menu item to its handler. m_prepared and m_life are read when this runs, while the
// lambdas read m_session, m_cpData and m_card only when an item fires, so those must be set by
// then. Print, barcode format, batch count mode and the two status items get no handler here.
void StationWindow::connectMenus() {
    ui::connectAction(viewSampledDataToolStripMenuItem, &QAction::triggered, this, m_prepared.get(),
                      &PreparedFileFlow::viewSampledData_Click);
    // Saves the session's current rows together with the count state and the settings.
    ui::onAction(saveAsToolStripMenuItem, &QAction::triggered, this,
                 [this] { results::saveEfile(m_session->rows(), m_cs, *m_cpData); });
    ui::onAction(editSeedParaToolStripMenuItem, &QAction::triggered, this, [this] { editSeedPara(*m_cpData, this); });
    ui::onAction(editStoredParaToolStripMenuItem, &QAction::triggered, this, [this] { editStoredPara(this); });
    ui::connectAction(exitToolStripMenuItem, &QAction::triggered, this, m_life.get(), &StationLifecycle::exitToDesktop);
    ui::onAction(valveDelayTimeToolStripMenuItem, &QAction::triggered, this,
                 [this] { editValveDelay(*m_cpData, *m_card, this); });
    ui::onAction(substituteToolStripMenuItem, &QAction::triggered, this, [this] { menuSubstitute_Click(*m_cpData, this); });
    ui::onAction(viewCountedSampleToolStripMenuItem, &QAction::triggered, this,
                 [this] { helpmenu::viewCountedSample(m_session->rows(), m_cs, this); });
    ui::onAction(checkInventoryToolStripMenuItem, &QAction::triggered, this, [this] { checkInventory(*m_cpData, this); });
    ui::onAction(userGuideToolStripMenuItem, &QAction::triggered, this, [] { helpmenu::userGuide(); });
    ui::onAction(aboutToolStripMenuItem, &QAction::triggered, this, [this] { helpmenu::about(this); });
}
