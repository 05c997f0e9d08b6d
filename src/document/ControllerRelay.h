#pragma once
// Carries the controller's reports from its worker thread to the host, which hands them
// to the GUI thread. Row reports are coalesced here, once for every host: the GUI thread
// learns "rows up to N exist" at most once per `rowInterval`, never once per row, and the
// last count of a run always arrives before the run's end is reported. A count held back
// is handed over with the next row past the interval or with the run's end.

#include "document/DocumentHost.h"
#include "simulation/OdeController.h"

#include <chrono>

namespace kinovo {

class ControllerRelay : public SOdeObserver {
public:
    static constexpr std::chrono::milliseconds kRowInterval{5};

    explicit ControllerRelay(DocumentHost& host, std::chrono::steady_clock::duration rowInterval = kRowInterval)
        : host(host), rowInterval(rowInterval)
    {
    }

    // Called on the worker thread only (one worker reports at a time).
    void OdeNotify(SOdeMessage message, int rowCount) override
    {
        if (message == SOdeMessage::RowAdded) {
            heldRows = rowCount;
            const auto now = std::chrono::steady_clock::now();
            if (!rowsPosted || now - lastRowPost >= rowInterval) {
                PostRows(now);
            }
            return;
        }
        if (heldRows >= 0) {
            PostRows(std::chrono::steady_clock::now());
        }
        host.PostRunNotice(EndNotice(message), rowCount);
        if (message == SOdeMessage::RunFinished) {
            // The next run's first row is handed over at once.
            rowsPosted = false;
        }
    }

private:
    static RunNotice EndNotice(SOdeMessage message)
    {
        switch (message) {
        case SOdeMessage::RunStopped:
            return RunNotice::RunStopped;
        case SOdeMessage::StepTooSmall:
            return RunNotice::StepTooSmall;
        default:
            return RunNotice::RunFinished;
        }
    }

    void PostRows(std::chrono::steady_clock::time_point now)
    {
        host.PostRunNotice(RunNotice::RowAdded, heldRows);
        heldRows = -1;
        lastRowPost = now;
        rowsPosted = true;
    }

    DocumentHost& host;
    std::chrono::steady_clock::duration rowInterval;
    std::chrono::steady_clock::time_point lastRowPost{};
    bool rowsPosted = false;  // in this run
    int heldRows = -1;  // a row count not yet handed over, or -1
};

} // namespace kinovo
