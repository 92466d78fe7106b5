// Set-ups from the start screen and the counting screen's actions around them, on a simulated card:
// signing in and out, going back, entering and cancelling a batch plan, refused starts, "Done" with a
// substitute, and leaving a count through "More..." with unsaved results.
#include "SetupScript.h"
#include "StationDriver.h"
#include "app/EnginePrompts.h"
#include "core/CountingRules.h"
#include "devices/CardProtocol.h"
#include "dialogs/CropPicker.h"
#include "dialogs/MessagePrompt.h"
#include "dialogs/PacketEntryForm.h"
#include "dialogs/CounterSetupSheet.h"
#include "platform/widgets/Services.h"
#include "store/NameRules.h"
#include "store/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using PB = stationdialogs::PacketButton;

namespace {

// A machine whose feeder feeds nothing: these tests are about the screen and the card's answers.
CardMachine::Config idleMachine() {
    // Built from StationDriver::operatedMachine(0) with only its simulatedOperator flag turned
    // off; every dialog answer then comes from each test's own hooks and scripts.
    CardMachine::Config c = StationDriver::operatedMachine(0);
    c.simulatedOperator = false;
    return c;
}

// The card answers SetSpeed with this screen speed, whatever was asked.
void speedAnswer(StationDriver& st, int screenSpeed) {
    CardFaults f;
    // Screen speed becomes card units as times five halves in integer arithmetic: 5 gives 25 / 2 =
    // 12, and 20 gives 100 / 2 = 50.
    const qint32 card = screenSpeed * 5 / 2;
    QByteArray data(4, '\0');
    // The value is written least significant byte first into four bytes: 12 becomes 0x0C 00 00 00,
    // and 50 becomes 0x32 00 00 00.
    for (int i = 0; i < 4; ++i)
        data[i] = char((card >> (8 * i)) & 0xFF);
    // The CardFaults is built fresh with only the SetSpeed reply in it;
    // startRefused_whenTheCardDoesNotConfirmTheSpeed passes an empty one to setFaults so the card
    // follows again.
    f.replyData[cardprotocol::CmdSetSpeed] = data;
    st.sim().setFaults(f);
}

// Records save requests without showing a dialog: saves counts the saveFile calls and title keeps
// the last request's title. Both methods return an empty FileDialogResult, which
// more_homePageWithUnsavedResults expects to act as a cancelled save.
class RecordingFileDialogs : public IFileDialogs {
public:
    FileDialogResult openFile(const FileDialogRequest&) override { return {}; }
    FileDialogResult saveFile(const FileDialogRequest& r) override {
        ++saves;
        title = r.title;
        return {};
    }
    int saves = 0;
    QString title;
};

// Returns the last entry of the driver's message list, or an empty list when nothing was shown.
// Callers clear the messages first, so only the step under test can supply it.
QStringList lastMessage(const StationDriver& st) {
    const auto m = st.messages();
    return m.isEmpty() ? QStringList() : m.last();
}

} // namespace

// Each slot builds its own StationDriver and drives the start screen through clicks, scans and
// dialog hooks. It then checks the form's controls, the count state, the store and the card.
class SetupTest : public QObject {
    Q_OBJECT

    // A totalize count with no source codes, set up and waiting for "Start".
    static bool setUpTotalize(StationDriver& st) {
        // With no source codes, the totalize set-up needs no scan; fail records the reason that
        // callers print through why() and returns its result.
        st.identification(IdMode::NoCodes);
        if (!st.click(button(*st.form, "ID_bnTOTALIZE")))
            return false;
        if (st.state().fCountMode != CountMode::Totalize)
            return st.fail("no totalize count after the set-up");
        return true;
    }

private slots:
    void signInAndOut() {
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;

        // Cancelling the keyboard leaves the button at Log In and the operator menu entry hidden.
        st.cancelKeyboard = true;
        QVERIFY2(st.click(button(f, "btSignInOut")), st.why());
        QCOMPARE(button(f, "btSignInOut")->text(), QString("Log In"));
        QVERIFY(!action(f, "operatorToolStripMenuItem")->isVisible());

        st.cancelKeyboard = false;
        // An empty name accepted on the keyboard signs in as 001, and the operator menu entry
        // shows that name.
        st.operatorName = "";
        QVERIFY2(st.click(button(f, "btSignInOut")), st.why());
        QCOMPARE(st.keyboardPrompts.last(), QString("Operator: "));
        QCOMPARE(button(f, "btSignInOut")->text(), QString("Log Out"));
        QCOMPARE(SettingsStore::Operator_Name.get(), QString("001"));
        QCOMPARE(action(f, "operatorToolStripMenuItem")->text(), QString("Operator: 001"));
        QVERIFY(action(f, "operatorToolStripMenuItem")->isVisible());

        // Making the entered authorization code equal the stored one lets the sign-out go through.
        // Afterwards the name is empty, the entry is hidden and cpData is no longer authorized.
        SettingsStore::authoCode_input.set(SettingsStore::authoCode.get());
        QVERIFY2(st.click(button(f, "btSignInOut")), st.why());
        QCOMPARE(button(f, "btSignInOut")->text(), QString("Log In"));
        QVERIFY(SettingsStore::Operator_Name.get().isEmpty());
        QCOMPARE(action(f, "operatorToolStripMenuItem")->text(), QString("Operator: "));
        QVERIFY(!action(f, "operatorToolStripMenuItem")->isVisible());
        QVERIFY(!f.cpData().isAutho());
    }

    void signIn_onTheStationsOwnKeyboard() {
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        f.actionDialogs.keyboard = nullptr; // the real keyboard
        // Types bob into the real keyboard dialog; the driver must then be idle with no timeouts
        // counted before the button and menu texts are checked.
        script::keyboard("bob");
        QVERIFY2(st.click(button(f, "btSignInOut")), st.why());
        QVERIFY(driver::idle());
        QCOMPARE(driver::timeouts(), 0);
        QCOMPARE(button(f, "btSignInOut")->text(), QString("Log Out"));
        QCOMPARE(action(f, "operatorToolStripMenuItem")->text(), QString("Operator: bob"));
    }

    void batchSetUp_onTheStationsOwnDialogs() {
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::NoCodes);
        // Clearing every hook lets the real crop list, set-up sheet and packet form open. Each
        // onModal handler answers its dialog when it comes up and keeps what the dialog showed for
        // the checks below.
        f.actionDialogs = {};
        QString crop, high;
        QStringList packetForm;
        script::keyboard("bob");
        driver::onModal<CropPicker>([&](CropPicker* list) {
            // The first crop's caption is read before its button is clicked, so the store's
            // Cropname can be compared with it afterwards.
            crop = list->sButton[0]->text();
            list->sButton[0]->click();
        });
        driver::onModal<CounterSetupSheet>([&](CounterSetupSheet* sheet) {
            high = sheet->FeedValue_h();
            sheet->btOK->click();
        });
        driver::onModal<PacketEntryForm>([&](PacketEntryForm* form) {
            // The form must have offered source B01 and packet P01 with the packet ID box
            // read-only. Packet number 3 and 60 packets come back in the first row as "3| 1" and
            // "60".
            packetForm << form->SourceID() << form->PacketID()
                       << (form->tbPacketID->isReadOnly() ? "locked" : "open");
            form->tbPacketNo->setText("3");
            form->tbNoPacket->setText("60");
            form->btOk->click();
        });
        QVERIFY2(st.click(button(f, "ID_bnBATCH")), st.why());
        QVERIFY(driver::idle());
        QCOMPARE(driver::timeouts(), 0);
        QCOMPARE(SettingsStore::Operator_Name.get(), QString("bob"));
        QVERIFY(!crop.isEmpty());
        QCOMPARE(st.store().Cropname, crop);
        QCOMPARE(st.store().feedSpeed_h(), high);
        QCOMPARE(packetForm, QStringList({"B01", "P01", "locked"}));
        // mid(1, 4) skips column 0, which holds the row number, as the "1" in
        // batchPlan_cancelRemovesItsRows shows.
        QCOMPARE(st.cells(1).mid(1, 4), QStringList({"B01", "P01", "3| 1", "60"}));
        QCOMPARE(label(f, "lblCountMode")->text(), QString("SingleBatch Mode"));
        QVERIFY(!st.state().countEnded);
    }

    void prearrangedPlan_feederNotConfirmed_staysArmed() {
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::PacketCodes);
        // These store values are set before the set-up. The plan then holds 3 rows, and the 40
        // comes back as the machine's armed target.
        st.store().iBacNo = 3;
        st.store().iPacNo = 2;
        st.store().iNoPac = 40;
        QVERIFY2(st.click(button(f, "ID_bnBATCH")), st.why());
        // Installed after the set-up, so only the start that follows the scan gets the card's
        // answer of 12 to its SetSpeed.
        speedAnswer(st, 5);
        st.sandbox().clearMessages();
        QVERIFY2(st.scan("SRC3"), st.why());
        // The refused start keeps the prearranged plan: three rows numbered 1 to 3, the target
        // still armed, the count not ended and the ID box focused for a packet code.
        QCOMPARE(lastMessage(st), QStringList({" Start failed !"}));
        QCOMPARE(st.rowCount(), 3);
        QCOMPARE(st.state().planRowNumbers[0].load(), 1);
        QCOMPARE(st.state().planRowNumbers[2].load(), 3);
        QCOMPARE(st.machine().armedTarget(), 40);
        QVERIFY(!st.state().countEnded);
        QCOMPARE(label(f, "lblID")->text(), QString("Packet Code:"));
        QVERIFY(lineEdit(f, "tbIDinput")->isEnabled() && lineEdit(f, "tbIDinput")->hasFocus());
    }

    // A source code the record files would read back as a comment is refused like any such name; the
    // ID box waits for the next scan.
    void sourceCode_beginningWithSlash_refused_data() {
        QTest::addColumn<QString>("start");
        QTest::newRow("totalize") << "ID_bnTOTALIZE";
        QTest::newRow("batch") << "ID_bnBATCH";
    }
    void sourceCode_beginningWithSlash_refused() {
        QFETCH(QString, start);
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::SourceCodes);
        QVERIFY2(st.click(button(f, qPrintable(start))), st.why());
        st.sandbox().clearMessages();
        QVERIFY2(st.scan("/SRC3"), st.why());
        // The check expects exactly one message, the leading-slash refusal, with no row, the count
        // ended, an empty ID box and the card never given a speed.
        QCOMPARE(st.messages(), QList<QStringList>{QStringList{names::kLeadingSlash}});
        QCOMPARE(st.rowCount(), 0);
        QVERIFY(st.state().countEnded);
        QVERIFY(lineEdit(f, "tbIDinput")->isEnabled() && lineEdit(f, "tbIDinput")->text().isEmpty());
        QCOMPARE(st.machine().cardSpeed(), 0);
    }

    void setUp_goingBack() {
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::NoCodes);

        // Signed in only for this set-up: back from the crop list asks for the operator again, and
        // cancelling that leaves the start screen with no operator.
        std::deque<std::optional<QString>> names{QString("amy"), std::nullopt};
        // Each keyboard prompt takes the next answer in order, and std::nullopt acts as a
        // cancelled keyboard. The first click gets amy; after the crop list's Back, the second
        // prompt gets nullopt.
        f.actionDialogs.keyboard = [&](const QString& prompt) {
            st.keyboardPrompts << prompt;
            auto n = names.front();
            names.pop_front();
            return n;
        };
        st.cropFlags = {"Back"};
        QVERIFY2(st.click(button(f, "ID_bnTOTALIZE")), st.why());
        QCOMPARE(st.keyboardPrompts, QList<QString>({"Operator:", "Operator:"}));
        QCOMPARE(st.cropListShown, 1);
        QCOMPARE(st.state().fCountMode.load(), CountMode::Idle);
        QVERIFY(SettingsStore::Operator_Name.get().isEmpty());
        QVERIFY(!action(f, "operatorToolStripMenuItem")->isVisible());
        QVERIFY(f.isOnScreen(button(f, "ID_bnTOTALIZE")));

        // "Back" on the set-up sheet shows the crop list again, not the start screen.
        names = {QString("amy")};
        // The first sheet goes Back and the second is accepted. cropListShown runs on from the
        // first part, 1 + 2 = 3: once before the sheet's Back and once after it. sheetShown
        // reaches 2.
        st.sheetAccepted = {false, true};
        QVERIFY2(st.click(button(f, "ID_bnBATCH")), st.why());
        QCOMPARE(st.cropListShown, 3);
        QCOMPARE(st.sheetShown, 2);
        QCOMPARE(button(f, "btSignInOut")->text(), QString("Log Out"));
        QVERIFY(!f.isOnScreen(button(f, "btSignInOut")));
        QCOMPARE(SettingsStore::Operator_Name.get(), QString("amy"));
    }

    void setUp_storedProgramSkipsTheSheet() {
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        st.identification(IdMode::SourceCodes);
        // When the crop list answers storePrm, no sheet is shown: the label reads Batch Mode, the
        // ID box is on screen and Next is off it.
        st.cropFlags = {"storePrm"};
        QVERIFY2(st.click(button(*st.form, "ID_bnBATCH")), st.why());
        QCOMPARE(st.sheetShown, 0);
        QCOMPARE(label(*st.form, "lblCountMode")->text(), QString("Batch Mode"));
        QVERIFY(st.form->isOnScreen(lineEdit(*st.form, "tbIDinput")));
        QVERIFY(!st.form->isOnScreen(button(*st.form, "btNext")));
    }

    void batchPlan_cancelRemovesItsRows() {
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::NoCodes);
        // Two Next answers each ask for another packet form, then Cancel closes the third, which
        // must have been offered packet ID P03.
        st.packetAnswers = {StationDriver::packet(PB::Next, "2", "10"),
                            StationDriver::packet(PB::Next, "1", "20"),
                            StationDriver::packet(PB::Cancel, "", "")};
        QVERIFY2(st.click(button(f, "ID_bnBATCH")), st.why());
        QCOMPARE(st.packetPresets.size(), 3);
        QCOMPARE(st.packetPresets[2].packetId, QString("P03"));
        // Cancel removes every row of the plan, resets the batch number to 0 and ends the count
        // with the card at speed 0, while P01 stays in the store's myPackAl.
        QCOMPARE(st.rowCount(), 0);
        QCOMPARE(st.state().rowCount.load(), 0);
        QCOMPARE(st.state().iBatchNo.load(), 0);
        QVERIFY(st.state().countEnded);
        QVERIFY(f.isOnScreen(button(f, "btNext")) && button(f, "btNext")->isEnabled());
        QCOMPARE(st.machine().cardSpeed(), 0);
        QVERIFY(st.store().myPackAl.contains("P01"));

        // "Next" offers a new plan that starts after the rows that remain.
        st.packetAnswers = {StationDriver::packet(PB::Ok, "4", "10")};
        // Since no rows remain, the new plan starts again at row 1 with B01 and P01, and Next is
        // disabled once it is accepted.
        QVERIFY2(st.click(button(f, "btNext")), st.why());
        QCOMPARE(st.cells(1).mid(0, 4), QStringList({"1", "B01", "P01", "4| 1"}));
        QCOMPARE(label(f, "lblCountMode")->text(), QString("SingleBatch Mode"));
        QVERIFY(!st.state().countEnded);
        QVERIFY(!button(f, "btNext")->isEnabled());
    }

    // "Next" on the packet form stops adding rows once the plan is full, with a message, instead of
    // growing a plan whose last rows would be cut off.
    void batchPlan_refusesToGrowPastItsLimit() {
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        st.identification(IdMode::NoCodes);
        const int limit = CountState::kMaxPlanRows;
        // The test feeds limit Next answers and one Ok. All of them are consumed, yet the plan
        // stops at exactly limit rows and the refusal message appears once.
        for (int k = 0; k < limit; ++k)
            st.packetAnswers.push_back(StationDriver::packet(PB::Next, "1", "10"));
        st.packetAnswers.push_back(StationDriver::packet(PB::Ok, "1", "10"));
        QVERIFY(st.click(button(*st.form, "ID_bnBATCH")));
        QVERIFY(st.packetAnswers.empty());
        QCOMPARE(st.state().iBatchNo.load(), limit);
        QCOMPARE(st.rowCount(), limit);
        int refusals = 0;
        for (const QStringList& m : st.messages())
            refusals += m.value(0).startsWith("A plan holds at most 1020 rows");
        QCOMPARE(refusals, 1);
    }

    void startRefused_whenTheCardDoesNotConfirmTheSpeed() {
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::SourceCodes);
        QVERIFY2(st.click(button(f, "ID_bnTOTALIZE")), st.why());

        // The card answers 12 to the start's SetSpeed, so the first scan is refused, leaves no row
        // and keeps the ID box enabled.
        speedAnswer(st, 5);
        QVERIFY2(st.scan("SRC1"), st.why());
        QCOMPARE(lastMessage(st), QStringList({"Start failed! Try again !"}));
        QCOMPARE(st.rowCount(), 0);
        QCOMPARE(st.state().rowCount.load(), 0);
        QVERIFY(st.state().countEnded);
        QVERIFY(lineEdit(f, "tbIDinput")->isEnabled());

        // A second scan starts the count once the card follows.
        st.sim().setFaults({});
        QVERIFY2(st.scan("SRC1"), st.why());
        QCOMPARE(st.cells(1).value(1), QString("SRC1"));
        QVERIFY(!st.state().countEnded);
        QCOMPARE(button(f, "btStart")->text(), QString("Pause"));

        // Pausing while the card does not stop changes nothing.
        speedAnswer(st, 20);
        QVERIFY2(st.click(button(f, "btStart")), st.why());
        QCOMPARE(lastMessage(st), QStringList({"Pause failed! Try again!"}));
        QCOMPARE(button(f, "btStart")->text(), QString("Pause"));

        // "Done" while the card does not stop: told, and "Save As" offered again.
        QVERIFY2(st.click(button(f, "btDone")), st.why());
        QCOMPARE(lastMessage(st), QStringList({"Stepper motor stop failed !"}));
        QVERIFY(action(f, "saveAsToolStripMenuItem")->isEnabled());
        QVERIFY(!st.state().countEnded);
    }

    void done_singleBatchWithSubstitute_data() {
        QTest::addColumn<bool>("substitute");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("substitute confirmed") << true << true;
        QTest::newRow("substitute cancelled") << true << false;
        QTest::newRow("no substitute") << false << false;
    }
    void done_singleBatchWithSubstitute() {
        QFETCH(bool, substitute);
        QFETCH(bool, confirmed);
        StationDriver st(idleMachine());
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        st.identification(IdMode::SourceCodes);
        st.store().PacketBarcode = {1, 1, 0, 0, 0, 0};
        // The packet answer's fourth field, PK7, shows as the row's packet ID next to the scanned
        // source SRC5.
        st.packetAnswers = {StationDriver::packet(PB::Ok, "3", "10", "PK7")};
        QVERIFY2(st.click(button(f, "ID_bnBATCH")), st.why());
        QVERIFY2(st.scan("SRC5"), st.why());
        QCOMPARE(st.cells(1).mid(0, 5), QStringList({"1", "SRC5", "PK7", "3| 1", "10"}));
        QVERIFY(!st.state().countEnded);
        // Four seeds counted: the feeder has dropped to the low speed.
        st.machine().setCount(4);
        QVERIFY2(st.waitFor([&] { return st.countShown() == "4" && st.machine().cardSpeed() == 20; }, 5000), st.why());

        st.answers = {substitute};
        QStringList warning;
        bool warningWasUp = false;
        // The hook reports whether the warning had already been read and its frame closed when the
        // substitute dialog was asked for. It then returns the test row's confirmation with code
        // SUB1.
        f.actionDialogs.substitute = [&] {
            warningWasUp = !warning.isEmpty() && !f.prompts().messFrameOpen();
            return stationdialogs::SubstituteAnswer{confirmed, "SUB1", true};
        };
        if (substitute) {
            // The operator reads the discharge-bar warning and dismisses it.
            QTimer::singleShot(300, this, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* m = qobject_cast<MessagePrompt*>(w); m && m->isVisible()) {
                        warning << m->label1->text() << m->label2->text() << m->label3->text();
                        m->btYes->click();
                    }
            });
        }
        QVERIFY2(st.click(button(f, "btDone")), st.why());
        QCOMPARE(st.questions.value(0),
                 QStringList({"Substitute ?", "Use another seed to finish this batch count"}));
        // The card runs again only after a confirmed substitute.
        QCOMPARE(st.machine().cardSpeed() > 0, substitute && confirmed);
        if (substitute) {
            QCOMPARE(warning, QStringList({"Lift Discharge Bar", "to clear bottom chamber",
                                           "before going to next step"}));
            QVERIFY(warningWasUp);
        }
        if (substitute && confirmed) {
            // A confirmed substitute appends "| 1" to the packet cell, puts 1p |4 in column 6 and
            // Matched. SUB1 in column 7, and resets the shown count to 0 with the row left
            // unchecked.
            QCOMPARE(st.cells(1).value(3), QString("3| 1| 1"));
            QCOMPARE(st.cells(1).value(6), QString("1p |4"));
            QCOMPARE(st.cells(1).value(7), QString("Matched. SUB1"));
            QCOMPARE(st.store().sSubsti, QString("SUB1"));
            QVERIFY(!st.state().countEnded);
            QVERIFY(!st.state().b_substituteFlag);
            QCOMPARE(st.countShown(), QString("0"));
            QVERIFY(!st.checked(1));
        } else {
            QVERIFY(st.state().countEnded);
            QVERIFY(st.checked(1));
            // Without a confirmed substitute, the row is checked and purple and its source's
            // remainder reads Empty.
            QCOMPARE(st.colour(1), ResultList::purple());
            // The packet display is appended once, and the row counted is incomplete, not abandoned.
            QCOMPARE(st.cells(1).value(3), QString("3| 1| 1"));
            QCOMPARE(st.cells(1).value(6), QString("inComplete"));
            QCOMPARE(st.cells(1).value(7), QString());
            QCOMPARE(st.remainderOf("SRC5"), QString("Empty"));
            QVERIFY(lineEdit(f, "tbIDinput")->isEnabled());
        }
        QVERIFY(action(f, "saveAsToolStripMenuItem")->isEnabled());
    }

    void more_homePageWithUnsavedResults_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("not saved") << false;
        QTest::newRow("save offered, cancelled") << true;
    }
    void more_homePageWithUnsavedResults() {
        QFETCH(bool, save);
        StationDriver st(StationDriver::operatedMachine(-1));
        QVERIFY2(st.ok(), qPrintable(st.error()));
        StationWindow& f = *st.form;
        auto dialogs = std::make_unique<RecordingFileDialogs>();
        RecordingFileDialogs* files = dialogs.get();
        // setFileDialogs takes ownership of the recorder, and files keeps a raw pointer for the
        // checks. The last line passes nullptr so later tests get no recorder.
        services::setFileDialogs(std::move(dialogs));
        QVERIFY2(setUpTotalize(st), st.why());
        QVERIFY2(st.click(button(f, "btStart")), st.why());
        // On this machine the shown count must reach 5 after Start before More is pressed.
        QVERIFY2(st.waitFor([&] { return st.countShown().toInt() >= 5; }), st.why());

        QChar moreMode;
        // Records the mode More was opened with, '0' for this totalize count, and returns the
        // current count with the first field true.
        f.actionDialogs.more = [&](QChar mode, const QString& count, int) {
            moreMode = mode;
            return stationdialogs::MoreAnswer{true, count};
        };
        // answers holds the reply to the unsaved-data question; a yes opens one save request,
        // which the recorder answers with an empty result.
        st.answers = {save};
        QVERIFY2(st.click(button(f, "btMore")), st.why());
        QCOMPARE(moreMode, QChar('0'));
        QCOMPARE(st.questions.value(0), QStringList({"Data Has not been saved !", "Do you want to save ?"}));
        QCOMPARE(files->saves, save ? 1 : 0);
        QCOMPARE(st.machine().cardSpeed(), 0);
        // The row was finished with what was counted, and the results are in the counting data file
        // even when the save was cancelled.
        QFile data(SettingsStore::Path_Data() + "/Zolt_Data.txt");
        QVERIFY(data.open(QIODevice::ReadOnly));
        // S0001 must be in the data file exactly when the operator answered yes, even though the
        // save dialog returned no file.
        QVERIFY(QString::fromUtf8(data.readAll()).contains("S0001") == save);
        // Back on the start screen, still signed in.
        QCOMPARE(st.state().fCountMode.load(), CountMode::Idle);
        QVERIFY(f.isOnScreen(button(f, "ID_bnTOTALIZE")));
        QVERIFY(f.isOnScreen(button(f, "btSignInOut")));
        QCOMPARE(button(f, "btSignInOut")->text(), QString("Log Out"));
        QCOMPARE(st.rowCount(), 0);
        services::setFileDialogs(nullptr);
    }
};

// QTEST_MAIN builds the application and runs each private slot, once per data row for slots that
// have a _data function.
QTEST_MAIN(SetupTest)
#include "tst_setup.moc"
