#include "simulation/solvers/StepSizeGuard.h"

#include <cmath>

namespace kinovo {

void StepSizeGuard::Start(double t0)
{
    start = last = t0;
    stepped = false;
}

bool StepSizeGuard::StepTooSmall(double t)
{
    const bool tooSmall = std::fabs(t - last) < minimumStep;
    last = t;
    stepped = true;
    return tooSmall;
}

bool StepSizeGuard::EventTooSoon(double te) const
{
    return !stepped && std::fabs(te - start) < minimumStep;
}

} // namespace kinovo
