/*
 * Tests saving the counted rows as a workbook or text file, the automatic record written when
 * leaving, the default save name and the help-menu actions. init builds a temporary station with
 * its standard folders and fixes the clock. It installs a fake save dialog and help viewer as
 * services, and sets up prompts that record notices and questions and answer questions with
 * m_answerYes. The fixture has three rows, and row 2 is unchecked. Workbook saves and the record
 * file leave that row out; text saves keep it.
 */
#include "TestSupport.h"

#include "core/CountState.h"
#include "app/HelpGuide.h"
#include "app/SaveResults.h"
#include "platform/HostPaths.h"
#include "store/UsDateTime.h"
#include "store/SettingsStore.h"
#include "store/spreadsheet/XlsxWorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Puts the row number in front as cell 0. Rows are checked unless told otherwise, and have no
// colour.
ResultRow row(int number, const QStringList& cells, bool checked = true) {
    return ResultRow{QStringList{QString::number(number)} + cells, checked, QColor()};
}

// A save dialog that answers from the test and remembers what it was asked.
class FakeFileDialogs : public IFileDialogs {
public:
    FileDialogResult openFile(const FileDialogRequest&) override { return {}; }
    // Counts the calls and keeps the request so tests can check the folder, name and filter. It
    // then returns the answer the test set.
    FileDialogResult saveFile(const FileDialogRequest& request) override {
        ++calls;
        asked = request;
        return answer;
    }
    int calls = 0;
    FileDialogRequest asked;
    FileDialogResult answer;
};

class FakeHelpViewer : public IHelpViewer {
public:
    // Records each path it is asked to open, and reports success or failure as works says.
    bool open(const QString& path) override {
        opened << path;
        return works;
    }
    QStringList opened;
    bool works = true;
};

// Returns an empty array when the file cannot be opened, so a check against a missing file fails
// instead of throwing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixed clock every test runs under. Its month, day, hour and minute give the default name
// "S7395".
const QDateTime kNow(QDate(2026, 7, 3), QTime(9, 5, 7));
// A Windows-style folder. m_station->path and hostpaths::mapPath map it to a folder inside the
// temporary station.
const QString kDataFolder = "c:\\Ridev Uravav Eved Adivodi\\Counter Data";

} // namespace

class TestSaveResults : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_station = std::make_unique<TempStation>();
        m_station->makeStandardFolders();
        usdate::setFixedNow(kNow);
        // The raw pointer is taken before ownership moves to the service registry, so the test can
        // still inspect the fake.
        auto dialogs = std::make_unique<FakeFileDialogs>();
        m_dialogs = dialogs.get();
        services::setFileDialogs(std::move(dialogs));
        auto viewer = std::make_unique<FakeHelpViewer>();
        m_viewer = viewer.get();
        services::setHelpViewer(std::move(viewer));

        m_notices.clear();
        m_questions.clear();
        m_answerYes = true;
        // Notices are only recorded. Questions are recorded as "title / text" and answered with
        // m_answerYes.
        m_prompts.notice = [this](const QString& t) { m_notices << t; };
        m_prompts.question = [this](const QString& a, const QString& b) {
            m_questions << a + " / " + b;
            return m_answerYes;
        };

        m_state = std::make_unique<CountState>();
        m_state->fCountMode = CountMode::MultipleBatch;
        m_state->rowCount = 3;
        m_state->resultsSaved = false;
        m_store = std::make_unique<SettingsStore>();
        m_store->Counter_No = "3";
        // Operator_Name is static, so cleanup clears it to keep it out of later tests.
        SettingsStore::Operator_Name = "Ada";
        // Row 3 carries remark "short", substitute "SUB9" and remainder "Empty". The record-file
        // test uses these to check column order.
        m_rows = {row(1, {"SRC1", "P01", "5| 5", "20", "L1", "", "", "120"}),
                  row(2, {"SRC1", "P02", "5", "20", "L1", "", "", ""}, false),
                  row(3, {"SRC2", "P03", "2| 2", "50", "L2", "short", "SUB9", "Empty"})};
    }
    // Removes the fakes and the fixed clock (a null QDateTime) before the station folder is
    // deleted.
    void cleanup() {
        services::setFileDialogs(nullptr);
        services::setHelpViewer(nullptr);
        usdate::setFixedNow(QDateTime());
        SettingsStore::Operator_Name = QString();
        m_store.reset();
        m_station.reset();
    }

    void saveEfile_nothingToSave_noticeWithoutDialog_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("saved");
        QTest::newRow("already saved") << 3 << true;
        QTest::newRow("no rows") << 0 << false;
    }
    // Results already saved, or zero rows, give the same notice, and no dialog is opened.
    void saveEfile_nothingToSave_noticeWithoutDialog() {
        QFETCH(int, total);
        QFETCH(bool, saved);
        m_state->rowCount = total;
        m_state->resultsSaved = saved;
        results::saveEfile(m_rows, *m_state, *m_store, m_prompts);
        QCOMPARE(m_notices, QStringList{"No data for saving or data has been saved !"});
        QCOMPARE(m_dialogs->calls, 0);
    }

    // Cancelling writes nothing and leaves the results unsaved. The dialog opens in the data
    // folder with an overwrite prompt and filter index 1, the first entry ("Excel file |*.xlsx"),
    // selected.
    void saveEfile_asksInTheDataFolderWithTheDefaultName() {
        m_dialogs->answer.accepted = false;
        results::saveEfile(m_rows, *m_state, *m_store, m_prompts);
        QCOMPARE(m_dialogs->calls, 1);
        QCOMPARE(m_dialogs->asked.startFolder, m_station->path(kDataFolder));
        QCOMPARE(m_dialogs->asked.defaultName, "S7395");
        QCOMPARE(m_dialogs->asked.filter,
                 "Excel file |*.xlsx| Excel file (*.xls)|*.xls|Text files (*.txt)|*.txt");
        QCOMPARE(m_dialogs->asked.filterIndex, 1);
        QVERIFY(m_dialogs->asked.overwritePrompt);
        // Cancelled: nothing written, still unsaved.
        QVERIFY(!m_state->resultsSaved);
        QVERIFY(m_notices.isEmpty());
        QCOMPARE(QDir(m_station->path(kDataFolder)).entryList(QDir::Files), QStringList());
    }

    void defaultSaveName_noLeadingZeros_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("name");
        QTest::newRow("3 July 09:05") << kNow << "S7395";
        QTest::newRow("31 Dec 23:59") << QDateTime(QDate(2026, 12, 31), QTime(23, 59)) << "S12312359";
        QTest::newRow("1 Jan 00:00") << QDateTime(QDate(2027, 1, 1), QTime(0, 0)) << "S1100";
    }
    // Month, day, hour and minute are each written without leading zeros: 12, 31, 23, 59 give
    // "S12312359", and 1, 1, 0, 0 give "S1100".
    void defaultSaveName_noLeadingZeros() {
        QFETCH(QDateTime, now);
        QFETCH(QString, name);
        QCOMPARE(results::defaultSaveName(now), name);
    }

    // The operator keeps or types a name without extension and picks a file type.
    void saveEfile_chosenTypeDecidesTheFile_data() {
        // A name without an extension gets the chosen filter's extension. Filter 3 gives .txt, 1
        // gives .xlsx and 2 gives .xls. A typed name decides by the text from its first dot:
        // ".txt" is a text save even under the xlsx filter. ".txt.xlsx", a dot in a folder name
        // and ".TXT" all give a workbook.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("text");
        QTest::newRow("S1231 as text") << "S1231" << 3 << "S1231.txt" << true;
        QTest::newRow("S1231 as xlsx") << "S1231" << 1 << "S1231.xlsx" << false;
        QTest::newRow("S1231 as xls") << "S1231" << 2 << "S1231.xls" << false;
        QTest::newRow("typed .txt, xlsx filter") << "R.txt" << 1 << "R.txt" << true;
        QTest::newRow("only the first dot counts") << "R.txt.xlsx" << 1 << "R.txt.xlsx" << false;
        QTest::newRow("dot in a folder name") << "old.set/R.txt" << 3 << "old.set/R.txt" << false;
        QTest::newRow("upper case TXT") << "R.TXT" << 3 << "R.TXT" << false;
    }
    // Decides text or workbook from the file's content, not its name. The workbook check reads the
    // active sheet back.
    void saveEfile_chosenTypeDecidesTheFile() {
        QFETCH(QString, chosen);
        QFETCH(int, filter);
        QFETCH(QString, written);
        QFETCH(bool, text);
        const QString folder = m_station->path(kDataFolder);
        QVERIFY(QDir(folder).mkpath("old.set"));
        m_dialogs->answer = {true, folder + "/" + chosen, filter};

        results::saveEfile(m_rows, *m_state, *m_store, m_prompts);

        QVERIFY2(m_notices.isEmpty(), qPrintable(m_notices.join('|')));
        QVERIFY(m_state->resultsSaved);
        const QString file = folder + "/" + written;
        QVERIFY(QFile::exists(file));
        QCOMPARE(XlsxWorkbookReader::looksLikeXlsx(file), !text);
        if (text) {
            // Text saves hold every row, checked or not.
            const QByteArray bytes = readAll(file);
            QVERIFY(bytes.contains("\r\n 1,   SRC1,      P02,       5,     20,      L1\r\n"));
        } else {
            XlsxWorkbookReader reader;
            QVERIFY(reader.open(file));
            XlsxSheet sheet;
            QVERIFY(reader.readSheet(reader.activeSheet(), &sheet));
            QCOMPARE(sheet.name, "zolt");
            // The unchecked row 2 is left out; the footer stays at rowCount + 4.
            QCOMPARE(sheet.cell(3, 2), "P03");
            QCOMPARE(sheet.cell(7, 1), "Counter_No: 3");
            QCOMPARE(sheet.cell(7, 3), "Operator ID: Ada");
            QCOMPARE(sheet.cell(7, 5), "Date: 7/3/2026 9");
        }
    }

    // Inside the station only the part after the station folder is examined, so ".local" does not
    // count, but a dot in a mapped folder such as "Data.old" does.
    void isTextSavePath_ignoresDotsOfTheHostFolders() {
        // A station folder under a hidden folder such as ~/.local must not turn text saves into workbooks.
        const QString hidden = m_station->folder() + "/.local/share/zolt";
        hostpaths::setStationFolder(hidden);
        QVERIFY(results::isTextSavePath(hostpaths::mapPath(kDataFolder + "\\S1.txt")));
        QVERIFY(!results::isTextSavePath(hostpaths::mapPath(kDataFolder + "\\S1.xlsx")));
        QVERIFY(!results::isTextSavePath(hostpaths::mapPath("c:\\Data.old\\S1.txt")));
        // Outside the station the whole path counts.
        QVERIFY(!results::isTextSavePath("/media/usb.stick/S1.txt"));
        QVERIFY(results::isTextSavePath("/media/usb/S1.txt"));
        hostpaths::setStationFolder(m_station->folder());
    }

    void saveEfile_addedExtensionNamesAnExistingFile_asksFirst_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("replace") << true;
        QTest::newRow("keep") << false;
    }
    // The chosen name has no extension, and the added .txt names an existing file, so one question
    // names that file. Yes replaces it and marks the results saved. No keeps the old content and
    // leaves them unsaved.
    void saveEfile_addedExtensionNamesAnExistingFile_asksFirst() {
        QFETCH(bool, yes);
        const QString folder = m_station->path(kDataFolder);
        QFile old(folder + "/S1231.txt");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("keep me\r\n");
        old.close();
        m_dialogs->answer = {true, folder + "/S1231", 3};
        m_answerYes = yes;

        results::saveEfile(m_rows, *m_state, *m_store, m_prompts);

        QCOMPARE(m_questions, QStringList{"S1231.txt already exists. / Do you want to replace it?"});
        QCOMPARE(readAll(folder + "/S1231.txt") == "keep me\r\n", !yes);
        QCOMPARE(bool(m_state->resultsSaved), yes);
    }

    // The "gone" folder does not exist, so the write fails. One notice with a reason ending in "
    // Please Exit Program !" is shown, the earlier saved flag is cleared and no file is left.
    void saveExcelF_failure_noticeAndUnsaved() {
        m_state->resultsSaved = true;
        const QString file = m_station->path(kDataFolder) + "/gone/S1.xlsx";
        results::saveExcelF(file, m_rows, *m_state, "3", m_prompts);
        QCOMPARE(m_notices.size(), 1);
        QVERIFY(m_notices[0].endsWith(" Please Exit Program !"));
        QVERIFY(m_notices[0].size() > QString(" Please Exit Program !").size());
        QVERIFY(!m_state->resultsSaved);
        QVERIFY(!QFile::exists(file));
    }

    // A failed text save shows one notice and does not mark the results saved.
    void saveTextF_failure_toldAndStillUnsaved() {
        results::saveTextF(m_station->path(kDataFolder) + "/gone/S1.txt", m_rows, *m_state, m_prompts);
        QCOMPARE(m_notices.size(), 1);
        QVERIFY(!m_state->resultsSaved);
    }

    // The record goes to Zolt_Data.txt in the data path and leaves out unchecked row 2. Remainder
    // "Empty" is written before substitute "SUB9", the reverse of their order in the row's cells.
    void writeCount_setsSavedAndUsesTheDumpedCountsMode() {
        // Leaving during a dump: the rows are written under the layout of the count being dumped.
        m_state->fCountMode = CountMode::Dumping;
        m_state->oldfCountMode = CountMode::MultipleBatch;
        QVERIFY(results::writeCount(m_rows, *m_state));
        QVERIFY(m_state->resultsSaved);
        const QByteArray bytes = readAll(SettingsStore::Path_Data() + "/Zolt_Data.txt");
        QVERIFY(bytes.contains("SRC2,\tP03,\t2| 2,\t50,\tL2,\tshort,\tEmpty,\tSUB9\r\n"));
        QVERIFY(!bytes.contains("P02"));
    }

    // With no rows, writeCount succeeds without creating the file or setting the saved flag.
    void writeCount_noRows_leavesTheFlag() {
        m_state->rowCount = 0;
        QVERIFY(results::writeCount({}, *m_state));
        QVERIFY(!m_state->resultsSaved);
        QVERIFY(!QFile::exists(SettingsStore::Path_Data() + "/Zolt_Data.txt"));
    }

    // "nothing counted" is also marked saved, yet gets the no-sample notice, so the row count is
    // checked before the saved flag.
    void viewCountedSample_refusals_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("notice");
        QTest::newRow("nothing counted") << 0 << true << "No sample ready to view";
        QTest::newRow("saved")
            << 3 << true << "Sample has been saved, Please use Option->Open Tested Sample or Excel to view!";
    }
    void viewCountedSample_refusals() {
        QFETCH(int, total);
        QFETCH(bool, saved);
        QFETCH(QString, notice);
        m_state->rowCount = total;
        m_state->resultsSaved = saved;
        helpmenu::viewCountedSample(m_rows, *m_state, nullptr, m_prompts);
        QCOMPARE(m_notices, QStringList{notice});
    }

    // A save through saveEfile sets the flag that viewCountedSample then refuses on.
    void viewCountedSample_rightAfterSaveAs_saysSaved() {
        m_dialogs->answer = {true, m_station->path(kDataFolder) + "/S7395", 1};
        results::saveEfile(m_rows, *m_state, *m_store, m_prompts);
        QVERIFY(m_notices.isEmpty());
        helpmenu::viewCountedSample(m_rows, *m_state, nullptr, m_prompts);
        QCOMPARE(
            m_notices,
            QStringList{"Sample has been saved, Please use Option->Open Tested Sample or Excel to view!"});
    }

    // With no guide installed, userGuide shows the notice and never calls the viewer.
    void userGuide_missing_notice() {
        helpmenu::userGuide(m_prompts);
        QCOMPARE(m_notices, QStringList{"Help File is unavailable"});
        QVERIFY(m_viewer->opened.isEmpty());
    }

    // The installed HTML guide is opened until a .chm file exists beside it; even an empty .chm is
    // preferred.
    void userGuide_prefersTheCompiledHelpThenTheHtmlGuide() {
        const QString folder = m_station->path("c:\\Ridev Uravav Eved Adivodi\\Help File");
        QVERIFY(helpmenu::installUserGuide(folder));
        helpmenu::userGuide(m_prompts);
        QCOMPARE(m_viewer->opened, QStringList{folder + "/Seed Counter Help File.html"});

        QFile chm(folder + "/Seed Counter Help File.chm");
        QVERIFY(chm.open(QIODevice::WriteOnly));
        chm.close();
        helpmenu::userGuide(m_prompts);
        QCOMPARE(m_viewer->opened.last(), folder + "/Seed Counter Help File.chm");
        QVERIFY(m_notices.isEmpty());

        // A viewer that cannot open it is reported like a missing file.
        m_viewer->works = false;
        helpmenu::userGuide(m_prompts);
        QCOMPARE(m_notices, QStringList{"Help File is unavailable"});
    }

    // Installing writes the built-in guide once. A second install returns true but keeps the
    // site's edited file. A folder that does not exist makes it fail.
    void installUserGuide_copiesOnceNeverOverwrites() {
        const QString folder = m_station->path("c:\\Ridev Uravav Eved Adivodi\\Help File");
        const QString file = folder + "/Seed Counter Help File.html";
        QVERIFY(helpmenu::installUserGuide(folder));
        const QByteArray guide = readAll(file);
        QVERIFY(guide.contains("<html"));
        QCOMPARE(guide, helpmenu::builtInUserGuide());

        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("edited by the site");
        f.close();
        QVERIFY(helpmenu::installUserGuide(folder));
        QCOMPARE(readAll(file), QByteArray("edited by the site"));

        QVERIFY(!helpmenu::installUserGuide(m_station->folder() + "/no such folder"));
    }

private:
    std::unique_ptr<TempStation> m_station;
    std::unique_ptr<CountState> m_state;
    std::unique_ptr<SettingsStore> m_store;
    // Non-owning; the service registry owns the fake until cleanup clears it.
    FakeFileDialogs* m_dialogs = nullptr;
    FakeHelpViewer* m_viewer = nullptr;
    // Filled in init with the recording notice and question callbacks.
    results::Prompts m_prompts;
    QStringList m_notices;
    QStringList m_questions;
    bool m_answerYes = true;
    ResultRows m_rows;
};

QTEST_MAIN(TestSaveResults)
#include "tst_saveresults.moc"
