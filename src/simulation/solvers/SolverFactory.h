#pragma once
// The five integrators by kind: 0 ode45, 1 ode23, 2 ode113, 3 ode15s, 4 ode23s.

#include "simulation/solvers/OdeSolver.h"

#include <memory>
#include <string_view>

#include <sundials/sundials_context.h>

namespace kinovo {

// Any kind outside 1 ... 4 gives ode45. `context` serves the SUNDIALS-based solvers.
std::unique_ptr<OdeSolver> CreateOdeSolver(int kind, SUNContext context);

// "ode45", "ode23", "ode113", "ode15s", "ode23s"; any other kind names ode45.
std::string_view SolverName(int kind);

} // namespace kinovo
