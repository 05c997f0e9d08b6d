// One table of problems with known solutions or tight references, run through the
// controller with every solver meant for them, at tolerances 1e-4 ... 1e-10: the global
// error falls with the tolerance.

#include "simulation/solvers/DenseLu.h"
#include "simulation/solvers/ProportionalTolerances.h"
#include "simulation/solvers/SolverFactory.h"

#include "ControllerTestSupport.h"
#include "VanDerPolReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using kinovo::test::Ball;
using kinovo::test::Bench;
using kinovo::test::FunctionSimulation;

struct Problem {
    std::string name;
    std::vector<int> kinds;  // the solvers meant for it
    // How much the problem itself amplifies local errors into the global error measured.
    double conditioning;
    double tStart, dt, tEnd;
    std::vector<double> x0;
    int discState;
    // Makes the model; the run's global error is measured afterwards by `error`.
    std::function<std::shared_ptr<FunctionSimulation>()> model;
    std::function<double(const SDataSet& rows)> error;
};

// The largest difference of a row's states from `exact` over the rows.
double LargestRowError(const SDataSet& rows, const std::function<std::vector<double>(double)>& exact)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const std::vector<double> expected = exact(rows.rows[i][0]);
        for (std::size_t j = 0; j < expected.size(); ++j) {
            worst = std::max(worst, std::fabs(rows.rows[i][j + 1] - expected[j]));
        }
    }
    return worst;
}

// The restricted three-body problem (Arenstorf orbit): periodic, so one period ends where it
// started.
constexpr double kMu = 0.012277471;
constexpr double kArenstorfPeriod = 17.0652165601579625588917206249;
const std::vector<double> kArenstorfStart = {0.994, 0.0, 0.0, -2.00158510637908252240537862224};

Problem Arenstorf()
{
    // The close approach to the moon amplifies local errors about 1e4-fold over a period.
    Problem problem{"Arenstorf orbit", {0, 1, 2, 3}, 1e4, 0.0, kArenstorfPeriod / 100.0, kArenstorfPeriod,
                    kArenstorfStart, 0, nullptr, nullptr};
    problem.model = [] {
        auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "y1", "y2", "v1", "v2"});
        model->ode = [](double, const double* x, const double*, const double*, int, double* dxdt) {
            const double mu = kMu;
            const double nu = 1.0 - mu;
            const double d1 = std::pow((x[0] + mu) * (x[0] + mu) + x[1] * x[1], 1.5);
            const double d2 = std::pow((x[0] - nu) * (x[0] - nu) + x[1] * x[1], 1.5);
            dxdt[0] = x[2];
            dxdt[1] = x[3];
            dxdt[2] = x[0] + 2.0 * x[3] - nu * (x[0] + mu) / d1 - mu * (x[0] - nu) / d2;
            dxdt[3] = x[1] - 2.0 * x[2] - nu * x[1] / d1 - mu * x[1] / d2;
        };
        return model;
    };
    problem.error = [](const SDataSet& rows) {
        double worst = 0.0;
        for (std::size_t j = 0; j < 4; ++j) {
            worst = std::max(worst, std::fabs(rows.rows.back()[j + 1] - kArenstorfStart[j]));
        }
        return worst;
    };
    return problem;
}

Problem VanDerPol()
{
    using namespace kinovo::test;
    Problem problem{"Van der Pol, mu = 1000", {3, 4}, 1.0, 0.0, 0.5, kVanDerPolEnd,
                    {kVanDerPolStart[0], kVanDerPolStart[1]}, 0, nullptr, nullptr};
    problem.model = [] {
        auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "y1", "y2"});
        model->ode = [](double, const double* x, const double*, const double*, int, double* dxdt) {
            dxdt[0] = x[1];
            dxdt[1] = kVanDerPolMu * (1.0 - x[0] * x[0]) * x[1] - x[0];
        };
        return model;
    };
    problem.error = [](const SDataSet& rows) {
        double worst = 0.0;
        for (std::size_t k = 0; k < std::size(kVanDerPolReferenceY1); ++k) {
            const double t = kVanDerPolReferenceStep * static_cast<double>(k + 1);
            const auto row = static_cast<std::size_t>(std::lround(t / 0.5));
            EXPECT_NEAR(rows.rows[row][0], t, 1e-9);
            worst = std::max(worst, std::fabs(rows.rows[row][1] - kVanDerPolReferenceY1[k]));
        }
        return worst;
    };
    return problem;
}

// A pendulum written with its mass matrix, M (theta, omega)' = f, M = diag(1, m L^2), which
// the model solves for the derivatives. From theta = 2 at rest, one period is
// 4 K(sin 1) sqrt(L / g) and ends where it started.
constexpr double kPendulumMass = 2.0;
constexpr double kPendulumLength = 1.5;
constexpr double kGravity = 9.81;
const double kPendulumPeriod = 4.0 * std::comp_ellint_1(std::sin(1.0)) * std::sqrt(kPendulumLength / kGravity);

Problem Pendulum()
{
    Problem problem{"mass-matrix pendulum", {0, 1, 2, 3, 4}, 1.0, 0.0, kPendulumPeriod / 50.0, kPendulumPeriod,
                    {2.0, 0.0}, 0, nullptr, nullptr};
    problem.model = [] {
        auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "theta", "omega"});
        model->ode = [](double, const double* x, const double*, const double*, int, double* dxdt) {
            std::vector<double> mass = {1.0, 0.0, 0.0, kPendulumMass * kPendulumLength * kPendulumLength};
            kinovo::DenseLu lu;
            lu.Factor(mass, 2);
            dxdt[0] = x[1];
            dxdt[1] = -kPendulumMass * kGravity * kPendulumLength * std::sin(x[0]);
            lu.Solve(dxdt);
        };
        return model;
    };
    problem.error = [](const SDataSet& rows) {
        return std::max(std::fabs(rows.rows.back()[1] - 2.0), std::fabs(rows.rows.back()[2]));
    };
    return problem;
}

// The bouncing ball with restitution 0.9 from h = 1: every bounce time in closed form.
constexpr double kRestitution = 0.9;

Problem BouncingBall(std::shared_ptr<Ball>& ball)
{
    Problem problem{"bouncing ball", {0, 1, 2, 3, 4}, 1.0, 0.0, 0.05, 5.0, {1.0, 0.0}, 1, nullptr, nullptr};
    problem.model = [&ball] {
        ball = std::make_shared<Ball>(kRestitution);
        return ball->model;
    };
    problem.error = [&ball](const SDataSet&) {
        const std::vector<double> expected = Ball::ClosedForm(kRestitution, 5.0);
        EXPECT_EQ(ball->bounces.size(), expected.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < std::min(expected.size(), ball->bounces.size()); ++i) {
            worst = std::max(worst, std::fabs(ball->bounces[i] - expected[i]));
        }
        return worst;
    };
    return problem;
}

// u' = 998 u + 1998 v, v' = -999 u - 1999 v from (1, 0): eigenvalues -1 and -1000,
// u = 2 e^-t - e^-1000t, v = -e^-t + e^-1000t.
Problem LinearStiff()
{
    Problem problem{"linear stiff system", {0, 1, 2, 3, 4}, 1.0, 0.0, 0.05, 5.0, {1.0, 0.0}, 0, nullptr, nullptr};
    problem.model = [] {
        auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "u", "v"});
        model->ode = [](double, const double* x, const double*, const double*, int, double* dxdt) {
            dxdt[0] = 998.0 * x[0] + 1998.0 * x[1];
            dxdt[1] = -999.0 * x[0] - 1999.0 * x[1];
        };
        return model;
    };
    problem.error = [](const SDataSet& rows) {
        return LargestRowError(rows, [](double t) {
            return std::vector<double>{2.0 * std::exp(-t) - std::exp(-1000.0 * t), -std::exp(-t) + std::exp(-1000.0 * t)};
        });
    };
    return problem;
}

// The global error a solver may reach at `tolerance`: 100 times the tolerance, times the
// problem's conditioning. ode23s advances with the second-order solution of its pair, so its
// global error follows tolerance^(2/3); its bound is 100 times the tolerance at 1e-4 and
// shrinks with that power.
double ErrorBound(int kind, double conditioning, double tolerance)
{
    const double exponent = kind == 4 ? 2.0 / 3.0 : 1.0;
    return 100.0 * conditioning * 1e-4 * std::pow(tolerance / 1e-4, exponent);
}

TEST(ToleranceProportionality, GlobalErrorFallsWithTheTolerance)
{
    std::shared_ptr<Ball> ball;
    const Problem problems[] = {Arenstorf(), VanDerPol(), Pendulum(), BouncingBall(ball), LinearStiff()};
    const double tolerances[] = {1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10};
    for (const Problem& problem : problems) {
        for (int kind : problem.kinds) {
            SCOPED_TRACE(testing::Message() << problem.name << ", " << kinovo::SolverName(kind));
            std::vector<double> errors;
            for (double tolerance : tolerances) {
                SCOPED_TRACE(testing::Message() << "tolerance " << tolerance);
                Bench bench(problem.model());
                bench.controller->SetSolver(kind);
                bench.controller->SetTolerances(tolerance, tolerance);
                // At 1e-10 the stiff transient's own steps come close to the default minimum
                // step; the table is about accuracy, not about the guard.
                bench.controller->SetMinStep(1e-13);
                bench.Prepare(problem.tStart, problem.dt, problem.tEnd, problem.x0, problem.discState);
                ASSERT_TRUE(bench.RunToEnd());
                ASSERT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Finished);
                errors.push_back(problem.error(*bench.target));
                EXPECT_LE(errors.back(), ErrorBound(kind, problem.conditioning, tolerance));
            }
            // Six decades of tolerance take at least three off the error, unless it is down to
            // 100 times the tightest tolerance already.
            EXPECT_LE(errors.back(), std::max(1e-3 * errors.front(), 100.0 * tolerances[6]));
        }
    }
}

TEST(ToleranceProportionality, TighteningStopsAtTheFinestRelativeToleranceDoublePrecisionResolves)
{
    struct Case {
        double relTol;
        double expected;  // the relative tolerance a fifth-order method is given
    };
    const Case cases[] = {
        {1e-3, 1e-3},                               // looser than 1e-4: as given
        {1e-8, 1e-8 * std::pow(1e-4, 0.2)},         // tightened
        {1e-13, kinovo::kFinestRelTol},             // would be 1.6e-15
        {1e-20, 1e-20},                             // already below it: the caller's choice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relTol);
        const kinovo::SolverSettings given{2.0 * c.relTol, c.relTol, 0.1};
        const kinovo::SolverSettings held = kinovo::ProportionalTolerances(given, 5);
        EXPECT_DOUBLE_EQ(held.relTol, c.expected);
        EXPECT_DOUBLE_EQ(held.absTol / held.relTol, 2.0);  // both by the same factor
        EXPECT_EQ(held.maxStep, 0.1);
    }
}

} // namespace
