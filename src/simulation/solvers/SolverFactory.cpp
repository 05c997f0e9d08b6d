/*
 * Maps a kind to a solver name and to a new solver that the caller owns. Two kinds share the
 * explicit Runge-Kutta class and differ in the pair passed to it. Both switches must be changed
 * together, or a solver runs under another one's name.
 */
#include "simulation/solvers/SolverFactory.h"

#include "simulation/solvers/CvodeSolver.h"
#include "simulation/solvers/ExplicitRungeKuttaSolver.h"
#include "simulation/solvers/NdfSolver.h"
#include "simulation/solvers/Rosenbrock23Solver.h"

namespace kinovo {

std::string_view SolverName(int kind)
{
    switch (kind) {
    case 1:
        return "ode23";
    case 2:
        return "ode113";
    case 3:
        return "ode15s";
    case 4:
        return "ode23s";
    default:
        return "ode45";
    }
}

std::unique_ptr<OdeSolver> CreateOdeSolver(int kind, SUNContext context)
{
    switch (kind) {
    case 1:
        return std::make_unique<ExplicitRungeKuttaSolver>(RungeKuttaPair::BogackiShampine32());
    case 2:
        // A SUNDIALS object is tied to its context, so the context must outlive this solver.
        return std::make_unique<CvodeSolver>(context, SolverName(kind));
    case 3:
        return std::make_unique<NdfSolver>();
    case 4:
        return std::make_unique<Rosenbrock23Solver>();
    default:
        return std::make_unique<ExplicitRungeKuttaSolver>(RungeKuttaPair::DormandPrince54());
    }
}

} // namespace kinovo
