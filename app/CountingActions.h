#pragma once

#include "app/StationParts.h"

#include <QString>

// The operator's actions on the counting screen: the buttons ("Start"/"Pause", "Next Count", "Done",
// "Dump", "More...", "Next"), the ID box a scanner types into, and the feed-speed box with its minus
// and plus buttons. Interface thread only; the window connects the controls here.
//
// CountingActions.cpp (buttons), CountingActions_idinput.cpp (ID box), CountingActions_speed.cpp.
class PreparedFileFlow;
class SetupFlows;

class CountingActions : private StationCollaborator {
public:
    // "Next" and the ID box hand over to the set-ups and the prepared-file flow.
    CountingActions(const StationParts& parts, SetupFlows& setup, PreparedFileFlow& prepared);

    void btStart_Click();
    void btGoNext_Click();
    void btDone_Click();
    void btDump_Click();
    void btMore_Click();
    void btNext_Click();

    void tbIDinput_Enter();
    void idSourceCode(const QString& code);
    void idPacketCode(const QString& code);
    void idError(const QString& text);

    void tbFeedSpeed_MouseClick();
    void stepSpeed(int delta);
    void btDecrease_Click();
    void btIncrease_Click();

private:
    bool speedAuthorised(bool tellWrong);
    void finishTotalizeSource();
    void offerSubstitute();

    SetupFlows& m_setup;
    PreparedFileFlow& m_prepared;
};
