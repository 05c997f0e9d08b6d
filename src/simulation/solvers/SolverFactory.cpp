#include "simulation/solvers/SolverFactory.h"

#include "simulation/solvers/CvodeSolver.h"
#include "simulation/solvers/ErkSolver.h"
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
        return std::make_unique<ErkSolver>(context, ARKODE_BOGACKI_SHAMPINE_4_2_3, SolverName(kind));
    case 2:
        return std::make_unique<CvodeSolver>(context, SolverName(kind));
    case 3:
        return std::make_unique<NdfSolver>();
    case 4:
        return std::make_unique<Rosenbrock23Solver>();
    default:
        return std::make_unique<ErkSolver>(context, ARKODE_DORMAND_PRINCE_7_4_5, SolverName(kind));
    }
}

} // namespace kinovo
