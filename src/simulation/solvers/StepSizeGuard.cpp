#include "simulation/solvers/StepSizeGuard.h"

#include <cmath>

namespace kinovo {

void StepSizeGuard::Start(double t0)
{
    start = last = t0;
    stepped = false;
}

void StepSizeGuard::Resume(double t)
{
    last = t;
    stepped = false;
}

bool StepSizeGuard::StepTooSmall(double t)
{
    // The first step is the method's own choice of a starting step, not a step that has
    // shrunk: near a close approach it may well lie below the minimum step.
    const bool tooSmall = stepped && std::fabs(t - last) < minimumStep;
    last = t;
    stepped = true;
    return tooSmall;
}

bool StepSizeGuard::EventTooSoon(double te) const
{
    return std::fabs(te - start) < minimumStep;
}

} // namespace kinovo
