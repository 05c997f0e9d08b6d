#pragma once
// The tolerances given to a method that holds the error of each step to the tolerance. Such
// control lets the global error of a method of order p fall only like tolerance^(p/(p+1)),
// so at tight tolerances it ends far above them. Below 1e-4 both tolerances are tightened
// by the factor (relTol / 1e-4)^(1/p) for the method's highest order p, which keeps the
// global error in proportion to the tolerance, though never below the finest relative
// tolerance double precision can resolve.

#include "simulation/solvers/OdeSolver.h"

#include <limits>

namespace kinovo {

// About 100 units of rounding: a finer relative tolerance cannot be met in double precision.
constexpr double kFinestRelTol = 100.0 * std::numeric_limits<double>::epsilon();

SolverSettings ProportionalTolerances(SolverSettings settings, int highestOrder);

} // namespace kinovo
