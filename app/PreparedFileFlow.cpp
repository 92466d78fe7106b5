/*
 * Runs prepared-file counts: "Load File..." signs in, takes a crop and set-up, then asks for a
 * workbook whose Sheet1 rows are appended to the result list as the plan; "Next" starts the plan's
 * next source or asks for a further file; the ID box takes source and packet codes. The plan's
 * position lives in CountState: rowCount counts all list rows and iBatchNo the rows of the last
 * file, so that file's first row is rowCount - iBatchNo + 1. A feeder start counts as confirmed
 * when the card's speed answer lies within one of the sent value. "View Sampled Data" reads a
 * saved workbook into the sampled-data viewer.
 */
#include "app/PreparedFileFlow.h"

#include "app/EnginePrompts.h"
#include "app/FeederControl.h"
#include "app/PlanRows.h"
#include "app/ResultList.h"
#include "app/SetupFlows.h"
#include "app/StationDialogs.h"
#include "app/StationLifecycle.h"
#include "core/CountState.h"
#include "core/ViewUpdate.h"

#include "app/PreparedFile.h"
#include "core/CountingRules.h"
#include "devices/CounterCard.h"
#include "dialogs/SampledDataViewer.h"
#include "platform/UiCall.h"
#include "platform/widgets/Services.h"
#include "store/RowLayout.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QMainWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The result list's column layout for batch rows; kRow.sourceId and kRow.number pick cells in it.
const rowlayout::Columns& kRow = rowlayout::batch();
// Shown for a source or packet code that fails the format check or matches no row.
constexpr const char* kFormatError = "BarCode format does not match !";
// Far more columns than a prepared row uses (6, or 8 with substitute and remainder), few enough that a
// full plan of rows that wide stays small.
constexpr int kMaxPreparedColumns = 256;
// The viewer shows every cell of the used range: the station's own workbooks have 1,020 rows and 8
// columns at most, these limits leave room for hand-made ones and keep the viewer quick.
constexpr prepared::Limits kViewerLimits{4096, 64};

// Accepts the card's answer when it lies within one of the sent speed: sending "50" accepts 49 to
// 51. A sent text that is no whole number never matches.
bool withinOne(int answer, const QString& sent) {
    const auto v = countrules::wholeNumber(sent);
    return v && answer >= *v - 1 && answer <= *v + 1;
}

// For a data folder <root>/<data> and sibling "Prepared file" this gives <root>/Prepared file, as
// cleanPath drops the "<data>/.." pair.
QString hostFolder(const QString& sibling) {
    // The station's folders sit side by side under its root.
    return QDir::cleanPath(SettingsStore::Path_Data() + QStringLiteral("/../") + sibling);
}

} // namespace

PreparedFileFlow::PreparedFileFlow(const StationParts& parts, SetupFlows& setup)
    : StationCollaborator(parts), m_setup(setup) {}

// Every ID-box refusal ends with the exit request and puts the focus back in the ID box.
void PreparedFileFlow::idError(const QString& text) {
    m_layout.showMessage({text + " Please Exit Program !"});
    m_view.focusIdEntry();
}

// ---- Reading a prepared workbook ------------------------------------------------------------------------

bool PreparedFileFlow::openPreparedWorkbook(const QString& sheetName) {
    // The dialog starts in the prepared-file folder beside the data folder; a cancelled dialog or
    // an empty name gives false with m_error untouched, so the caller falls back to its generic
    // message.
    FileDialogRequest request;
    request.title = QStringLiteral("Open");
    request.startFolder = hostFolder(QStringLiteral("Prepared file"));
    request.filter = QStringLiteral("Excel files (*.xls;*.xlsx)|*.xls;*.xlsx|All files (*.*)|*.*");
    request.overwritePrompt = false;
    const FileDialogResult chosen = services::fileDialogs().openFile(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return false;
    return appendPreparedRows(chosen.fileName, sheetName);
}

bool PreparedFileFlow::appendPreparedRows(const QString& path, const QString& sheetName) {
    prepared::SheetRows sheet;
    QString why;
    // A sheet larger than any plan is refused before a row is built.
    switch (
        prepared::readRows(path, sheetName, &sheet, &why, {CountState::kMaxPlanRows, kMaxPreparedColumns})) {
    case prepared::Read::Ok:
        break;
    // An active sheet with another name is refused without a reason, so callers show their own
    // message.
    case prepared::Read::WrongSheet:
        return false;
    case prepared::Read::Unreadable:
        // The caller's message names what was wrong with the file.
        m_error = why;
        return false;
    }
    const int rows = int(sheet.rows.size());
    // When planFits refuses iBatchNo + rows, no row is added and m_error stays empty.
    if (!m_rows.planFits(m_cs.iBatchNo + rows))
        return false;
    // Rows are numbered on from the list: with rowCount 10 and iBatchNo 0 (as next() leaves it),
    // base is 10 and three rows become 11 to 13, leaving rowCount 13 and iBatchNo 3.
    const int base = m_cs.rowCount - m_cs.iBatchNo;
    for (int k = 1; k <= rows; ++k) {
        m_session->addRow(base + k, prepared::listCells(sheet.rows[k - 1]));
        // Both counters grow per row, so a later rowCount - iBatchNo + 1 points back at this
        // file's first row.
        m_cs.rowCount += 1;
        m_cs.iBatchNo += 1;
    }
    return true;
}

// ---- "Load File..." ---------------------------------------------------------------------------------------

void PreparedFileFlow::btnLoadfile_Click() {
    bool stored = false;
    // Repeats until a crop and sheet are chosen; a refused sign-in or a refused return from the
    // crop list leaves the click with nothing changed.
    for (;;) {
        if (!m_setup.signIn("Operator:"))
            return;
        if (m_setup.chooseCropAndSheet(1, &stored))
            break;
        if (!m_setup.goBackFromCropList())
            return;
    }
    SettingsStore& cp = *m_cpData;
    // The speeds a further file starts at: the set-up sheet's, or the stored program's without one.
    m_high = cp.feedSpeed_h();
    m_low = cp.feedSpeed_l();

    m_ui.btSignInOut->setText("Log Out");
    m_layout.showControl(m_ui.btSignInOut, false);
    m_card->SetCloseDelay(cp.iDelaytime);
    m_setup.startCountingThread();

    m_cs.fCountMode = CountMode::PreparedFile;
    m_setup.showCountModeLabel("Batch Mode");
    m_view.setSampleState("Waiting...", m_view.sampleStateOrigColor());
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    cp.setfeedSpeed_h(m_high);
    cp.setfeedSpeed_l(m_low);
    m_layout.layOutCountingScreen();
    m_layout.hideStartButtons();
    m_layout.lockMenusForCount();
    m_view.setNextVH(true);
    m_ui.btNext->setEnabled(false);
    m_view.setIDLabel("Source Code:");

    // Every failure after the counting screen is laid out shows the reason and takes the station
    // back to the main form.
    auto fail = [this](const QString& text) {
        m_layout.showMessage({"Error Message", text, " Please Exit Program !"});
        m_life.backtoMainform();
    };
    m_error.clear();
    // m_error is cleared first, so a stale reason from an earlier file cannot be shown.
    if (!openPreparedWorkbook(prepared::kPreparedSheet))
        return fail(m_error.isEmpty() ? QStringLiteral("Open File failed") : m_error);
    // A workbook holding only its title row adds nothing and is treated as a failure.
    if (m_cs.iBatchNo <= 0)
        return fail(QStringLiteral("The prepared file has no rows to count"));
    m_cs.resultsSaved = false;
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    // The loaded file's first row: rowCount 13 and iBatchNo 3 give row 11.
    const int first = m_cs.rowCount - m_cs.iBatchNo + 1;
    m_session->scrollTo(m_session->findRow(first));

    // Without codes the first source starts at once; otherwise the ID box waits for a source code,
    // handled by sourceCode.
    if (cp.idMode == IdMode::NoCodes) {
        m_view.setBatchNo("1");
        m_view.setPacketNo("1");
        m_view.setCounter("0");
        if (!startSource(first))
            m_layout.showMessage({"Start failed! Try again !"});
    } else {
        // rowCount is 1 only when the list holds a single row in total.
        m_setup.showCountModeLabel(m_cs.rowCount == 1 ? "SingleBatch Mode" : "MultipleBatch Mode");
        m_view.setNextVH(false);
        m_view.setlblIDVH(true);
        if (m_card->ValveState() == CounterCard::ValveClosed)
            m_card->OpenValve();
        m_view.setBatchNo("");
        m_view.setPacketNo("");
        m_view.setCounter("0");
        m_view.setSampleState("Waiting...", m_view.sampleStateOrigColor());
        m_layout.showControl(m_ui.tbIDinput, true);
        m_view.focusIdEntry();
    }
    m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());
}

// The source of row `first` (identification mode '0'): its rows planned, the first current and armed,
// the feeder started. False when the card did not confirm the speed (the count stays started).
bool PreparedFileFlow::startSource(int first) {
    SettingsStore& cp = *m_cpData;
    if (m_card->ValveState() == CounterCard::ValveClosed)
        m_card->OpenValve();
    // A row number not in the list gives an empty source text to sourceRows.
    const CountSession::RowId row = m_session->findRow(first);
    const QString source = row == CountSession::kNoRow ? QString() : m_session->cell(row, kRow.sourceId);
    // The number of rows sourceRows finds for this source is kept as subBatchNo.
    m_cs.subBatchNo = m_rows.sourceRows(source);
    m_rows.startRow(first);
    m_session->setRowColour(ResultList::red());
    m_session->scrollTo(m_session->currentRow());
    m_cs.iCurrentNo = 1;
    m_cs.iBatch = 1;
    m_cs.iPacket = 0;
    m_view.setBatchNo("1");
    m_view.setPacketNo("1");
    m_view.setCounter("0");
    m_view.setSampleState("Counting...", ResultList::green());
    m_cs.resultsSaved = false;
    m_cs.oldCount = 0;
    m_cs.newCount = 0;
    m_cs.countEnded = false;
    m_view.setDone(true);
    m_view.setDump(false);
    m_ui.btNext->setEnabled(false);
    m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());
    // All the count's state is reset before the feeder starts, so a false result here only reports
    // an unconfirmed speed.
    return withinOne(m_feeder.start(cp.feedSpeed_h()), cp.feedSpeed_h());
}

// ---- "Next" in a prepared-file count ----------------------------------------------------------------------

void PreparedFileFlow::next() {
    SettingsStore& cp = *m_cpData;
    // In the no-codes mode, while iCountBatch is short of iBatchNo, Next starts the next source;
    // in every other case the plan is over and a further file is asked for.
    if (cp.idMode == IdMode::NoCodes && m_cs.iCountBatch != m_cs.iBatchNo) {
        // A further source of the file loaded.
        const int first = m_cs.iCountBatch - m_cs.iBatchNo + m_cs.rowCount + 1;
        if (!startSource(first))
            m_layout.showMessage({"Start failed! Try again !"});
        return;
    }
    // The plan is finished: a further file.
    m_ui.tbFeedSpeed->setEnabled(false);
    // The speeds stored at "Load File..." are put back before the new file starts.
    cp.setfeedSpeed_h(m_high);
    cp.setfeedSpeed_l(m_low);
    // Zeroed so appendPreparedRows numbers the new rows on from rowCount and the new file's size
    // alone becomes iBatchNo.
    m_cs.iBatchNo = 0;
    m_cs.iCountBatch = 0;
    m_error.clear();
    // Failures here leave the counting screen up and only show a message, unlike at "Load
    // File...".
    if (!openPreparedWorkbook(prepared::kPreparedSheet)) {
        m_layout.showMessage({m_error.isEmpty() ? QStringLiteral("Open File failed!") : m_error});
        return;
    }
    if (m_cs.iBatchNo <= 0) {
        m_layout.showMessage({"The prepared file has no rows to count !"});
        return;
    }
    const int first = m_cs.rowCount - m_cs.iBatchNo + 1;
    if (cp.idMode == IdMode::NoCodes) {
        if (!startSource(first))
            m_layout.showMessage({"Start failed! Try again !"});
        return;
    }
    // With codes the station waits at the new file's first row for a source code.
    m_view.setSampleState("Waiting", m_view.sampleStateOrigColor());
    m_view.setNextVH(false);
    m_view.setlblIDVH(true);
    m_layout.showControl(m_ui.tbIDinput, true);
    m_session->scrollTo(m_session->findRow(first));
    m_view.focusIdEntry();
}

// ---- The ID box in a prepared-file count ----------------------------------------------------------------

void PreparedFileFlow::sourceCode(const QString& code) {
    SettingsStore& cp = *m_cpData;
    // The source-code format check; a failing or unknown code keeps the count waiting at the ID
    // box.
    if (!cp.checkbarcodeFormat('3', 0, code))
        return idError(kFormatError);
    const int found = m_rows.sourceRows(code);
    if (found == 0)
        return idError(kFormatError);
    m_cs.subBatchNo = found;
    // In the packet-code mode the source only selects rows; counting starts with the packet code
    // in packetCode.
    if (cp.idMode == IdMode::PacketCodes) {
        m_cs.iCodeinput_Flag = 1;
        m_cs.iBatch = 1;
        m_view.setIDLabel("Packet Code:");
        m_view.focusIdEntry();
        return;
    }
    // planRowNumbers[0] is taken as the first row to count.
    m_rows.startRow(m_cs.planRowNumbers[0]);
    m_cs.iCurrentNo = 1;
    m_cs.iBatch = 1;
    m_cs.iPacket = 0;
    m_session->scrollTo(m_session->currentRow());
    m_session->setRowColour(ResultList::red());
    m_ui.tbIDinput->setEnabled(false);
    m_view.setSampleState("Counting...", ResultList::green());
    m_view.setBatchNo("1");
    m_view.setPacketNo("1");
    m_cs.oldCount = 0;
    m_cs.countEnded = false;
    m_view.setDone(true);
    m_view.setDump(false);
    m_cs.resultsSaved = false;
    ui::sleepMs(50);
    m_feeder.zeroCount();
    m_view.setCounter("0");
    m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());
    // Same confirmation rule as startSource: the card's answer must lie within one of the sent
    // speed.
    if (!withinOne(m_feeder.start(cp.feedSpeed_h()), cp.feedSpeed_h()))
        m_layout.showMessage({"Start failed! Try again !"});
}

void PreparedFileFlow::packetCode(const QString& code, bool running) {
    SettingsStore& cp = *m_cpData;
    // Packet codes take the format check's kind 1, where source codes take kind 0.
    if (!cp.checkbarcodeFormat('3', 1, code))
        return idError(kFormatError);
    // findPacketRow is given the source's row count from sourceCode; a refusal keeps the ID box
    // open without the exit request.
    if (!m_rows.findPacketRow(m_cs.subBatchNo)) {
        m_layout.showMessage({"Barcode not match! Try again !"});
        m_view.focusIdEntry();
        return;
    }
    m_cs.bIDFlag = true;
    CountSession::RowId row = m_session->currentRow();
    m_session->setRowColour(ResultList::red());
    m_session->scrollTo(row);
    m_ui.tbIDinput->setEnabled(false);
    m_view.setSampleState("Counting...", ResultList::green());
    m_view.setBatchNo(QString::number(m_cs.iBatch));
    m_view.setPacketNo("1");
    int seeds = 0;
    // The current row's number cell names the row to load; loadRow hands back its seed count,
    // which arms the card's closing.
    m_rows.loadRow(m_session->cell(row, kRow.number).toInt(), &seeds);
    // Behind a shut valve the re-open arms the card for this row.
    if (m_card->ValveState() != CounterCard::ValveClosed && !m_card->CloseValveAtCountAndZeroCounter(seeds))
        m_layout.showMessage({"Send Close valve at Zero failed !"});
    m_cs.oldCount = 0;
    m_cs.countEnded = false;
    m_view.setDone(true);
    m_cs.resultsSaved = false;
    ui::sleepMs(50);
    // A first packet is shown and stored at 50; with the feeder already running, a shown speed of
    // "0" is replaced by the stored high speed.
    if (!running) {
        m_view.setDump(false);
        m_view.setCounter("0");
        cp.setfeedSpeed_h("50");
        m_view.setFeedSpeed("50");
    } else if (m_ui.tbFeedSpeed->text() == "0") {
        m_ui.tbFeedSpeed->setText(cp.feedSpeed_h());
    }
    // The start always sends 50 and accepts answers from 49 to 51, the same window withinOne uses.
    const int answer = m_feeder.start("50");
    if (answer < 49 || answer > 51)
        m_layout.showMessage({"Start failed! Try again !"});
}

// ---- "View Sampled Data" ----------------------------------------------------------------------------------

void PreparedFileFlow::viewSampledData_Click() {
    FileDialogRequest request;
    request.title = QStringLiteral("Open");
    // The dialog starts in the data folder itself, not beside it as for prepared files.
    request.startFolder = SettingsStore::Path_Data();
    request.filter = QStringLiteral("Excel files (*.xls;*.xlsx)|*.xls;*.xlsx|All files (*.*)|*.*");
    request.overwritePrompt = false;
    const FileDialogResult chosen = services::fileDialogs().openFile(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;
    prepared::SheetRows sheet;
    QString why;
    // Saved workbooks are read with the viewer's limits, not the plan's.
    switch (prepared::readRows(chosen.fileName, prepared::kSavedSheet, &sheet, &why, kViewerLimits)) {
    case prepared::Read::Ok:
        break;
    case prepared::Read::WrongSheet:
        // The sheet's name is the only mark of the station's own workbooks.
        m_dialogs.askQuestion("Warning !", "Failed open file! Please Exit Program !");
        return;
    case prepared::Read::Unreadable:
        m_dialogs.askQuestion("Warning !", why + " Please Exit Program !");
        return;
    }
    // The viewer is built with the used column count, so every row gets the same width.
    SampledDataViewer viewer(sheet.columns, m_cpData, &m_window);
    fillSampledViewer(viewer, sheet.columns, sheet.rows);
    // A set hook takes the filled viewer in place of the modal dialog.
    if (m_dialogs.hooks().sampledViewer)
        m_dialogs.hooks().sampledViewer(viewer);
    else
        viewer.ShowDialog();
}

void PreparedFileFlow::fillSampledViewer(SampledDataViewer& viewer, int columns, const QList<QStringList>& rows) {
    viewer.setEditFlag(true);
    // readRows cuts each row after its last filled cell, so shorter rows are filled out with empty
    // texts up to columns; viewer rows are numbered from 1.
    for (int r = 0; r < rows.size(); ++r) {
        viewer.itemListRow(r + 1);
        for (int c = 0; c < columns; ++c)
            viewer.itemListCol(c < rows[r].size() ? rows[r][c] : QString());
    }
}
