// Prepared-file counts ("Load File...", and "Next" and the ID box in such a count) and "View Sampled
// Data". The workbooks are read by app/PreparedFile.h.
#include "app/StationWindow.h"

#include "app/PreparedFile.h"
#include "core/CountingRules.h"
#include "devices/CounterCard.h"
#include "dialogs/SampledDataViewer.h"
#include "platform/UiCall.h"
#include "platform/widgets/Services.h"
#include "store/RowLayout.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Column positions of a batch row, used to read each row's source ID and its row number.
const rowlayout::Columns& kRow = rowlayout::batch();
constexpr const char* kFormatError = "BarCode format does not match !";
// Far more columns than a prepared row uses (6, or 8 with substitute and remainder), few enough that a
// full plan of rows that wide stays small.
constexpr int kMaxPreparedColumns = 256;
// The viewer shows every cell of the used range: the station's own workbooks have 1,020 rows and 8
// columns at most, these limits leave room for hand-made ones and keep the viewer quick.
constexpr prepared::Limits kViewerLimits{4096, 64};

// True when the feeder's reply is within one of the speed sent: a sent "120" accepts 119, 120 or
// 121 and refuses 122. A sent text that is not a whole number always gives false.
bool withinOne(int answer, const QString& sent) {
    const auto v = countrules::wholeNumber(sent);
    return v && answer >= *v - 1 && answer <= *v + 1;
}

// QDir::cleanPath folds the "/.." away, so with a data folder R/Data the result is R/ followed by
// sibling.
QString hostFolder(const QString& sibling) {
    // The station's folders sit side by side under its root.
    return QDir::cleanPath(SettingsStore::Path_Data() + QStringLiteral("/../") + sibling);
}

} // namespace

// ---- Reading a prepared workbook ------------------------------------------------------------------------

bool StationWindow::openEFile(const QString& sheetName) {
    // Lets the operator pick a workbook, starting in the prepared-file folder. A cancelled or
    // empty choice gives false with no error text; otherwise the rows of sheetName are appended to
    // the plan.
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

// Appends every row of the sheet to the list as new plan rows. A wrong sheet, or a plan that would
// grow too large, gives false with no text. Only an unreadable file leaves its reason in
// m_preparedError.
bool StationWindow::appendPreparedRows(const QString& path, const QString& sheetName) {
    prepared::SheetRows sheet;
    QString why;
    // A sheet larger than any plan is refused before a row is built.
    switch (
        prepared::readRows(path, sheetName, &sheet, &why, {CountState::kMaxPlanRows, kMaxPreparedColumns})) {
    case prepared::Read::Ok:
        break;
    case prepared::Read::WrongSheet:
        return false;
    case prepared::Read::Unreadable:
        // The caller's message names what was wrong with the file.
        m_preparedError = why;
        return false;
    }
    const int rows = int(sheet.rows.size());
    if (!planFits(m_cs.iBatchNo + rows))
        return false;
    // Numbers continue from the rows listed before this plan: with rowCount 5 and iBatchNo 0, four
    // sheet rows get numbers 6 to 9 and leave rowCount 9 and iBatchNo 4.
    const int base = m_cs.rowCount - m_cs.iBatchNo;
    for (int k = 1; k <= rows; ++k) {
        m_session->addRow(base + k, prepared::listCells(sheet.rows[k - 1]));
        m_cs.rowCount += 1;
        m_cs.iBatchNo += 1;
    }
    return true;
}

// ---- "Load File..." ---------------------------------------------------------------------------------------

void StationWindow::btnLoadfile_Click() {
    // Repeats sign-in and the crop and sheet choice until a choice succeeds. A failed sign-in, or
    // goBackFromCropList refusing another try, leaves without starting anything.
    bool stored = false;
    for (;;) {
        if (!signIn("Operator:"))
            return;
        if (chooseCropAndSheet(1, &stored))
            break;
        if (!goBackFromCropList())
            return;
    }
    SettingsStore& cp = *m_cpData;
    // The speeds a further file starts at: the set-up sheet's, or the stored program's without one.
    m_preparedHigh = cp.feedSpeed_h();
    m_preparedLow = cp.feedSpeed_l();

    btSignInOut->setText("Log Out");
    showControl(btSignInOut, false);
    m_card->SetCloseDelay(cp.iDelaytime);
    startCountingThread();

    m_cs.fCountMode = CountMode::PreparedFile;
    showCountModeLabel("Batch Mode");
    setSampleState("Waiting...", origColor);
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    // The speeds just read are written back, and preparedNext restores the same pair before each
    // further file.
    cp.setfeedSpeed_h(m_preparedHigh);
    cp.setfeedSpeed_l(m_preparedLow);
    listControl();
    hideFirstItems();
    disablemenuItem();
    setNextVH(true);
    btNext->setEnabled(false);
    setIDLabel("Source Code:");

    // Shows the error as a three-line message and returns to the main form; each caller leaves
    // right after.
    auto fail = [this](const QString& text) {
        showMessage({"Error Message", text, " Please Exit Program !"});
        backtoMainform();
    };
    // Cleared so a text left by an earlier file is not shown; an empty text falls back to a
    // general failure message.
    m_preparedError.clear();
    if (!openEFile(prepared::kPreparedSheet))
        return fail(m_preparedError.isEmpty() ? QStringLiteral("Open File failed") : m_preparedError);
    // Catches a file that added no rows to the plan.
    if (m_cs.iBatchNo <= 0)
        return fail(QStringLiteral("The prepared file has no rows to count"));
    m_cs.resultsSaved = false;
    m_cs.newCount = 0;
    m_cs.oldCount = 0;
    // Number of the first row just added: rowCount 9 and iBatchNo 4 give 6.
    const int first = m_cs.rowCount - m_cs.iBatchNo + 1;
    m_session->scrollTo(m_session->findRow(first));

    // Without codes the first source starts at once. Otherwise the ID box is shown and the count
    // waits for a source code, labelled single-batch when the list holds one row.
    if (cp.idMode == IdMode::NoCodes) {
        setBatchNo("1");
        setPacketNo("1");
        setCounter("0");
        if (!startPreparedSource(first))
            showMessage({"Start failed! Try again !"});
    } else {
        showCountModeLabel(m_cs.rowCount == 1 ? "SingleBatch Mode" : "MultipleBatch Mode");
        setNextVH(false);
        setlblIDVH(true);
        if (m_card->ValveState() == CounterCard::ValveClosed)
            m_card->OpenValve();
        setBatchNo("");
        setPacketNo("");
        setCounter("0");
        setSampleState("Waiting...", origColor);
        showControl(tbIDinput, true);
        focusIdEntry();
    }
    tbFeedSpeed->setText(cp.feedSpeed_h());
}

// The source of row `first` (identification mode '0'): its rows planned, the first current and armed,
// the feeder started. False when the card did not confirm the speed (the count stays started).
bool StationWindow::startPreparedSource(int first) {
    SettingsStore& cp = *m_cpData;
    if (m_card->ValveState() == CounterCard::ValveClosed)
        m_card->OpenValve();
    const CountSession::RowId row = m_session->findRow(first);
    // The sub-batch comes from the row's source ID; a row that is not found gives an empty source.
    const QString source = row == CountSession::kNoRow ? QString() : m_session->cell(row, kRow.sourceId);
    m_cs.subBatchNo = getsubBatchNo(source);
    startRow(first);
    m_session->setRowColour(ResultList::red());
    m_session->scrollTo(m_session->currentRow());
    m_cs.iCurrentNo = 1;
    m_cs.iBatch = 1;
    m_cs.iPacket = 0;
    setBatchNo("1");
    setPacketNo("1");
    setCounter("0");
    setSampleState("Counting...", ResultList::green());
    m_cs.resultsSaved = false;
    m_cs.oldCount = 0;
    m_cs.newCount = 0;
    m_cs.countEnded = false;
    setDone(true);
    setDump(false);
    btNext->setEnabled(false);
    tbFeedSpeed->setText(cp.feedSpeed_h());
    return withinOne(startFeeder(cp.feedSpeed_h()), cp.feedSpeed_h());
}

// ---- "Next" in a prepared-file count ----------------------------------------------------------------------

void StationWindow::preparedNext() {
    SettingsStore& cp = *m_cpData;
    // With no codes and the plan unfinished, the next source starts. Its row comes from
    // iCountBatch: rowCount 9, iBatchNo 4 and iCountBatch 2 give 2 - 4 + 9 + 1 = 8.
    if (cp.idMode == IdMode::NoCodes && m_cs.iCountBatch != m_cs.iBatchNo) {
        // A further source of the file loaded.
        const int first = m_cs.iCountBatch - m_cs.iBatchNo + m_cs.rowCount + 1;
        if (!startPreparedSource(first))
            showMessage({"Start failed! Try again !"});
        return;
    }
    // The plan is finished: a further file.
    tbFeedSpeed->setEnabled(false);
    cp.setfeedSpeed_h(m_preparedHigh);
    cp.setfeedSpeed_l(m_preparedLow);
    // Both are set to zero, so appendPreparedRows numbers the new rows after every listed row and
    // iBatchNo ends as the new file's row count.
    m_cs.iBatchNo = 0;
    m_cs.iCountBatch = 0;
    m_preparedError.clear();
    // Unlike Load File, a failure here only shows the message and keeps the count screen.
    if (!openEFile(prepared::kPreparedSheet)) {
        showMessage({m_preparedError.isEmpty() ? QStringLiteral("Open File failed!") : m_preparedError});
        return;
    }
    if (m_cs.iBatchNo <= 0) {
        showMessage({"The prepared file has no rows to count !"});
        return;
    }
    const int first = m_cs.rowCount - m_cs.iBatchNo + 1;
    if (cp.idMode == IdMode::NoCodes) {
        if (!startPreparedSource(first))
            showMessage({"Start failed! Try again !"});
        return;
    }
    setSampleState("Waiting", origColor);
    setNextVH(false);
    setlblIDVH(true);
    showControl(tbIDinput, true);
    m_session->scrollTo(m_session->findRow(first));
    focusIdEntry();
}

// ---- The ID box in a prepared-file count ----------------------------------------------------------------

void StationWindow::preparedSourceCode(const QString& code) {
    SettingsStore& cp = *m_cpData;
    // Source codes are checked as field 0 of format '3'. A code whose sub-batch lookup gives 0 is
    // refused with the same format message.
    if (!cp.checkbarcodeFormat('3', 0, code))
        return idError(kFormatError);
    const int found = getsubBatchNo(code);
    if (found == 0)
        return idError(kFormatError);
    m_cs.subBatchNo = found;
    // With packet codes the sub-batch is only stored and the box asks for a packet code, which
    // preparedPacketCode handles. Otherwise the plan's first row starts counting right away.
    if (cp.idMode == IdMode::PacketCodes) {
        m_cs.iCodeinput_Flag = 1;
        m_cs.iBatch = 1;
        setIDLabel("Packet Code:");
        focusIdEntry();
        return;
    }
    startRow(m_cs.planRowNumbers[0]);
    m_cs.iCurrentNo = 1;
    m_cs.iBatch = 1;
    m_cs.iPacket = 0;
    m_session->scrollTo(m_session->currentRow());
    m_session->setRowColour(ResultList::red());
    tbIDinput->setEnabled(false);
    setSampleState("Counting...", ResultList::green());
    setBatchNo("1");
    setPacketNo("1");
    m_cs.oldCount = 0;
    m_cs.countEnded = false;
    setDone(true);
    setDump(false);
    m_cs.resultsSaved = false;
    ui::sleepMs(50);
    zeroCount();
    setCounter("0");
    tbFeedSpeed->setText(cp.feedSpeed_h());
    if (!withinOne(startFeeder(cp.feedSpeed_h()), cp.feedSpeed_h()))
        showMessage({"Start failed! Try again !"});
}

void StationWindow::preparedPacketCode(const QString& code, bool running) {
    SettingsStore& cp = *m_cpData;
    // Packet codes are field 1 of format '3', and FindpID must return 1 for the stored sub-batch
    // before the row is loaded.
    if (!cp.checkbarcodeFormat('3', 1, code))
        return idError(kFormatError);
    if (FindpID(m_cs.subBatchNo) != 1) {
        showMessage({"Barcode not match! Try again !"});
        focusIdEntry();
        return;
    }
    m_cs.bIDFlag = true;
    CountSession::RowId row = m_session->currentRow();
    m_session->setRowColour(ResultList::red());
    m_session->scrollTo(row);
    tbIDinput->setEnabled(false);
    setSampleState("Counting...", ResultList::green());
    setBatchNo(QString::number(m_cs.iBatch));
    setPacketNo("1");
    int seeds = 0;
    // loadRow fills seeds for the row whose number cell is read here.
    loadRow(m_session->cell(row, kRow.number).toInt(), &seeds);
    // Behind a shut valve the re-open arms the card for this row.
    if (m_card->ValveState() != CounterCard::ValveClosed && !m_card->CloseValveAtCountAndZeroCounter(seeds))
        showMessage({"Send Close valve at Zero failed !"});
    m_cs.oldCount = 0;
    m_cs.countEnded = false;
    setDone(true);
    m_cs.resultsSaved = false;
    ui::sleepMs(50);
    // A first start resets the counter and sets speed 50 both in the settings and on screen. While
    // running, only a box showing "0" is refilled with the stored high speed.
    if (!running) {
        setDump(false);
        setCounter("0");
        cp.setfeedSpeed_h("50");
        setFeedSpeed("50");
    } else if (tbFeedSpeed->text() == "0") {
        tbFeedSpeed->setText(cp.feedSpeed_h());
    }
    // The feeder always starts at 50 here, and the accepted reply of 49 to 51 is the same window
    // withinOne gives for "50".
    const int answer = startFeeder("50");
    if (answer < 49 || answer > 51)
        showMessage({"Start failed! Try again !"});
}

// ---- "View Sampled Data" ----------------------------------------------------------------------------------

void StationWindow::viewSampledData_Click() {
    // Opens a saved workbook from the data folder, reads its saved-results sheet within 4,096 rows
    // and 64 columns, and shows every cell. The actionDialogs hook, when set, receives the filled
    // viewer in place of the modal display.
    FileDialogRequest request;
    request.title = QStringLiteral("Open");
    request.startFolder = SettingsStore::Path_Data();
    request.filter = QStringLiteral("Excel files (*.xls;*.xlsx)|*.xls;*.xlsx|All files (*.*)|*.*");
    request.overwritePrompt = false;
    const FileDialogResult chosen = services::fileDialogs().openFile(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;
    prepared::SheetRows sheet;
    QString why;
    switch (prepared::readRows(chosen.fileName, prepared::kSavedSheet, &sheet, &why, kViewerLimits)) {
    case prepared::Read::Ok:
        break;
    case prepared::Read::WrongSheet:
        // The sheet's name is the only mark of the station's own workbooks.
        askQuestion("Warning !", "Failed open file! Please Exit Program !");
        return;
    case prepared::Read::Unreadable:
        askQuestion("Warning !", why + " Please Exit Program !");
        return;
    }
    SampledDataViewer viewer(sheet.columns, m_cpData.get(), this);
    fillSampledViewer(viewer, sheet.columns, sheet.rows);
    if (actionDialogs.sampledViewer)
        actionDialogs.sampledViewer(viewer);
    else
        viewer.ShowDialog();
}

// Adds each row, numbered from 1, with exactly columns cells: a short row is padded with empty
// cells and cells past columns are dropped. With 8 columns, a 6-cell row gets 6 values and 2
// blanks.
void StationWindow::fillSampledViewer(SampledDataViewer& viewer, int columns, const QList<QStringList>& rows) {
    viewer.setEditFlag(true);
    for (int r = 0; r < rows.size(); ++r) {
        viewer.itemListRow(r + 1);
        for (int c = 0; c < columns; ++c)
            viewer.itemListCol(c < rows[r].size() ? rows[r][c] : QString());
    }
}
