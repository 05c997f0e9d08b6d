#pragma once
// ode45 and ode23: explicit embedded Runge-Kutta pairs with local extrapolation, the
// Dormand-Prince 5(4) pair and the Bogacki-Shampine 3(2) pair. Both have the FSAL
// property (the last stage of a step is the first of the next), a continuous extension
// across each step (Dormand-Prince: Shampine's quartic one; Bogacki-Shampine: the cubic
// Hermite one), on which output and events are found. The error of a step is measured in
// the largest component, against absTol + relTol |y|.

#include "simulation/solvers/DenseOutputSolver.h"

#include <array>

namespace kinovo {

// The coefficients of one pair: at most 7 stages, a continuous extension of degree at
// most 4 written as y(t + s h) = y + h sum_i k_i sum_j dense[i][j] s^(j+1).
struct RungeKuttaPair {
    std::string_view name;
    int stages;
    int order;  // of the solution that advances
    std::array<double, 7> c;
    std::array<std::array<double, 7>, 7> a;  // a[i][j], j < i; the last row is the solution
    std::array<double, 7> error;            // weights of the error estimate
    int denseDegree;
    std::array<std::array<double, 4>, 7> dense;
    // The first step h satisfies h * rate <= startFactor * relTol^(1 / (order + 1)).
    double startFactor;

    static const RungeKuttaPair& DormandPrince54();
    static const RungeKuttaPair& BogackiShampine32();
};

class ExplicitRungeKuttaSolver final : public DenseOutputSolver {
public:
    explicit ExplicitRungeKuttaSolver(const RungeKuttaPair& pair) : pair(pair) {}

    std::string_view Name() const override { return pair.name; }
    int Order() const override { return pair.order; }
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
    // Fills stages 1 ... s-1 and yNew for the step h; stage 0 is the derivative at (t, y).
    Evaluation TakeStages(double h, double tNew);
    double ErrorNorm(double h) const;

    const RungeKuttaPair& pair;
    double exponent = 0.2;
    double t = 0.0;
    double tEnd = 0.0;
    double h = 0.0;
    std::vector<double> y, yNew, stage;
    // k[i * n + component]: the stage derivatives of the step being taken.
    std::vector<double> k;

    // The last accepted step, for the continuous extension.
    double tPrevious = 0.0;
    double hLast = 0.0;
    std::vector<double> yPrevious, kPrevious;

};

} // namespace kinovo
