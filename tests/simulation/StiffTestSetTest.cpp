// The stiff solvers on two standard stiff test problems with published end values, run
// through the controller at the default minimum step, and the step-size guard on a run it
// is there to end (the Zeno balls of the controller tests are the others).

#include "simulation/solvers/SolverFactory.h"

#include "ControllerTestSupport.h"
#include "StiffReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using kinovo::test::Bench;
using kinovo::test::FunctionSimulation;

const int kStiffKinds[] = {3, 4};  // ode15s, ode23s
const int kAllKinds[] = {0, 1, 2, 3, 4};

std::shared_ptr<FunctionSimulation> Rober()
{
    auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "y1", "y2", "y3"});
    model->ode = [](double, const double* x, const double*, const double*, int, double* dxdt) {
        kinovo::test::RoberDerivatives(x, dxdt);
    };
    return model;
}

// E5 in units of 1e-22, where ordinary tolerances resolve it.
constexpr double kE5Scale = 1e22;

std::shared_ptr<FunctionSimulation> E5(double scale = kE5Scale)
{
    auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "y1", "y2", "y3", "y4"});
    model->ode = [scale](double, const double* x, const double*, const double*, int, double* dxdt) {
        kinovo::test::E5Derivatives(x, dxdt, scale);
    };
    return model;
}

// One run at `absTol`, `relTol` and the default minimum step, which must reach the end; the
// states of the last row.
std::vector<double> RunToTheEnd(const std::shared_ptr<FunctionSimulation>& model, int kind, double absTol,
                                double relTol, double dt, double end, const std::vector<double>& x0)
{
    Bench bench(model);
    bench.controller->SetSolver(kind);
    bench.controller->SetTolerances(absTol, relTol);
    bench.Prepare(0.0, dt, end, x0);
    EXPECT_TRUE(bench.RunToEnd());
    EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Finished);
    EXPECT_EQ(bench.observer.Count(SOdeMessage::StepTooSmall), 0);
    const double* last = bench.target->rows.back();
    EXPECT_DOUBLE_EQ(last[0], end);
    return std::vector<double>(last + 1, last + 1 + x0.size());
}

std::vector<double> RunToTheEnd(const std::shared_ptr<FunctionSimulation>& model, int kind, double tolerance,
                                double dt, double end, const std::vector<double>& x0)
{
    return RunToTheEnd(model, kind, tolerance, tolerance, dt, end, x0);
}

TEST(StiffTestSet, RoberEndErrorFallsWithTheToleranceForBothStiffSolvers)
{
    // y2 stays near 1e-13: a Jacobian column differenced with an increment far above it
    // made ode23s less accurate the tighter the tolerance (y1 46 % too high at 1e-12).
    struct Case {
        double tolerance;
        double bound;  // largest relative error of a state at t = 1e11
    };
    const Case cases[] = {{1e-6, 5e-2}, {1e-9, 1e-3}, {1e-12, 1e-4}};
    const std::vector<double> x0(std::begin(kinovo::test::kRoberStart), std::end(kinovo::test::kRoberStart));
    for (int kind : kStiffKinds) {
        double previous = INFINITY;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << kinovo::SolverName(kind) << " tolerance " << c.tolerance);
            const std::vector<double> end =
                RunToTheEnd(Rober(), kind, c.tolerance, kinovo::test::kRoberOutputStep, kinovo::test::kRoberEnd, x0);
            const double error = kinovo::test::RoberEndError(end.data());
            EXPECT_LE(error, c.bound);
            EXPECT_LT(error, previous / 3.0) << "three decades of tolerance take less than half a decade off";
            previous = error;
        }
    }
}

TEST(StiffTestSet, E5RunsThroughItsFastTransientAtTheDefaultMinimumStep)
{
    // The first steps are near 1e-13 s and grow quickly: the guard used to end the run
    // after two steps with "too small integration step".
    struct Case {
        double tolerance;
        double bound;  // relative error of (y2 + y3) / 2 at t = 1e13
    };
    const Case cases[] = {{1e-6, 1e-4}, {1e-9, 3e-6}};
    const std::vector<double> x0 = {kinovo::test::kE5Y1Start * kE5Scale, 0.0, 0.0, 0.0};
    for (int kind : kStiffKinds) {
        double previous = INFINITY;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << kinovo::SolverName(kind) << " tolerance " << c.tolerance);
            const std::vector<double> end = RunToTheEnd(E5(), kind, c.tolerance, 1e11, kinovo::test::kE5End, x0);
            const double error = kinovo::test::E5EndError(end.data(), kE5Scale);
            EXPECT_LE(error, c.bound);
            EXPECT_LT(error, previous);
            previous = error;
            // y1 ends near 1e-269 and y4 at 0 in these units, beside y2 and y3 near 0.89.
            EXPECT_LE(std::fabs(end[0]), 1e-6);
            EXPECT_LE(std::fabs(end[3]), 1e-6);
        }
    }
}

TEST(StiffTestSet, Ode23sKeepsE5sConservedTotalAtALooseTolerance)
{
    // y2 - y3 - y4 is conserved. While the states are near 1e11 (in units of 1e-22) the
    // rounding of Jacobian columns differenced with increments of sqrt(eps) drifted it by
    // about 1e4, well inside a tolerance of 1e-3 of those states, and the drift stayed when
    // y2 and y3 fell to 0.89: (y2 + y3) / 2 ended 5e3 times too large (322 in its own units).
    struct Case {
        double scale;
        double absTol;
    };
    const Case cases[] = {{kE5Scale, 1e-3}, {1.0, 1e-30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "units of " << 1.0 / c.scale);
        const std::vector<double> x0 = {kinovo::test::kE5Y1Start * c.scale, 0.0, 0.0, 0.0};
        const std::vector<double> end = RunToTheEnd(E5(c.scale), 4, c.absTol, 1e-3, 1e11, kinovo::test::kE5End, x0);
        EXPECT_LE(kinovo::test::E5EndError(end.data(), c.scale), 1.0);
        // No larger than y2 + y3 themselves (it was 9.4e3 against their 1.77).
        const double total = end[1] - end[2] - end[3];
        EXPECT_LE(std::fabs(total), 2.0 * kinovo::test::kE5Y2Y3AtEnd * c.scale);
    }
}

TEST(StiffTestSet, GuardStillEndsTheBlowUpOfXSquaredJustBeforeItsPole)
{
    // x' = x^2 from x = 1 is 1 / (1 - t): the steps shrink towards t = 1. (At the default
    // tolerances the explicit pairs' own solution has its pole about 1.5e-7 after t = 1,
    // its global error, and their steps fall below the minimum step only past t = 1.)
    for (int kind : kAllKinds) {
        SCOPED_TRACE(kinovo::SolverName(kind));
        auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "x"});
        model->ode = [](double, const double* x, const double*, const double*, int, double* dxdt) {
            dxdt[0] = x[0] * x[0];
        };
        Bench bench(model);
        bench.controller->SetSolver(kind);
        bench.controller->SetTolerances(1e-9, 1e-9);
        bench.Prepare(0.0, 0.05, 3.0, {1.0});
        ASSERT_TRUE(bench.RunToEnd());
        EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::StepTooSmall);
        EXPECT_EQ(bench.observer.Count(SOdeMessage::StepTooSmall), 1);
        const double last = bench.target->rows.back()[0];
        EXPECT_GE(last, 0.999);
        EXPECT_LT(last, 1.0);
    }
}

} // namespace
