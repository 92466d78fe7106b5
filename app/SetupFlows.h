#pragma once

#include "app/StationParts.h"
#include "core/CountSession.h"

#include <QString>
#include <QStringList>

// The count set-ups of the start screen: the sign-in, the crop list and set-up sheet, "Totalize
// Count", "Batch Count", the packet entry of a batch plan and the arming of a plan. Interface thread
// only; the window connects the start screen's buttons here.
class SetupFlows : private StationCollaborator {
public:
    explicit SetupFlows(const StationParts& parts);

    bool signIn(const QString& prompt);
    // True when the set-up starts again with the sign-in (the operator signed in only for it).
    bool goBackFromCropList();
    void btSignInOut_Click();
    bool chooseCropAndSheet(int mode, bool* ranStoredProgram);
    void startCountingThread();
    void showCountModeLabel(const QString& text);

    void Totalize_Click();
    void Batch_Click();
    // "Counter State": the card's own screen, from the start screen.
    void counterState_Click();
    // Enters the batches of the entry row's source on the packet entry form and arms the plan.
    void batchCount();
    // Arms a pre-arranged plan; true when the feeder confirmed the high speed.
    bool startCount_Batch(int packetNo);

private:
    void enterPackets();
    void dropEnteredPackets();
    void armEnteredPlan();
};
