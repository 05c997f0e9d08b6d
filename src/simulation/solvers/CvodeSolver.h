#pragma once
// ode113 and ode15s: CVODE's variable-order Adams-Moulton and BDF methods; BDF solves its
// Newton systems with a dense matrix and a dense direct solver (finite-difference Jacobian).

#include "simulation/solvers/SundialsSolver.h"

#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>
#include <sundials/sundials_nonlinearsolver.h>

namespace kinovo {

class CvodeSolver final : public SundialsSolver {
public:
    enum class Method { Adams, Bdf };

    CvodeSolver(SUNContext context, Method method, std::string_view name);
    ~CvodeSolver() override;

    std::string_view Name() const override { return name; }
    SolverStatistics Statistics() const override;

private:
    bool Create(double t0, double tEnd, const SolverSettings& settings) override;
    void Free() override;
    bool SetRoots(int count, int* directions) override;
    int Step(double tEnd, double* tReached) override;
    int Dky(double t, N_Vector out) override;
    bool RootInfo(int* found) override;
    bool SetInitialStep(double h) override;
    StartRule InitialStepRule() const override;

    Method method;
    std::string_view name;
    SUNMatrix matrix = nullptr;
    SUNLinearSolver linearSolver = nullptr;
    SUNNonlinearSolver nonlinearSolver = nullptr;
};

} // namespace kinovo
