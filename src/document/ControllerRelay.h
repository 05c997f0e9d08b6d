#pragma once
// Carries the controller's reports from its worker thread to the host, which hands them
// to the GUI thread.

#include "document/DocumentHost.h"
#include "simulation/OdeController.h"

namespace kinovo {

class ControllerRelay : public SOdeObserver {
public:
    explicit ControllerRelay(DocumentHost& host) : host(host) {}

    void OdeNotify(SOdeMessage message) override
    {
        switch (message) {
        case SOdeMessage::RowAdded:
            host.PostRunNotice(RunNotice::RowAdded);
            break;
        case SOdeMessage::RunFinished:
            host.PostRunNotice(RunNotice::RunFinished);
            break;
        case SOdeMessage::RunStopped:
            host.PostRunNotice(RunNotice::RunStopped);
            break;
        case SOdeMessage::StepTooSmall:
            host.PostRunNotice(RunNotice::StepTooSmall);
            break;
        }
    }

private:
    DocumentHost& host;
};

} // namespace kinovo
