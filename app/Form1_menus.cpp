// Menu bar, its enable rules, the start-screen buttons and "Exit to Desktop ".
#include "app/Form1.h"

#include "platform/UiCall.h"

#include "devices/CounterCard.h"
#include "dialogs/TouchStyle.h"
#include "store/cropData.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace {

QAction* entry(QMenu* menu, const QString& name, const QString& text) {
    // The object name lets the entry be found by name, like the buttons on the screens.
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

} // namespace

void Form1::buildMenus() {
    QMenuBar* bar = menuBar();
    // The bar and each menu get the same scaled 16 pt font.
    touch::scaledFont(bar, 16, false);

    optionMenu = bar->addMenu("&Option");
    optionMenu->setObjectName("optionMenu");
    touch::scaledFont(optionMenu, 16, false);
    viewSampledDataToolStripMenuItem =
        entry(optionMenu, "viewSampledDataToolStripMenuItem", "View Sampled Data");
    saveAsToolStripMenuItem = entry(optionMenu, "saveAsToolStripMenuItem", "Save As");
    printToolStripMenuItem = entry(optionMenu, "printToolStripMenuItem", "Print");
    // Print starts disabled, and neither enablemenuItem nor disablemenuItem ever changes it.
    printToolStripMenuItem->setEnabled(false);
    optionMenu->addSeparator();
    editSeedParaToolStripMenuItem = entry(optionMenu, "editSeedParaToolStripMenuItem", "Edit Seed Para");
    editStoredParaToolStripMenuItem =
        entry(optionMenu, "editStoredParaToolStripMenuItem", "Edit stored Para");
    optionMenu->addSeparator();
    // Leads to exitToolStripMenuItem_Click, which asks for a code before closing.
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
    // The operator item exists but stays hidden; only the counter item shows.
    operatorToolStripMenuItem->setVisible(false);

    // Barcode Format, Batch Count Mode, Print and the two status items are not connected to any
    // handler here.
    ui::connectAction(viewSampledDataToolStripMenuItem, &QAction::triggered, this, &Form1::viewSampledData_Click);
    ui::connectAction(saveAsToolStripMenuItem, &QAction::triggered, this, &Form1::saveAs_Click);
    ui::connectAction(editSeedParaToolStripMenuItem, &QAction::triggered, this, &Form1::editSeedPara_Click);
    ui::connectAction(editStoredParaToolStripMenuItem, &QAction::triggered, this, &Form1::editStoredPara_Click);
    ui::connectAction(exitToolStripMenuItem, &QAction::triggered, this, &Form1::exitToolStripMenuItem_Click);
    ui::connectAction(valveDelayTimeToolStripMenuItem, &QAction::triggered, this, &Form1::valveDelayTime_Click);
    ui::connectAction(substituteToolStripMenuItem, &QAction::triggered, this, &Form1::substitute_Click);
    ui::connectAction(viewCountedSampleToolStripMenuItem, &QAction::triggered, this, &Form1::viewCountedSample_Click);
    ui::connectAction(checkInventoryToolStripMenuItem, &QAction::triggered, this, &Form1::checkInventory_Click);
    ui::connectAction(userGuideToolStripMenuItem, &QAction::triggered, this, &Form1::userGuide_Click);
    ui::connectAction(aboutToolStripMenuItem, &QAction::triggered, this, &Form1::about_Click);
}

void Form1::disablemenuItem() {
    // The count mode decides which entries are locked while counting. Every mode loses "Exit to
    // Desktop".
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

void Form1::enablemenuItem() {
    // The two set-up entries stay off even here, as buildMenus left them. Everything
    // disablemenuItem locked, including the speed box, is released.
    barcodeFormatToolStripMenuItem->setEnabled(false);
    batchCountModeToolStripMenuItem->setEnabled(false);
    substituteToolStripMenuItem->setEnabled(true);
    saveAsToolStripMenuItem->setEnabled(true);
    viewSampledDataToolStripMenuItem->setEnabled(true);
    exitToolStripMenuItem->setEnabled(true);
    tbFeedSpeed->setEnabled(true);
}

void Form1::hideFirstItems() {
    for (QPushButton* b :
         {ID_bnTOTALIZE, ID_bnBATCH, ID_bnCOUNTERSTATE, ID_btnLoadfile, ID_btnRemote, btSignInOut}) {
        // Hidden through showControl, so each button keeps its slot on the start page. It is also
        // disabled, so a tap does nothing.
        showControl(b, false);
        b->setEnabled(false);
    }
    showControl(lblCountMode, false);
}

void Form1::ShowFirstItems() {
    for (QPushButton* b :
         {ID_bnTOTALIZE, ID_bnBATCH, ID_bnCOUNTERSTATE, ID_btnLoadfile, ID_btnRemote, btSignInOut}) {
        // The reverse of hideFirstItems, including the count-mode label.
        showControl(b, true);
        b->setEnabled(true);
    }
    showControl(lblCountMode, true);
}

bool Form1::isfeedRun() {
    // Any non-zero speed reported by the card counts as running.
    return m_card->GetSpeed() != 0;
}

void Form1::exitToolStripMenuItem_Click() {
    // An empty result, meaning no code was given, leaves ExittoDesk and the window unchanged.
    const std::optional<QString> code = m_hooks.askCode();
    if (!code)
        return;
    // ExittoDesk is set before close(), so it is already true for whatever runs while the window
    // closes.
    if (*code == cropData::authoAdmin.get()) {
        m_cs.ExittoDesk = true;
        close();
    } else {
        m_cs.ExittoDesk = false;
        showMessage({"Wrong password, try again !"});
    }
}
