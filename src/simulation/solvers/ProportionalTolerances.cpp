/*
 * Returns a copy of the settings with both tolerances tightened by one common factor.
 */
#include "simulation/solvers/ProportionalTolerances.h"

#include <algorithm>
#include <cmath>

namespace kinovo {

SolverSettings ProportionalTolerances(SolverSettings settings, int highestOrder)
{
    constexpr double kFrom = 1e-4;
    if (settings.relTol < kFrom && highestOrder > 0) {
        const double wanted = settings.relTol * std::pow(settings.relTol / kFrom, 1.0 / highestOrder);
        // The inner min keeps a relTol already finer than kFinestRelTol unchanged; 1e-6 at order 2
        // becomes 1e-7.
        const double tightened = std::max(wanted, std::min(settings.relTol, kFinestRelTol));
        settings.absTol *= tightened / settings.relTol;
        settings.relTol = tightened;
    }
    return settings;
}

} // namespace kinovo
