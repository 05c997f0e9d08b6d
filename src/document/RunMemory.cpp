/*
 * Keeps a copy of a run's times and states so that they stay readable once the controller that
 * made them is gone.
 */
#include "document/RunMemory.h"

#include "simulation/OdeController.h"

namespace kinovo {

namespace {

bool HasRun(const SOdeController& controller)
{
    return controller.Statistics().end != SOdeRunEnd::NotRun;
}

} // namespace

RunMemory& RunMemory::Process()
{
    static RunMemory memory;
    return memory;
}

void RunMemory::TakeLastRun(const SOdeController& controller)
{
    if (HasRun(controller)) {
        lastRun = {controller.LastT(), controller.LastY(), static_cast<std::size_t>(controller.StateCount())};
    }
}

RunMemory::LastRun RunMemory::LastRunOf(const SOdeController& controller) const
{
    // A controller that has run wins over the kept copy, even before TakeLastRun is called for it.
    if (HasRun(controller)) {
        return {controller.LastT(), controller.LastY(), static_cast<std::size_t>(controller.StateCount())};
    }
    return lastRun;
}

} // namespace kinovo
