/*
 * Shared model calls for the integrators: each evaluation goes to the system, is checked for
 * non-finite values, and comes back as a status that tells a stop request apart from a failure.
 */
#include "simulation/solvers/OdeSolver.h"

#include <cmath>

namespace kinovo {

namespace {

bool AllFinite(const double* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

OdeSolver::Evaluation OdeSolver::Derivatives(double t, const double* y, double* dydt)
{
    // Counted before the call, so an evaluation that stops or fails is counted too.
    ++rhsCalls;
    if (!system->Derivatives(t, y, dydt)) {
        return Evaluation::Stop;
    }
    if (!AllFinite(dydt, system->Dimension())) {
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
    // Checks the values alone; the directions pass through as the model set them.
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
}

} // namespace kinovo
