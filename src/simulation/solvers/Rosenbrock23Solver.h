#pragma once
// ode23s: the modified Rosenbrock pair of order 2(3) of Shampine and Reichelt, a W-method.
// Each step forms a finite-difference Jacobian J and time derivative T, factors
// W = I - h d J once and solves three linear systems; the 2nd-order solution advances and
// the 3rd-order stage gives the error estimate. Output and event location use the
// method's own continuous extension.

#include "simulation/solvers/DenseLu.h"
#include "simulation/solvers/DenseOutputSolver.h"

namespace kinovo {

class Rosenbrock23Solver final : public DenseOutputSolver {
public:
    std::string_view Name() const override { return "ode23s"; }
    int Order() const override { return 2; }

    StepOutcome Start(OdeSystem& system, double t0, const double* y0, double tEnd,
                      const SolverSettings& settings) override;
    StepOutcome Advance() override;
    bool ExtendTo(double end) override
    {
        tEnd = end;
        return true;
    }
    double Time() const override { return t; }
    const double* State() const override { return y.data(); }
    bool Interpolate(double t, double* y) override;

private:
    Evaluation FormJacobian();
    double ErrorNorm() const;
    double InitialStep() const;

    double t = 0.0;
    double tEnd = 0.0;
    double h = 0.0;
    std::vector<double> y, f0, jacobian, dfdt, w, k1, k2, k3, f1, f2, yNew, work;
    DenseLu lu;

    // The last accepted step, for the continuous extension.
    double tPrevious = 0.0;
    double hLast = 0.0;
    std::vector<double> yPrevious, k1Previous, k2Previous;

};

} // namespace kinovo
