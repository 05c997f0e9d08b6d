/*
 * Declares a SUNDIALS-based solver whose method is fixed by the table passed to its constructor,
 * so one class serves both pairs.
 */
#pragma once
// ode45 and ode23: explicit Runge-Kutta pairs of ARKODE's ERKStep (Dormand-Prince 5(4),
// Bogacki-Shampine 3(2)).

#include "simulation/solvers/SundialsSolver.h"

#include <arkode/arkode_butcher_erk.h>

namespace kinovo {

class ErkSolver final : public SundialsSolver {
public:
    // The characters behind name must outlive the solver, which stores only the view.
    ErkSolver(SUNContext context, ARKODE_ERKTableID table, std::string_view name);
    ~ErkSolver() override;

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
    bool SetStopTime(double tEnd) override;
    StartRule InitialStepRule() const override;

    // Read when the integrator is created and again to select the initial step rule.
    ARKODE_ERKTableID table;
    std::string_view name;
};

} // namespace kinovo
