/*
 * Tightens both tolerances by one common factor, so their ratio stays the same.
 */
#include "simulation/solvers/ProportionalTolerances.h"

#include <cmath>

namespace kinovo {

SolverSettings ProportionalTolerances(SolverSettings settings, int highestOrder)
{
    constexpr double kFrom = 1e-4;
    if (settings.relTol < kFrom && highestOrder > 0) {
        // With relTol 1e-6 and order 2 the factor is 0.01^(1/2) = 0.1, which gives relTol 1e-7.
        const double factor = std::pow(settings.relTol / kFrom, 1.0 / highestOrder);
        settings.relTol *= factor;
        settings.absTol *= factor;
    }
    return settings;
}

} // namespace kinovo
