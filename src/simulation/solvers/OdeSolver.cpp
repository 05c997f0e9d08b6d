/*
 * Wraps the model's derivative and event calls for the solvers, turning a non-finite result into a
 * stored failure that ends the call or is dropped when RetryAfterNonFinite finds room for a
 * smaller step.
 */
#include "simulation/solvers/OdeSolver.h"

#include <algorithm>
#include <cmath>

namespace kinovo {

namespace {

// The first value that is not finite, -1 when all are.
int FirstNonFinite(const double* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return i;
        }
    }
    return -1;
}

bool AllFinite(const double* values, int count)
{
    return FirstNonFinite(values, count) < 0;
}

} // namespace

OdeSolver::Evaluation OdeSolver::Derivatives(double t, const double* y, double* dydt)
{
    ++rhsCalls;
    if (!system->Derivatives(t, y, dydt)) {
        return Evaluation::Stop;
    }
    if (const int component = FirstNonFinite(dydt, system->Dimension()); component >= 0) {
        // Kept apart from the failure text: a retry clears the text but leaves this record.
        nonFinite = {component, t};
        Fail("the model returned a non-finite derivative");
        return Evaluation::NonFinite;
    }
    return Evaluation::Ok;
}

OdeSolver::Evaluation OdeSolver::Events(double t, const double* y, double* value, double* direction)
{
    if (!system->Events(t, y, value, direction)) {
        return Evaluation::Stop;
    }
    if (!AllFinite(value, system->EventFunctionCount())) {
        Fail("the model returned a non-finite event value");
        return Evaluation::NonFinite;
    }
    return Evaluation::Ok;
}

void OdeSolver::ClearCallState()
{
    located.clear();
    failure.clear();
    nonFinite = {};
}

bool OdeSolver::RetryAfterNonFinite(double& h, double hMin)
{
    // Written negated so that a NaN step gives no retry; the failure text then stays for the
    // caller.
    if (!(h > hMin)) {
        return false;
    }
    failure.clear();
    // A step of 8 hMin becomes 2 hMin, and one of 2 hMin becomes hMin, where the next non-finite
    // value is final.
    h = std::max(0.25 * h, hMin);
    return true;
}

} // namespace kinovo
