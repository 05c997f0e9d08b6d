#pragma once
// The tolerances given to a method that holds the error of each step to the tolerance. Such
// control lets the global error of a method of order p fall only like tolerance^(p/(p+1)),
// so at tight tolerances it ends far above them. Below 1e-4 both tolerances are tightened
// by the factor (relTol / 1e-4)^(1/p) for the method's highest order p, which keeps the
// global error in proportion to the tolerance.

#include "simulation/solvers/OdeSolver.h"

namespace kinovo {

SolverSettings ProportionalTolerances(SolverSettings settings, int highestOrder);

} // namespace kinovo
