#include "simulation/solvers/StepSizeGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinovo {

void StepSizeGuard::Start(double t0)
{
    start = last = t0;
    stepped = false;
    shortest = previous = 0.0;
    stalled = 0;
}

void StepSizeGuard::Resume(double t)
{
    last = t;
    stepped = false;
}

bool StepSizeGuard::StepTooSmall(double t)
{
    const double step = std::fabs(t - last);
    // Steps of equal size, measured between rounded times, differ by this much.
    const double rounding = 8.0 * std::numeric_limits<double>::epsilon() * std::fabs(t);
    bool tooSmall = false;
    // The first step is the method's own choice of a starting step, not a step that has
    // shrunk: near a close approach it may well lie below the minimum step.
    if (stepped && step < minimumStep) {
        const bool shrunk = step < 0.99 * shortest - rounding;
        const bool grown = step > previous + rounding;
        stalled = grown ? 0 : stalled + 1;
        tooSmall = shrunk || stalled >= kStalledSteps;
    } else {
        stalled = 0;
    }
    shortest = shortest == 0.0 ? step : std::min(shortest, step);
    previous = step;
    last = t;
    stepped = true;
    return tooSmall;
}

bool StepSizeGuard::EventTooSoon(double te) const
{
    return std::fabs(te - start) < minimumStep;
}

} // namespace kinovo
