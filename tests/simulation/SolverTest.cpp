// The five integrators and the grid driver against problems with known solutions.

#include "simulation/solvers/DenseLu.h"
#include "simulation/solvers/GridIntegrator.h"
#include "simulation/solvers/OutputGrid.h"
#include "simulation/solvers/SolverFactory.h"
#include "simulation/solvers/StepSizeGuard.h"
#include "simulation/solvers/SundialsContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace kinovo;

namespace {

// A system made of lambdas, with counters for what the solver called.
class LambdaSystem : public OdeSystem {
public:
    using Rhs = std::function<bool(double, const double*, double*)>;
    using Ev = std::function<bool(double, const double*, double*, double*)>;

    LambdaSystem(int n, Rhs rhs, int events = 0, Ev ev = {})
        : n(n), events(events), rhs(std::move(rhs)), ev(std::move(ev))
    {
    }
    int Dimension() const override { return n; }
    int EventFunctionCount() const override { return events; }
    bool Derivatives(double t, const double* y, double* dydt) override { return rhs(t, y, dydt); }
    bool Events(double t, const double* y, double* value, double* direction) override
    {
        return ev(t, y, value, direction);
    }

private:
    int n;
    int events;
    Rhs rhs;
    Ev ev;
};

// A ball under the constant acceleration `a` (y[0] height, y[1] velocity), with one event:
// the height crossing zero in `direction`.
LambdaSystem Ball(double a, double direction = -1.0)
{
    return LambdaSystem(
        2,
        [a](double, const double* y, double* dy) {
            dy[0] = y[1];
            dy[1] = a;
            return true;
        },
        1,
        [direction](double, const double* y, double* value, double* directions) {
            value[0] = y[0];
            directions[0] = direction;
            return true;
        });
}

const int kAllKinds[] = {0, 1, 2, 3, 4};

class SolverKind : public ::testing::TestWithParam<int> {
protected:
    SolverCall Run(OdeSystem& system, double t0, double step, double end, std::vector<double> y0,
                   GridSettings settings = {}, const OutputHook& hook = {})
    {
        auto solver = CreateOdeSolver(GetParam(), context.Get());
        const auto grid = OutputGrid(t0, step, end);
        return IntegrateOnGrid(*solver, system, grid, y0, settings, hook);
    }
    std::string Name() const { return std::string(SolverName(GetParam())); }

    SundialsContext context;
};

std::string KindName(const ::testing::TestParamInfo<int>& info)
{
    return std::string(SolverName(info.param));
}

TEST_P(SolverKind, HarmonicOscillatorStaysWithinTolerance)
{
    LambdaSystem oscillator(2, [](double, const double* y, double* dy) {
        dy[0] = y[1];
        dy[1] = -y[0];
        return true;
    });
    GridSettings settings;
    settings.solver = {1e-8, 1e-8, 0.1};
    const SolverCall call = Run(oscillator, 0.0, 0.1, 10.0, {1.0, 0.0}, settings);

    ASSERT_EQ(call.end, CallEnd::GridDone) << call.reason;
    ASSERT_EQ(call.T.size(), 101u);
    EXPECT_EQ(call.T.front(), 0.0);
    EXPECT_EQ(call.T.back(), 10.0);
    double worst = 0.0;
    for (std::size_t i = 0; i < call.T.size(); ++i) {
        EXPECT_NEAR(call.T[i], 0.1 * static_cast<double>(i), 1e-12);
        worst = std::max(worst, std::fabs(call.Y[2 * i] - std::cos(call.T[i])));
        worst = std::max(worst, std::fabs(call.Y[2 * i + 1] + std::sin(call.T[i])));
    }
    // Global error after ten radians, with a generous factor over the local tolerance;
    // ode23s is second order, so its errors add up faster.
    EXPECT_LT(worst, GetParam() == 4 ? 2e-5 : 2e-6) << Name();
    EXPECT_GT(call.statistics.rhsEvaluations, 0);
    EXPECT_GE(call.statistics.steps, 100);  // the maximum step 0.1 bounds every step
}

TEST_P(SolverKind, StiffProblemFollowsItsSlowSolution)
{
    // y' = -1000 (y - cos t) - sin t has the solution cos t.
    LambdaSystem stiff(1, [](double t, const double* y, double* dy) {
        dy[0] = -1000.0 * (y[0] - std::cos(t)) - std::sin(t);
        return true;
    });
    GridSettings settings;
    settings.solver.maxStep = 0.5;
    const SolverCall call = Run(stiff, 0.0, 0.5, 5.0, {1.0}, settings);
    ASSERT_EQ(call.end, CallEnd::GridDone) << call.reason;
    for (std::size_t i = 0; i < call.T.size(); ++i) {
        EXPECT_NEAR(call.Y[i], std::cos(call.T[i]), 1e-4) << Name() << " at " << call.T[i];
    }
}

TEST(StiffSolvers, TakeStepsFarBeyondTheExplicitStabilityLimit)
{
    // With lambda = -1e6 an explicit method would need millions of steps over [0, 5].
    LambdaSystem stiff(1, [](double t, const double* y, double* dy) {
        dy[0] = -1e6 * (y[0] - std::cos(t)) - std::sin(t);
        return true;
    });
    SundialsContext context;
    for (int kind : {3, 4}) {
        auto solver = CreateOdeSolver(kind, context.Get());
        GridSettings settings;
        settings.solver.maxStep = 0.5;
        const std::vector<double> y0 = {1.0};
        const SolverCall call = IntegrateOnGrid(*solver, stiff, OutputGrid(0.0, 0.5, 5.0), y0, settings, {});
        ASSERT_EQ(call.end, CallEnd::GridDone) << SolverName(kind) << ": " << call.reason;
        EXPECT_NEAR(call.Y.back(), std::cos(5.0), 1e-5) << SolverName(kind);
        EXPECT_GT(call.statistics.jacobianEvaluations, 0) << SolverName(kind);
        EXPECT_LT(call.statistics.steps, 5000) << SolverName(kind);
    }
}

TEST_P(SolverKind, ZeroDerivativeStillTakesMaximumSteps)
{
    LambdaSystem still(1, [](double, const double*, double* dy) {
        dy[0] = 0.0;
        return true;
    });
    GridSettings settings;
    settings.solver.maxStep = 0.05;
    const SolverCall call = Run(still, 0.0, 0.05, 2.0, {3.0}, settings);
    ASSERT_EQ(call.end, CallEnd::GridDone);
    EXPECT_EQ(call.T.size(), 41u);
    EXPECT_GE(call.statistics.steps, 40);
    for (double value : call.Y) {
        EXPECT_NEAR(value, 3.0, 1e-12);
    }
}

// A falling ball: height 1 - g t^2 / 2 passes 0 at sqrt(2 / g).
struct EventCase {
    const char* name;
    double sign;       // event value = sign * height
    double direction;  // the event's direction
    bool found;
};

const EventCase kEventCases[] = {
    {"falling through zero, falling only", 1.0, -1.0, true},
    {"falling through zero, any crossing", 1.0, 0.0, true},
    {"falling through zero, rising only", 1.0, 1.0, false},
    {"rising through zero, rising only", -1.0, 1.0, true},
    {"rising through zero, falling only", -1.0, -1.0, false},
};

TEST_P(SolverKind, EventsAreLocatedInTheirDirectionOnly)
{
    const double g = 9.81;
    const double hit = std::sqrt(2.0 / g);
    for (const EventCase& c : kEventCases) {
        SCOPED_TRACE(c.name);
        LambdaSystem ball(
            2,
            [g](double, const double* y, double* dy) {
                dy[0] = y[1];
                dy[1] = -g;
                return true;
            },
            2,
            [&c](double, const double* y, double* value, double* direction) {
                value[0] = 5.0;  // never crosses
                direction[0] = 0.0;
                value[1] = c.sign * y[0];
                direction[1] = c.direction;
                return true;
            });
        const SolverCall call = Run(ball, 0.0, 0.05, 1.0, {1.0, 0.0});
        if (!c.found) {
            EXPECT_EQ(call.end, CallEnd::GridDone) << call.reason;
            EXPECT_TRUE(call.IE.empty());
            EXPECT_EQ(call.T.back(), 1.0);
            continue;
        }
        ASSERT_EQ(call.end, CallEnd::Event) << call.reason;
        EXPECT_EQ(call.IE, std::vector<int>{2});
        EXPECT_NEAR(call.T.back(), hit, 1e-6) << Name();
        EXPECT_NEAR(call.Y[call.Y.size() - 2], 0.0, 1e-6);
        // The grid points before the event, then the event point.
        const std::size_t before = static_cast<std::size_t>(std::floor(hit / 0.05)) + 1;
        ASSERT_EQ(call.T.size(), before + 1);
        EXPECT_NEAR(call.T[before - 1], 0.05 * static_cast<double>(before - 1), 1e-12);
        EXPECT_NEAR(call.Y[2 * (before - 1)], 1.0 - g * std::pow(call.T[before - 1], 2) / 2, 2e-5);
    }
}

TEST_P(SolverKind, EventOnTheStartSurfaceIsNotReportedAtTheStart)
{
    // A ball thrown up from the ground: height is 0 at the start and falls through 0 later.
    const double g = 9.81;
    LambdaSystem ball = Ball(-g);
    const SolverCall call = Run(ball, 0.0, 0.05, 2.0, {0.0, 4.0});
    ASSERT_EQ(call.end, CallEnd::Event) << call.reason;
    EXPECT_NEAR(call.T.back(), 8.0 / g, 1e-6);
}

TEST_P(SolverKind, EventExactlyZeroAtTheStartIsWatchedFromJustAfterIt)
{
    // A restart exactly on the surface, moving away from it: not an event at the start,
    // but the crossing on the way back is.
    const double g = 9.81;
    for (double v : {1.0, 0.05}) {
        LambdaSystem ball = Ball(-g);
        const SolverCall call = Run(ball, 1.0, 0.05, 2.0, {0.0, v});
        ASSERT_EQ(call.end, CallEnd::Event) << v << ": " << call.reason;
        // A height error within tolerance moves the crossing by about that error over v.
        EXPECT_NEAR(call.T.back(), 1.0 + 2.0 * v / g, 20 * 1e-6 / v) << v;
    }
}

TEST_P(SolverKind, RestartWithinRoundingOfTheSurfaceStartsOnTheSideItMovesToward)
{
    // A short flight of a ball restarted a rounding error off the floor, with a maximum
    // step far longer than the flight: the crossing at the end of the flight is found,
    // and none at the start.
    const double g = 9.81;
    struct Case {
        const char* name;
        double h0, v0, direction, band;
        bool found;
    };
    const Case cases[] = {
        {"below, rising, falling only", -1e-20, 0.05, -1.0, 0.0, true},
        {"below, rising, any crossing", -1e-20, 0.05, 0.0, 0.0, true},
        {"below by what the located point had, any crossing", -1e-15, 0.05, 0.0, 1e-15, true},
        {"above, falling, falling only", 1e-20, -0.05, -1.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LambdaSystem ball = Ball(-g, c.direction);
        GridSettings settings;
        settings.solver.maxStep = 1.0;
        settings.surfaceBand = {c.band};
        const SolverCall call = Run(ball, 3.0, 1.0, 4.0, {c.h0, c.v0}, settings);
        if (!c.found) {
            EXPECT_EQ(call.end, CallEnd::GridDone) << call.reason;
            continue;
        }
        ASSERT_EQ(call.end, CallEnd::Event) << call.reason;
        // A height error within tolerance moves the crossing by about that error over v.
        EXPECT_NEAR(call.T.back(), 3.0 + 2.0 * c.v0 / g, 20 * 1e-6 / c.v0);
    }
}

TEST_P(SolverKind, NoStepPassesBothZerosOfAFunctionThatTurnsBack)
{
    // Pushed upwards, a ball moving slowly down just above the floor dips below it for less
    // than two milliseconds: shorter than the first step some methods would take.
    const double a = 9.81;
    const double h0 = 1e-6;
    const double v0 = -0.01;
    LambdaSystem ball = Ball(a);
    GridSettings settings;
    settings.solver.maxStep = 1.0;
    const SolverCall call = Run(ball, 0.0, 1.0, 1.0, {h0, v0}, settings);
    ASSERT_EQ(call.end, CallEnd::Event) << call.reason;
    // The first zero, to the time a height error of one tolerance makes at its slope; the
    // second lies 1.8 ms later.
    const double slope = std::sqrt(v0 * v0 - 2.0 * a * h0);
    EXPECT_NEAR(call.T.back(), (-v0 - slope) / a, 1e-6 / slope);
}

// A solver that cannot go on past the end it was started for (ExtendTo refuses), around a
// real one: the grid driver must start it afresh where a stretch ends early.
class WithoutExtension final : public OdeSolver {
public:
    explicit WithoutExtension(std::unique_ptr<OdeSolver> inner) : inner(std::move(inner)) {}
    std::string_view Name() const override { return inner->Name(); }
    StepOutcome Start(OdeSystem& model, double t0, const double* y0, double tEnd,
                      const SolverSettings& settings) override
    {
        ++starts;
        return Copied(inner->Start(model, t0, y0, tEnd, settings));
    }
    StepOutcome Advance() override { return Copied(inner->Advance()); }
    double Time() const override { return inner->Time(); }
    const double* State() const override { return inner->State(); }
    bool Interpolate(double t, double* y) override { return inner->Interpolate(t, y); }
    SolverStatistics Statistics() const override { return inner->Statistics(); }

    int starts = 0;

private:
    StepOutcome Copied(StepOutcome outcome)
    {
        located = inner->LocatedEvents();
        failure = inner->FailureReason();
        return outcome;
    }
    std::unique_ptr<OdeSolver> inner;
};

TEST_P(SolverKind, AStretchThatEndsEarlyRestartsASolverThatCannotGoOn)
{
    const double g = 9.81;
    LambdaSystem ball = Ball(-g);
    WithoutExtension solver(CreateOdeSolver(GetParam(), context.Get()));
    GridSettings settings;
    settings.solver.maxStep = 1.0;
    const std::vector<double> y0 = {0.0, 0.05};
    const SolverCall call = IntegrateOnGrid(solver, ball, OutputGrid(3.0, 1.0, 4.0), y0, settings, {});
    ASSERT_EQ(call.end, CallEnd::Event) << call.reason;
    EXPECT_NEAR(call.T.back(), 3.0 + 2.0 * 0.05 / g, 20 * 1e-6 / 0.05);
    EXPECT_EQ(solver.starts, 2);  // at the start and at the top of the flight
    EXPECT_GT(call.statistics.steps, solver.Statistics().steps);  // both stretches counted
}

TEST_P(SolverKind, OutputHookStopsAfterItsPoint)
{
    LambdaSystem decay(1, [](double, const double* y, double* dy) {
        dy[0] = -y[0];
        return true;
    });
    int outputs = 0;
    const SolverCall call = Run(decay, 0.0, 0.1, 1.0, {1.0}, {}, [&outputs](double, const double*) {
        return ++outputs == 3;
    });
    EXPECT_EQ(call.end, CallEnd::Stopped);
    EXPECT_EQ(outputs, 3);
    ASSERT_EQ(call.T.size(), 4u);  // the start and three outputs
    EXPECT_NEAR(call.T.back(), 0.3, 1e-12);
    EXPECT_NEAR(call.Y.back(), std::exp(-0.3), 1e-5);
}

TEST_P(SolverKind, ModelStopEndsTheCallAtOnce)
{
    // As the controller does, the model keeps refusing once it has asked to stop.
    int calls = 0;
    LambdaSystem decay(1, [&calls](double, const double* y, double* dy) {
        dy[0] = -y[0];
        return ++calls < 30;
    });
    const SolverCall call = Run(decay, 0.0, 0.05, 10.0, {1.0});
    EXPECT_EQ(call.end, CallEnd::Stopped);
    EXPECT_EQ(calls, 30) << "no model call after the stop";
    EXPECT_LT(call.T.back(), 2.0);
}

TEST_P(SolverKind, NonFiniteDerivativeFailsWithItsReason)
{
    LambdaSystem broken(1, [](double t, const double*, double* dy) {
        dy[0] = t > 0.5 ? std::numeric_limits<double>::quiet_NaN() : 1.0;
        return true;
    });
    const SolverCall call = Run(broken, 0.0, 0.05, 2.0, {0.0});
    ASSERT_EQ(call.end, CallEnd::Failed);
    EXPECT_EQ(call.reason, "the model returned a non-finite derivative");
    EXPECT_LE(call.failedAt, 0.5 + 1e-9);
    EXPECT_LE(call.T.back(), 0.5 + 1e-9);
    for (double value : call.Y) {
        EXPECT_TRUE(std::isfinite(value));
    }
    // The steps shrank onto the edge before giving up: the value and its time are kept.
    EXPECT_EQ(call.nonFiniteComponent, 0);
    EXPECT_GT(call.nonFiniteAt, 0.5);
    EXPECT_NEAR(call.nonFiniteAt, 0.5, 1e-6);
}

TEST_P(SolverKind, ANonFiniteDerivativeThatASmallerStepAvoidsOnlyRejectsTheStep)
{
    // y' = -40 y is not a number below 0: the full steps' stages overshoot below 0, the
    // smaller ones do not, and the solution never gets there.
    LambdaSystem halfDefined(1, [](double, const double* y, double* dy) {
        dy[0] = y[0] < 0.0 ? std::numeric_limits<double>::quiet_NaN() : -40.0 * y[0];
        return true;
    });
    const SolverCall call = Run(halfDefined, 0.0, 0.05, 1.0, {1.0});
    ASSERT_EQ(call.end, CallEnd::GridDone) << call.reason;
    EXPECT_NEAR(call.Y.back(), std::exp(-40.0), 1e-4);
    EXPECT_EQ(call.nonFiniteComponent, -1);
}

TEST_P(SolverKind, FiniteTimeBlowUpEndsBeforeTheSingularity)
{
    // y' = y^2, y(0) = 1 has the solution 1 / (1 - t), which leaves every bound at t = 1.
    LambdaSystem blowUp(1, [](double, const double* y, double* dy) {
        dy[0] = y[0] * y[0];
        return true;
    });
    const SolverCall call = Run(blowUp, 0.0, 0.05, 2.0, {1.0});
    ASSERT_TRUE(call.end == CallEnd::StepTooSmall || call.end == CallEnd::Failed)
        << static_cast<int>(call.end);
    // Near the pole an explicit pair may take its last steps just across it.
    EXPECT_LT(call.T.back(), 1.01);
    EXPECT_GT(call.T.back(), 0.99);
    if (call.end == CallEnd::StepTooSmall) {
        EXPECT_EQ(call.IE, std::vector<int>{1});
    } else {
        EXPECT_FALSE(call.reason.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(AllSolvers, SolverKind, ::testing::ValuesIn(kAllKinds), KindName);

TEST(SolverFactory, KindsNameTheirMethodsAndUnknownKindsMeanOde45)
{
    SundialsContext context;
    const std::pair<int, const char*> cases[] = {{0, "ode45"},  {1, "ode23"},  {2, "ode113"},
                                                 {3, "ode15s"}, {4, "ode23s"}, {5, "ode45"},
                                                 {-1, "ode45"}};
    for (const auto& [kind, name] : cases) {
        EXPECT_EQ(SolverName(kind), name);
        EXPECT_EQ(CreateOdeSolver(kind, context.Get())->Name(), name);
    }
}

TEST(OutputGrid, FollowsTheColonRule)
{
    struct Case {
        double start, step, end;
        std::size_t count;
        double last;
    };
    const Case cases[] = {
        {0.0, 0.05, 10.0, 201, 10.0},  // the end is a whole number of steps away
        {0.0, 0.1, 0.3, 4, 0.3},       // 3 * 0.1 rounds above 0.3, still the end
        {0.0, 0.3, 1.0, 4, 3 * 0.3},   // the end is not on the grid
        {2.5, 0.5, 4.0, 4, 4.0},
        {0.0, 0.05, 0.01, 1, 0.0},     // shorter than one step
        {1.0, 1.0, 1.0, 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ":" << c.step << ":" << c.end);
        const auto grid = OutputGrid(c.start, c.step, c.end);
        ASSERT_EQ(grid.size(), c.count);
        EXPECT_EQ(grid.front(), c.start);
        EXPECT_EQ(grid.back(), c.last);
        for (std::size_t i = 1; i < grid.size(); ++i) {
            EXPECT_NEAR(grid[i] - grid[i - 1], c.step, 1e-12);
        }
    }
}

TEST(OutputGrid, IsEmptyForStepsAndEndsThatGoNowhere)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double cases[][3] = {{0, 0, 1}, {0, -0.1, 1}, {1, 0.1, 0}, {nan, 0.1, 1}, {0, 0.1, nan}};
    for (const auto& c : cases) {
        EXPECT_TRUE(OutputGrid(c[0], c[1], c[2]).empty()) << c[0] << " " << c[1] << " " << c[2];
    }
}

TEST(OutputGrid, ARunsGridEndsAtItsEndTime)
{
    struct Case {
        double start, step, end;
        std::vector<double> tail;  // the grid's last points
    };
    const Case cases[] = {
        {0.0, 0.05, 10.0, {9.95, 10.0}},          // the end on the grid: nothing added
        {0.0, 0.3, 1.0, {0.6, 0.9, 1.0}},         // off the grid: the end follows
        {9.95005, 0.05, 10.0, {9.95005, 10.0}},   // a restart at an event just before the end
        {0.0, 0.25, 1.0 + 1e-9, {0.75, 1.0 + 1e-9}},  // a hair beyond the grid: moved onto the end
        {10.0 - 1e-9, 0.05, 10.0, {10.0 - 1e-9}},  // a restart at the end: nothing left to do
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ":" << c.step << ":" << c.end);
        const auto grid = OutputGridToEnd(c.start, c.step, c.end);
        ASSERT_GE(grid.size(), c.tail.size());
        const std::vector<double> tail(grid.end() - static_cast<long>(c.tail.size()), grid.end());
        for (std::size_t i = 0; i < tail.size(); ++i) {
            EXPECT_NEAR(tail[i], c.tail[i], 1e-12) << i;
        }
        EXPECT_EQ(grid.front(), c.start);
    }
    EXPECT_TRUE(OutputGridToEnd(1.0, 0.1, 0.0).empty());
}

TEST(StepSizeGuard, CountsStepPointsCloserThanTheMinimumStep)
{
    struct Case {
        double minimumStep;
        bool tooSmall;
    };
    // Step points 1e-9 apart trip the default minimum step, not a smaller one.
    for (const Case& c : {Case{1e-8, true}, Case{1e-10, false}}) {
        StepSizeGuard guard(c.minimumStep);
        guard.Start(1.0);
        EXPECT_FALSE(guard.StepTooSmall(1.01));
        EXPECT_EQ(guard.StepTooSmall(1.01 + 1e-9), c.tooSmall) << c.minimumStep;
    }
}

TEST(StepSizeGuard, TheFirstStepOfACallIsTheMethodsChoiceAndDoesNotCount)
{
    StepSizeGuard guard(1e-8);
    guard.Start(0.0);
    EXPECT_FALSE(guard.StepTooSmall(8e-9));
    EXPECT_FALSE(guard.StepTooSmall(5e-8));
    EXPECT_TRUE(guard.StepTooSmall(5e-8 + 1e-9));
    guard.Start(1.0);  // a restart starts afresh
    EXPECT_FALSE(guard.StepTooSmall(1.0 + 1e-9));
}

TEST(StepSizeGuard, AnEventCountsOnlyWhenItLiesWithinTheMinimumStepOfTheStart)
{
    StepSizeGuard guard(1e-8);
    guard.Start(2.0);
    EXPECT_TRUE(guard.EventTooSoon(2.0 + 1e-9));
    EXPECT_FALSE(guard.EventTooSoon(2.0 + 1e-7));
    EXPECT_FALSE(guard.StepTooSmall(2.05));
    EXPECT_FALSE(guard.EventTooSoon(2.05 + 1e-9));  // located inside a later step

    // A restart whose first step is shorter than the minimum step and whose event follows
    // in the second step made no progress either.
    guard.Start(3.0);
    EXPECT_FALSE(guard.StepTooSmall(3.0 + 4e-9));
    EXPECT_TRUE(guard.EventTooSoon(3.0 + 7e-9));
}

TEST(StepSizeGuard, StepsBelowTheMinimumStepEndTheCallOnlyWhenTheyShrinkOrStall)
{
    struct Case {
        const char* name;
        std::vector<double> steps;  // from t = 0; the first is the method's starting step
        int trippedAt;              // index of the step that ends the call, -1: none
    };
    const int stall = StepSizeGuard::kStalledSteps;
    const std::vector<double> stuck(static_cast<std::size_t>(stall + 1), 1e-10);
    // After a starting step below every later one, shrinking steps count as not growing.
    std::vector<double> shrinkingAfterTinyStart = {1e-13, 9e-9};
    while (shrinkingAfterTinyStart.size() < static_cast<std::size_t>(stall + 2)) {
        shrinkingAfterTinyStart.push_back(0.95 * shrinkingAfterTinyStart.back());
    }
    const Case cases[] = {
        {"a fast transient growing out of steps near 1e-13", {1e-13, 5e-13, 2.5e-12, 1.2e-11, 6e-11, 3e-10, 1.5e-9, 7e-9, 3e-8}, -1},
        {"a dip after a rejected step, still above the shortest step", {1e-13, 5e-13, 2.5e-12, 1e-12, 5e-12, 2.5e-11}, -1},
        {"equal steps of a multistep method before it grows", {1e-12, 1e-12, 1e-12, 1e-12, 1e-12, 1e-12, 1e-11}, -1},
        {"a step shrinking below every step before it", {1e-3, 1e-2, 1e-9}, 2},
        {"steps shrinking towards a singularity", {1e-3, 5e-4, 2e-4, 8e-9}, 3},
        {"steps stuck below the minimum step", stuck, stall},
        {"steps shrinking after a still smaller starting step", shrinkingAfterTinyStart, stall + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepSizeGuard guard(1e-8);
        guard.Start(0.0);
        double t = 0.0;
        int tripped = -1;
        for (std::size_t i = 0; i < c.steps.size() && tripped < 0; ++i) {
            t += c.steps[i];
            if (guard.StepTooSmall(t)) {
                tripped = static_cast<int>(i);
            }
        }
        EXPECT_EQ(tripped, c.trippedAt);
    }
}

// A solver that steps through a script of step points, to drive the grid driver's guard.
class ScriptedSolver : public OdeSolver {
public:
    explicit ScriptedSolver(std::vector<double> points) : points(std::move(points)) {}
    std::string_view Name() const override { return "scripted"; }
    StepOutcome Start(OdeSystem& model, double t0, const double* y0, double, const SolverSettings&) override
    {
        system = &model;
        t = t0;
        y = *y0;
        return StepOutcome::Stepped;
    }
    StepOutcome Advance() override
    {
        t = points.at(next++);
        y = t;
        return StepOutcome::Stepped;
    }
    double Time() const override { return t; }
    const double* State() const override { return &y; }
    bool Interpolate(double at, double* out) override
    {
        *out = at;
        return true;
    }
    SolverStatistics Statistics() const override { return {}; }

private:
    std::vector<double> points;
    std::size_t next = 0;
    double t = 0.0;
    double y = 0.0;
};

TEST(GridIntegrator, GuardEndsACallWhoseStepPointsCrowdTogether)
{
    LambdaSystem any(1, [](double, const double*, double* dy) {
        dy[0] = 1.0;
        return true;
    });
    const std::vector<double> grid = {0.0, 0.5, 1.0};
    const std::vector<double> y0 = {0.0};
    struct Case {
        double minimumStep;
        CallEnd end;
    };
    for (const Case& c : {Case{1e-8, CallEnd::StepTooSmall}, Case{1e-10, CallEnd::GridDone}}) {
        ScriptedSolver solver({0.3, 0.6, 0.6 + 1e-9, 1.0});
        GridSettings settings;
        settings.minimumStep = c.minimumStep;
        const SolverCall call = IntegrateOnGrid(solver, any, grid, y0, settings, {});
        EXPECT_EQ(call.end, c.end) << c.minimumStep;
        if (c.end == CallEnd::StepTooSmall) {
            EXPECT_EQ(call.IE, std::vector<int>{1});  // the index after the model's events
            EXPECT_EQ(call.T, (std::vector<double>{0.0, 0.5, 0.6 + 1e-9}));
        } else {
            EXPECT_EQ(call.T, grid);
        }
    }
}

TEST(GridIntegrator, ShortLastStepOntoTheEndDoesNotTripTheGuard)
{
    LambdaSystem any(1, [](double, const double*, double* dy) {
        dy[0] = 1.0;
        return true;
    });
    ScriptedSolver solver({0.5, 1.0 - 1e-12, 1.0});
    const std::vector<double> grid = {0.0, 0.5, 1.0};
    const std::vector<double> y0 = {0.0};
    const SolverCall call = IntegrateOnGrid(solver, any, grid, y0, {}, {});
    EXPECT_EQ(call.end, CallEnd::GridDone);
    EXPECT_EQ(call.T, grid);
}

TEST(DenseLu, SolvesSystemsThatNeedPivotingAndRefusesSingularOnes)
{
    // A zero in the first pivot position forces a row exchange.
    std::vector<double> a = {0, 2, 1, 1, 1, 1, 2, 1, 3};
    const std::vector<double> original = a;
    const double x[] = {1.0, -2.0, 3.0};
    double b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = original[3 * i] * x[0] + original[3 * i + 1] * x[1] + original[3 * i + 2] * x[2];
    }
    DenseLu lu;
    ASSERT_TRUE(lu.Factor(a, 3));
    lu.Solve(b);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b[i], x[i], 1e-14);
    }
    std::vector<double> singular = {1, 2, 2, 4};
    EXPECT_FALSE(lu.Factor(singular, 2));
}

} // namespace
