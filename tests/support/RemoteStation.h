// A station window on a simulated card (COM1) and a simulated host computer (COM3), without a UPS. Tests of
// the remote mode derive from it and use its members by name.
#pragma once

#include "CardFixture.h"
#include "FormSandbox.h"
#include "app/StationWindow.h"
#include "platform/UiCall.h"
#include "sim/SimHost.h"

#include <QFile>
#include <memory>

class RemoteStation {
protected:
    std::unique_ptr<FormSandbox> box;
    std::unique_ptr<CardFixture> card;
    std::unique_ptr<SimHost> host;
    std::unique_ptr<StationWindow> form;

    bool startStation(const CardMachine::Config& config = CardFixture::quietMachine()) {
        box = std::make_unique<FormSandbox>();
        card = std::make_unique<CardFixture>(config);
        if (!card->ok())
            return false;
        host = std::make_unique<SimHost>();
        if (!host->start())
            return false;
        QFile::link(host->devicePath(), box->station().folder() + "/ports/COM3");
        form = box->makeForm();
        form->show();
        box->clearMessages(); // start-up's own (no UPS here)
        // The bring-up's speed test leaves a few seeds in the chamber; with the simulated operator on,
        // the operator empties them (as leftovers) before the remote mode is entered. Left there, the
        // handshake's valve movement shuts them in and the simulated operator takes them for a sample.
        if (config.simulatedOperator &&
            !ui::waitUntil([&] { return card->machine().chamberSeeds() == 0 && !card->machine().gateOpen(); },
                           config.idleEmptyMs + config.gateOpenMs + 5000))
            return false;
        card->sim().clearRequests();
        return form->counterCard().isOpen();
    }

    // The window first: it closes its ports before their simulators go.
    void stopStation() {
        form.reset();
        host.reset();
        card.reset();
        box.reset();
    }
};
