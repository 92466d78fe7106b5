#pragma once

#include "app/StationScreen.h"

#include <QString>

// The operator's actions on the counting screen: the buttons ("Start"/"Pause", "Next Count", "Done",
// "Dump", "More...", "Next"), the ID box a scanner types into, and the feed-speed box with its minus
// and plus buttons. Interface thread only; the window forwards its handlers here.
//
// CountingActions.cpp (buttons), CountingActions_idinput.cpp (ID box), CountingActions_speed.cpp.
class CountingActions : private StationParts {
public:
    // The station's parts (card, engine, session, settings) must exist already.
    CountingActions(StationScreen& screen, const ScreenControls& controls);

    void btStart_Click();
    void btGoNext_Click();
    void btDone_Click();
    void btDump_Click();
    void btMore_Click();
    void btNext_Click();
    // The card's count once the feeder has stopped, shown on the count display.
    QString cardCountAfterStop();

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
};
