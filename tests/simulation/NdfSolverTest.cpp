// ode15s, the NDF solver: stiff Van der Pol against a tight reference, and a stiff linear
// system against its exact solution, on output grids finer than the steps and with an
// event located inside a long step.

#include "simulation/solvers/GridIntegrator.h"
#include "simulation/solvers/NdfSolver.h"
#include "simulation/solvers/OutputGrid.h"

#include "simulation/VanDerPolReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

using namespace kinovo;

namespace {

class VanDerPol : public OdeSystem {
public:
    int Dimension() const override { return 2; }
    int EventFunctionCount() const override { return 0; }
    bool Derivatives(double, const double* y, double* dydt) override
    {
        dydt[0] = y[1];
        dydt[1] = test::kVanDerPolMu * (1.0 - y[0] * y[0]) * y[1] - y[0];
        return true;
    }
    bool Events(double, const double*, double*, double*) override { return true; }
};

// y' = [998 1998; -999 -1999] y from (1, 0): y = (2 e^-t - e^-1000t, -e^-t + e^-1000t).
// With an event, y1 - 1 falling: zero at the start, rising at once, falling at t = ln 2.
class StiffLinear : public OdeSystem {
public:
    explicit StiffLinear(int events = 0) : events(events) {}
    int Dimension() const override { return 2; }
    int EventFunctionCount() const override { return events; }
    bool Derivatives(double, const double* y, double* dydt) override
    {
        dydt[0] = 998.0 * y[0] + 1998.0 * y[1];
        dydt[1] = -999.0 * y[0] - 1999.0 * y[1];
        return true;
    }
    bool Events(double, const double* y, double* value, double* direction) override
    {
        value[0] = y[0] - 1.0;
        direction[0] = -1.0;
        return true;
    }
    static double Y1(double t) { return 2.0 * std::exp(-t) - std::exp(-1000.0 * t); }
    static double Y2(double t) { return -std::exp(-t) + std::exp(-1000.0 * t); }

private:
    int events;
};

SolverCall Integrate(OdeSystem& system, double step, double end, double tolerance, double maxStep)
{
    NdfSolver solver;
    GridSettings settings;
    settings.solver = {tolerance, tolerance, maxStep};
    // At 1e-10 the order-1 start through the fast transient takes steps of a few 1e-9; these
    // tests are about accuracy, not about the step-size guard.
    settings.minimumStep = 1e-12;
    const std::vector<double> y0 = {system.Dimension() == 2 ? 1.0 : 0.0, 0.0};
    return IntegrateOnGrid(solver, system, OutputGrid(0.0, step, end), y0, settings, {});
}

TEST(NdfSolver, StiffVanDerPolMeetsTheReferenceAtBothTolerances)
{
    struct Case {
        double tolerance;
        double bound;  // largest error in y1 allowed at t = 500, 1000, ..., 3000
    };
    for (const Case& c : {Case{1e-6, 5e-6}, Case{1e-10, 1e-8}}) {
        SCOPED_TRACE(c.tolerance);
        VanDerPol model;
        NdfSolver solver;
        GridSettings settings;
        settings.solver = {c.tolerance, c.tolerance, 0.5};
        const std::vector<double> y0(std::begin(test::kVanDerPolStart), std::end(test::kVanDerPolStart));
        const SolverCall call =
            IntegrateOnGrid(solver, model, OutputGrid(0.0, 0.5, test::kVanDerPolEnd), y0, settings, {});
        ASSERT_EQ(call.end, CallEnd::GridDone) << call.reason;
        ASSERT_EQ(call.T.size(), 6001u);
        double worst = 0.0;
        for (std::size_t i = 0; i < std::size(test::kVanDerPolReferenceY1); ++i) {
            const std::size_t row = 1000 * (i + 1);
            ASSERT_EQ(call.T[row], test::kVanDerPolReferenceStep * static_cast<double>(i + 1));
            worst = std::max(worst, std::fabs(call.Y[2 * row] - test::kVanDerPolReferenceY1[i]));
        }
        EXPECT_LE(worst, c.bound);
        // The Jacobian is formed again only when Newton converges slowly, not every step.
        EXPECT_GT(call.statistics.jacobianEvaluations, 0);
        EXPECT_LT(20 * call.statistics.jacobianEvaluations, call.statistics.steps);
    }
}

TEST(NdfSolver, StiffLinearSystemOnAGridFinerThanItsStepsFollowsTheExactSolution)
{
    for (double tolerance : {1e-4, 1e-7, 1e-10}) {
        SCOPED_TRACE(tolerance);
        StiffLinear model;
        const SolverCall call = Integrate(model, 0.01, 10.0, tolerance, 10.0);
        ASSERT_EQ(call.end, CallEnd::GridDone) << call.reason;
        const std::vector<double> grid = OutputGrid(0.0, 0.01, 10.0);
        ASSERT_EQ(call.T, grid);
        double worst = 0.0;
        for (std::size_t i = 0; i < grid.size(); ++i) {
            worst = std::max({worst, std::fabs(call.Y[2 * i] - StiffLinear::Y1(grid[i])),
                              std::fabs(call.Y[2 * i + 1] - StiffLinear::Y2(grid[i]))});
        }
        // The weights are absTol + relTol |y| with |y| <= 2.
        EXPECT_LE(worst, 40.0 * tolerance);
        // Fewer steps than outputs: the outputs between steps come from the interpolant.
        EXPECT_LT(call.statistics.steps, static_cast<long>(grid.size()));
        // The first Jacobian of a linear system is exact: Newton never converges slowly.
        EXPECT_EQ(call.statistics.jacobianEvaluations, 1);
    }
}

TEST(NdfSolver, FallingRootIsLocatedOnTheInterpolantInsideALongStep)
{
    const double root = std::log(2.0);
    struct Case {
        double tolerance;
        double timeError;
    };
    for (const Case& c : {Case{1e-6, 1e-5}, Case{1e-10, 1e-8}}) {
        SCOPED_TRACE(c.tolerance);
        StiffLinear model(1);
        const SolverCall call = Integrate(model, 0.05, 10.0, c.tolerance, 10.0);
        ASSERT_EQ(call.end, CallEnd::Event) << call.reason;
        EXPECT_EQ(call.IE, std::vector<int>{1});
        EXPECT_NEAR(call.T.back(), root, c.timeError);
        EXPECT_NEAR(call.Y[call.Y.size() - 2], 1.0, 10 * c.tolerance);
        EXPECT_NEAR(call.Y.back(), -0.5, c.timeError);
        // The grid points before the event (0, 0.05, ..., 0.65), then the event point.
        ASSERT_EQ(call.T.size(), 14u + 1u);
        EXPECT_NEAR(call.T[13], 0.65, 1e-12);
        EXPECT_NEAR(call.Y[2 * 13], StiffLinear::Y1(call.T[13]), 40 * c.tolerance);
    }
}

TEST(NdfSolver, ExtendingTheEndKeepsTheStepAndTheHistory)
{
    StiffLinear model;
    NdfSolver solver;
    const SolverSettings settings{1e-10, 1e-10, 10.0};
    const double y0[] = {1.0, 0.0};
    ASSERT_EQ(solver.Start(model, 0.0, y0, 1.0, settings), StepOutcome::Stepped);
    while (solver.Time() < 1.0) {
        ASSERT_EQ(solver.Advance(), StepOutcome::Stepped) << solver.FailureReason();
    }
    EXPECT_EQ(solver.Time(), 1.0);
    ASSERT_TRUE(solver.ExtendTo(10.0));
    ASSERT_EQ(solver.Advance(), StepOutcome::Stepped);
    // A fresh start here would begin at order 1 with a step near 1e-5.
    EXPECT_GT(solver.Time() - 1.0, 1e-3);
    while (solver.Time() < 10.0) {
        ASSERT_EQ(solver.Advance(), StepOutcome::Stepped) << solver.FailureReason();
    }
    EXPECT_EQ(solver.Time(), 10.0);
    EXPECT_NEAR(solver.State()[0], StiffLinear::Y1(10.0), 1e-9);
    EXPECT_NEAR(solver.State()[1], StiffLinear::Y2(10.0), 1e-9);
    EXPECT_EQ(solver.Statistics().jacobianEvaluations, 1);
}

} // namespace
