// The touch file chooser: the station's folders first, the file types, the name proposed or typed on
// the on-screen keyboard, the extension the records go by and the question before replacing a file.
#include "DialogDriver.h"
#include "TestSupport.h"
#include "app/SaveResults.h"
#include "dialogs/Keyboard.h"
#include "dialogs/TouchFileChooser.h"
#include "dialogs/TouchStyle.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QString kOpenFilter = "Excel files (*.xls;*.xlsx)|*.xls;*.xlsx|All files (*.*)|*.*";

void touchFile(const QString& path) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

FileDialogRequest saveRequest(const QString& defaultName = "S7395") {
    FileDialogRequest r;
    r.title = "Save As";
    r.startFolder = SettingsStore::Path_Data();
    r.defaultName = defaultName;
    r.filter = results::saveFilter();
    r.overwritePrompt = true;
    return r;
}

FileDialogRequest openRequest(const QString& folder) {
    FileDialogRequest r;
    r.title = "Open";
    r.startFolder = folder;
    r.filter = kOpenFilter;
    r.overwritePrompt = false;
    return r;
}

} // namespace

class TouchFileChooserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempStation> m_station;

private slots:
    void initTestCase() { touch::installTouchStyle(); }
    void init() {
        driver::resetTimeouts();
        m_station = std::make_unique<TempStation>();
        m_station->makeStandardFolders();
        const QString data = SettingsStore::Path_Data();
        QDir().mkpath(data + "/Older");
        for (const char* name : {"b.xlsx", "A.xls", "c.txt", "notes"})
            touchFile(data + '/' + name);
    }
    void cleanup() {
        driver::verifyAllStepsRan();
        m_station.reset();
    }

    // The station's folders come first among the places, then its drive and the home folder; in a
    // folder, its folders come first, then the files of the chosen type only.
    void foldersFirst_filesOfTheChosenType_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("rows");
        const QString save = results::saveFilter();
        QTest::newRow("save, .xlsx") << save << 1 << QStringList{"[Older]", "b.xlsx"};
        QTest::newRow("save, .xls") << save << 2 << QStringList{"[Older]", "A.xls"};
        QTest::newRow("save, .txt") << save << 3 << QStringList{"[Older]", "c.txt"};
        QTest::newRow("open, workbooks") << kOpenFilter << 1 << QStringList{"[Older]", "A.xls", "b.xlsx"};
        QTest::newRow("open, all files")
            << kOpenFilter << 2 << QStringList{"[Older]", "A.xls", "b.xlsx", "c.txt", "notes"};
    }
    void foldersFirst_filesOfTheChosenType() {
        QFETCH(QString, filter);
        QFETCH(int, type);
        QFETCH(QStringList, rows);
        FileDialogRequest r = saveRequest();
        r.filter = filter;
        TouchFileChooser c(TouchFileChooser::Mode::Save, r, touchfiles::stationPlaces());
        const QStringList places = c.placeCaptions();
        QCOMPARE(places.mid(0, 5),
                 (QStringList{"Counter Data", "Counter File", "Help File", "Prepared file", "c:\\"}));
        QCOMPARE(places.last(), QString("Home"));
        QCOMPARE(c.lblFolder->text(), QString("c:\\Ridev Uravav Eved Adivodi\\Counter Data"));
        QCOMPARE(c.typeButtons.size(), filter == kOpenFilter ? 2 : 3);
        QVERIFY(c.typeButtons[0]->isChecked());
        QCOMPARE(c.typeButtons.last()->text(), filter == kOpenFilter ? QString("All files (*.*)")
                                                                    : QString("Text files (*.txt)"));
        c.typeButtons[type - 1]->click();
        QVERIFY(c.typeButtons[type - 1]->isChecked());
        QCOMPARE(c.rowNames(), rows);
        QCOMPARE(c.lstvFiles->topLevelItemCount(), rows.size());
    }

    // Rows and buttons are sized for a finger; every control a robot drives has a clear caption.
    void rowsAndButtons_sizedForAFinger() {
        TouchFileChooser c(TouchFileChooser::Mode::Save, saveRequest(), touchfiles::stationPlaces());
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        for (QTreeWidget* list : {c.lstvFiles, c.lstvPlaces})
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                QVERIFY(list->visualItemRect(list->topLevelItem(i)).height() >= touch::kFingerRow);
        // It fits the smallest screen, every button inside it.
        QVERIFY(c.minimumSizeHint().width() <= 800 && c.minimumSizeHint().height() <= 600);
        c.resize(c.minimumSizeHint().expandedTo(QSize(0, 0)));
        QCoreApplication::processEvents();
        QStringList captions;
        for (QPushButton* b : c.findChildren<QPushButton*>()) {
            QVERIFY2(b->height() >= touch::kFingerRow, qPrintable(b->text()));
            QVERIFY2(c.rect().contains(QRect(b->mapTo(&c, QPoint(0, 0)), b->size())), qPrintable(b->text()));
            captions << b->text();
        }
        for (const char* caption : {"Save", "Cancel", "Keyboard", "Up", "Excel file (*.xlsx)"})
            QVERIFY2(captions.contains(caption), caption);
    }

    // The name proposed, or another, with each type: the extension added to a name without one, and
    // the writer the records' rule picks from it.
    void saveName_takesTheTypesExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("text");
        QTest::newRow("proposed name as workbook") << "" << 1 << "S7395.xlsx" << false;
        QTest::newRow("S1231 as text") << "S1231" << 3 << "S1231.txt" << true;
        QTest::newRow("S1231 as .xls") << "S1231" << 2 << "S1231.xls" << false;
        QTest::newRow("own extension kept") << "run.txt" << 1 << "run.txt" << true;
        QTest::newRow("a dot decides") << "a.b" << 3 << "a.b" << false;
    }
    void saveName_takesTheTypesExtension() {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, saved);
        QFETCH(bool, text);
        TouchFileChooser c(TouchFileChooser::Mode::Save, saveRequest(), touchfiles::stationPlaces());
        QCOMPARE(c.tbFileName->text(), QString("S7395"));
        int asked = 0;
        c.askReplace = [&](const QString&, const QString&) { return ++asked, true; };
        if (!name.isEmpty())
            c.tbFileName->setText(name);
        c.typeButtons[type - 1]->click();
        c.btOK->click();
        QCOMPARE(c.dialogResult(), DialogResult::OK);
        QCOMPARE(c.chosenPath(), SettingsStore::Path_Data() + '/' + saved);
        QCOMPARE(c.chosenType(), type);
        QCOMPARE(results::isTextSavePath(c.chosenPath()), text);
        QCOMPARE(asked, 0); // none of these exists yet
    }

    // An existing file is replaced only when the operator says so; "No" leaves the chooser open.
    void existingFile_askedBeforeReplacing() {
        TouchFileChooser c(TouchFileChooser::Mode::Save, saveRequest("b"), touchfiles::stationPlaces());
        QStringList asked;
        bool answer = false;
        c.askReplace = [&](const QString& t1, const QString& t2) {
            asked << t1 << t2;
            return answer;
        };
        c.btOK->click();
        QCOMPARE(asked, (QStringList{"b.xlsx already exists.", "Do you want to replace it?"}));
        QCOMPARE(c.dialogResult(), DialogResult::None);
        answer = true;
        c.btOK->click();
        QCOMPARE(c.dialogResult(), DialogResult::OK);
        QCOMPARE(c.chosenPath(), SettingsStore::Path_Data() + "/b.xlsx");
    }

    // "Keyboard" opens the station's keyboard on the name; what is typed there becomes the name. A
    // name that would leave the folder ('/' and '\' are keys too) is refused.
    void nameTypedOnTheKeyboard() {
        TouchFileChooser c(TouchFileChooser::Mode::Save, saveRequest("S7"), touchfiles::stationPlaces());
        driver::onModal<Keyboard>([](Keyboard* kb) {
            QCOMPARE(kb->textBoxNum(), QString("S7"));
            for (const char* key : {"btDel", "b", "a", "t", "c", "h", "2", "btEnter"})
                QVERIFY2(driver::press(kb, key), key);
        });
        c.btKeyboard->click();
        QCOMPARE(c.tbFileName->text(), QString("Sbatch2"));
        c.typeButtons[2]->click();
        c.btOK->click();
        QCOMPARE(c.chosenPath(), SettingsStore::Path_Data() + "/Sbatch2.txt");

        TouchFileChooser refused(TouchFileChooser::Mode::Save, saveRequest(), touchfiles::stationPlaces());
        driver::onModal<Keyboard>([](Keyboard* kb) {
            for (const char* key : {"/", "x", "btEnter"})
                QVERIFY2(driver::press(kb, key), key);
        });
        refused.btKeyboard->click();
        QCOMPARE(refused.tbFileName->text(), QString("S7395/x"));
        refused.btOK->click();
        QCOMPARE(refused.dialogResult(), DialogResult::None);
        QVERIFY(!refused.lblMessage->text().isEmpty());
    }

    // Opening: a touched folder opens, "Up" comes back, a touched file is the one opened; a name that
    // is not there is not.
    void open_touchedFileOnly() {
        TouchFileChooser c(TouchFileChooser::Mode::Open, openRequest(SettingsStore::Path_Data()),
                           touchfiles::stationPlaces());
        QCOMPARE(c.btOK->text(), QString("Open"));
        QVERIFY(c.tbFileName->text().isEmpty());
        c.touchRow(0); // [Older]
        QCOMPARE(c.folder(), SettingsStore::Path_Data() + "/Older");
        QVERIFY(c.rowNames().isEmpty());
        c.btUp->click();
        QCOMPARE(c.folder(), SettingsStore::Path_Data());
        c.touchPlace(int(c.placeCaptions().indexOf("Prepared file")));
        QCOMPARE(c.lblFolder->text(), QString("c:\\Ridev Uravav Eved Adivodi\\Prepared file"));
        c.touchPlace(0);
        c.tbFileName->setText("missing.xlsx");
        c.btOK->click();
        QCOMPARE(c.dialogResult(), DialogResult::None);
        c.touchRow(int(c.rowNames().indexOf("b.xlsx")));
        QCOMPARE(c.tbFileName->text(), QString("b.xlsx"));
        c.btOK->click();
        QCOMPARE(c.dialogResult(), DialogResult::OK);
        QCOMPARE(c.chosenPath(), SettingsStore::Path_Data() + "/b.xlsx");
    }

    // Through the platform's file dialogs, as the station asks: a request with a time limit (the
    // power-loss save) closes unanswered by itself; "Cancel" answers nothing.
    void service_cancelAndTimeLimit() {
        std::unique_ptr<IFileDialogs> dialogs = touchfiles::makeFileDialogs();
        driver::onModal<TouchFileChooser>([](TouchFileChooser* c) { QVERIFY(driver::press(c, "Cancel")); });
        QVERIFY(!dialogs->openFile(openRequest(SettingsStore::Path_Data())).accepted);
        FileDialogRequest r = saveRequest();
        r.timeoutMs = 1;
        QVERIFY(!dialogs->saveFile(r).accepted);
        driver::onModal<TouchFileChooser>([](TouchFileChooser* c) {
            c->typeButtons[2]->click();
            QVERIFY(driver::press(c, "Save"));
        });
        const FileDialogResult saved = dialogs->saveFile(saveRequest());
        QVERIFY(saved.accepted);
        QCOMPARE(saved.fileName, SettingsStore::Path_Data() + "/S7395.txt");
        QCOMPARE(saved.filterIndex, 3);
    }
};

QTEST_MAIN(TouchFileChooserTest)
#include "tst_touchfilechooser.moc"
