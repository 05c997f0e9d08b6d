#pragma once
// ode113: CVODE's variable-order Adams-Moulton method; the corrector iterates functionally
// and needs no Jacobian. Tight tolerances are tightened further so that the global error
// stays in proportion to them.

#include "simulation/solvers/SundialsSolver.h"

#include <sundials/sundials_nonlinearsolver.h>

namespace kinovo {

class CvodeSolver final : public SundialsSolver {
public:
    CvodeSolver(SUNContext context, std::string_view name);
    ~CvodeSolver() override;

    std::string_view Name() const override { return name; }
    SolverStatistics Statistics() const override;
    int Order() const override;

private:
    bool Create(double t0, double tEnd, const SolverSettings& settings) override;
    void Free() override;
    bool SetRoots(int count, int* directions) override;
    int Step(double tEnd, double* tReached) override;
    int Dky(double t, N_Vector out) override;
    bool RootInfo(int* found) override;
    bool SetInitialStep(double h) override;
    bool SetStopTime(double tEnd) override;
    StartRule InitialStepRule() const override;

    std::string_view name;
    SUNNonlinearSolver nonlinearSolver = nullptr;
};

} // namespace kinovo
