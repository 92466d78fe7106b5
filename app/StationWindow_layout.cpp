// The counting screen laid out for each count mode, and taken down again.
#include "app/StationWindow.h"

#include "store/RowLayout.h"
#include "store/SettingsStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace {
namespace rows = rowlayout;
} // namespace

void StationWindow::layOutCountingScreen() {
    // The mode is read once, so the whole layout follows one mode even if it changes while the
    // controls are placed.
    const CountMode mode = m_cs.fCountMode;
    const bool noCodes = m_cpData->idMode == IdMode::NoCodes;
    // Controls common to every mode go on screen first; a mode that matches none of the branches
    // below gets only these.
    for (QWidget* w : {static_cast<QWidget*>(tbFeedSpeed), static_cast<QWidget*>(lblSpeed),
                       static_cast<QWidget*>(lblSpeedRange), static_cast<QWidget*>(lblCountNo),
                       static_cast<QWidget*>(m_list->widget()), static_cast<QWidget*>(lblCountMode),
                       static_cast<QWidget*>(lblSampleState)})
        putOnScreen(w, true);
    // Done starts disabled on each new layout, whatever state a previous count left it in.
    btDone->setEnabled(false);

    auto place = [this](std::initializer_list<QWidget*> controls) {
        for (QWidget* w : controls)
            putOnScreen(w, true);
    };
    if (mode == CountMode::Totalize) {
        place({btMore, lblCount, btDone, btDump, btStart, btDecrease, btIncrease});
        // Without codes the go-next button is hidden by showControl before it is placed, so it
        // joins the screen without showing.
        if (noCodes) {
            showControl(btGoNext, false);
            place({btGoNext});
        }
        place({lblBarcodeTotal});
        m_list->setColumns(rows::totalize().titles);
    } else if (isLocalBatch(mode)) {
        // Batch columns are set before the controls go on; with codes, the ID entry is cleared so
        // an ID from the last count does not carry over.
        m_list->setColumns(rows::batch().titles);
        place({btMore, lblCount, btDone, btDump, lblBatch, lblPacket, lblBatchNo, lblPacketNo});
        if (noCodes) {
            place({btNext});
        } else {
            tbIDinput->clear();
            place({lblID, tbIDinput, btNext});
        }
    } else if (mode == CountMode::RemoteTotalize) {
        // Remote modes place the exit button hidden and disable the feed-speed box, so the
        // operator cannot change the speed on this screen.
        showControl(btExit, false);
        place({btExit});
        m_list->setColumns(rows::remoteTotalize().titles);
        tbFeedSpeed->setEnabled(false);
    } else if (isRemoteBatch(mode)) {
        showControl(btExit, false);
        place({btExit});
        m_list->setColumns(rows::remoteBatch().titles);
        place({lblBatch, lblPacket, lblBatchNo, lblPacketNo});
        tbFeedSpeed->setEnabled(false);
    }
}

void StationWindow::clearCountingScreen() {
    // The list's columns are emptied first, which drops the titles whichever mode set them.
    m_list->setColumns({});
    // Everything the counting screen may hold goes, whatever the mode now is (a dump, for one, has
    // replaced the mode that built the screen). The count-mode label belongs to the start screen.
    for (QWidget* w : {static_cast<QWidget*>(btMore),          static_cast<QWidget*>(lblCount),
                       static_cast<QWidget*>(lblCountNo),      static_cast<QWidget*>(btDone),
                       static_cast<QWidget*>(btDump),          static_cast<QWidget*>(m_list->widget()),
                       static_cast<QWidget*>(lblSpeedRange),   static_cast<QWidget*>(lblSampleState),
                       static_cast<QWidget*>(lblSpeed),        static_cast<QWidget*>(tbFeedSpeed),
                       static_cast<QWidget*>(btStart),         static_cast<QWidget*>(btGoNext),
                       static_cast<QWidget*>(btDecrease),      static_cast<QWidget*>(btIncrease),
                       static_cast<QWidget*>(lblID),           static_cast<QWidget*>(tbIDinput),
                       static_cast<QWidget*>(lblBarcodeTotal), static_cast<QWidget*>(lblBatch),
                       static_cast<QWidget*>(lblPacket),       static_cast<QWidget*>(lblBatchNo),
                       static_cast<QWidget*>(lblPacketNo),     static_cast<QWidget*>(btNext),
                       static_cast<QWidget*>(btExit)})
        putOnScreen(w, false);
}
