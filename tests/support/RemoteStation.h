// A station window on a simulated card (COM1) and a simulated host computer (COM3), without a UPS. Tests of
// the remote mode derive from it and use its members by name.
#pragma once

#include "CardFixture.h"
#include "FormSandbox.h"
#include "app/Form1.h"
#include "sim/SimHost.h"

#include <QFile>
#include <memory>

class RemoteStation {
protected:
    std::unique_ptr<FormSandbox> box;
    std::unique_ptr<CardFixture> card;
    std::unique_ptr<SimHost> host;
    std::unique_ptr<Form1> form;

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
        card->sim().clearRequests();
        return form->mySerialCom().isOpen();
    }

    // The window first: it closes its ports before their simulators go.
    void stopStation() {
        form.reset();
        host.reset();
        card.reset();
        box.reset();
    }
};
