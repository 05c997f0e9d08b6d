#pragma once
// ode15s: the quasi-constant-step numerical differentiation formulas (NDF) of orders 1 to 5
// of Shampine and Reichelt, with Klopfenstein's and Shampine's coefficients. The solution
// is carried as backward differences at a constant step; a change of step size rescales
// them. Each step predicts from the differences and corrects by a simplified Newton
// iteration whose matrix I - h / alpha_k J uses a finite-difference Jacobian, formed again
// only when the iteration converges too slowly. The (k+1)-th difference estimates the
// error; the order moves by at most one after k+1 steps at the same size. Output and
// event location use the interpolating polynomial of the differences. Tight tolerances are
// tightened further so that the global error stays in proportion to them.

#include "simulation/solvers/DenseLu.h"
#include "simulation/solvers/DenseOutputSolver.h"

namespace kinovo {

class NdfSolver final : public DenseOutputSolver {
public:
    static constexpr int kMaxOrder = 5;

    std::string_view Name() const override { return "ode15s"; }
    int Order() const override { return order; }

    StepOutcome Start(OdeSystem& system, double t0, const double* y0, double tEnd,
                      const SolverSettings& settings) override;
    StepOutcome Advance() override;
    // The differences and the step carry on: no new start at order 1.
    bool ExtendTo(double end) override;
    double Time() const override { return t; }
    const double* State() const override { return y.data(); }
    bool Interpolate(double t, double* y) override;

private:
    enum class Newton { Converged, TooSlow, Stop, NonFinite };

    double* Difference(int j) { return differences.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(n); }
    const double* Difference(int j) const
    {
        return differences.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
    }
    Evaluation FormJacobian();
    Evaluation ChooseInitialStep(const double* f0);
    // Rescales the differences of orders 0 ... order to the step h * ratio.
    void ChangeStep(double ratio);
    void ApplyPendingChange();
    bool FactorIterationMatrix();
    void Predict();
    Newton Correct(double tNew);
    // The largest |v_i| / (absTol + relTol max(|y_i|, |yNew_i|)).
    double WeightedNorm(const double* v) const;
    void AcceptStep(double tNew);
    void ChooseNextStep(double error);
    double ReducedStep(double error, int failures);

    double t = 0.0;      // the point reached (the event point after an event)
    double tBase = 0.0;  // the point of the differences: the end of the last step
    double tEnd = 0.0;
    double tPrevious = 0.0;
    double h = 0.0;  // the step the differences are spaced at
    int order = 1;
    int equalSteps = 0;  // steps taken at the present step and order
    double pendingRatio = 1.0;
    int pendingOrder = 1;

    // differences[j * n + i]: the j-th backward difference of component i at tBase,
    // j = 0 ... kMaxOrder + 2.
    std::vector<double> differences;
    std::vector<double> y, yPredicted, yNew, psi, correction, delta, f, scale, rescaled;
    std::vector<double> jacobian, iteration;
    bool jacobianCurrent = false;  // formed at (tBase, y)
    double factoredFor = 0.0;      // h / alpha_k of the factored iteration matrix, 0 if none
    DenseLu lu;

};

} // namespace kinovo
