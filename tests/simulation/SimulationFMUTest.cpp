/*
 * Loads FMI 2.0 models through SSimulationFMU and runs them with the solver controller, comparing
 * the rows with closed-form solutions. LoadFmu gives a loaded model, a Bench joins it with a
 * controller, an observer and a target data set, and RunFmu passes on the start values and waits
 * for the end. The tests then read the target's rows, the controller's statistics and the log.
 * Each test declares its ScratchTemp first, so the folder outlives the models unpacked into it.
 */
#include "ControllerTestSupport.h"
#include "FmuTestSupport.h"
#include "common/LogCapture.h"
#include "simulation/SimulationFMU.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using kinovo::test::Ball;
using kinovo::test::Bench;
using kinovo::test::FmuFixture;
using kinovo::test::FmuSource;
using kinovo::test::LogCapture;
using kinovo::test::ReadText;
using kinovo::test::RunsOn;
using kinovo::test::ScratchTemp;
using kinovo::test::WriteZip;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// The index is the number passed to SetSolver, so the order matters. The names only label
// failures.
constexpr const char* kSolvers[] = {"ode45", "ode23", "ode113", "ode15s", "ode23s"};

std::shared_ptr<SSimulationFMU> LoadFmu(const std::string& name)
{
    auto simulation = std::make_shared<SSimulationFMU>();
    // EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed load
    // the caller still gets the object, with the failure recorded.
    EXPECT_TRUE(simulation->Load(FmuFixture(name))) << name;
    return simulation;
}

// The name has to exist: for an absent one the test fails here, and the result is names.size(),
// which is no valid index.
std::size_t IndexOf(const std::vector<std::string>& names, const std::string& name)
{
    const auto found = std::find(names.begin(), names.end(), name);
    EXPECT_NE(found, names.end()) << name;
    return static_cast<std::size_t>(found - names.begin());
}

// Runs the simulation from its current values with `solver` and waits for the end.
void RunFmu(Bench& bench, double dt, double tEnd, int solver = 0, double tolerance = 1e-8)
{
    SSimulation& simulation = *bench.simulation;
    // state[0] is the time, which the controller does not want among the initial values: {0, 1, 0}
    // becomes {1, 0}.
    std::vector<double> x0(simulation.state.begin() + 1, simulation.state.end());
    // Reset gets the full state with the time and makes it the first row, so it has to come before
    // the run. Without it a run appends to the rows already there.
    bench.target->Reset(dt, simulation.params, simulation.state, simulation.discState);
    bench.controller->SetTimes(0.0, dt, tEnd);
    bench.controller->SetTarget(bench.target);
    bench.controller->SetInitialState(x0);
    bench.controller->SetParams(simulation.params);
    bench.controller->SetDiscState(simulation.discState);
    bench.controller->SetSolver(solver);
    bench.controller->SetTolerances(tolerance, tolerance);
    // ASSERT leaves only this helper, not the test that called it, so the caller's checks still
    // run after a failure.
    ASSERT_TRUE(bench.RunToEnd());
}

// The times of the rows after which the discrete state changes (the event rows).
std::vector<double> EventTimes(const SDataSet& rows)
{
    std::vector<double> times;
    for (std::size_t i = 1; i < rows.rows.size(); ++i) {
        // The discrete states 1, 1, 2, 2 yield the time of the second row alone: the last row with
        // the old value marks the event.
        if (rows.discStates[i] != rows.discStates[i - 1]) {
            times.push_back(rows.rows[i - 1][0]);
        }
    }
    return times;
}

TEST(SimulationFMU, ModelExchangeVariablesBecomeTheFourLists)
{
    ScratchTemp temp;
    LogCapture log;
    auto ball = LoadFmu("bouncing_ball");
    EXPECT_FALSE(ball->IsCoSimulation());
    EXPECT_THAT(ball->stateNames, ElementsAre("t", "h", "v"));
    EXPECT_THAT(ball->paramNames, ElementsAre("g", "e"));
    EXPECT_THAT(ball->insigNames, IsEmpty());
    // An FMU's derivatives are listed among the outputs. Both parentheses of "der(h)" become
    // underscores, which gives "der_h_".
    EXPECT_THAT(ball->animNames, ElementsAre("der_h_", "der_v_", "bounces"));
    EXPECT_THAT(ball->state, ElementsAre(0.0, 1.0, 0.0));
    EXPECT_THAT(ball->params, ElementsAre(9.81, 0.5));
    // The count of events starts at 1, so after n events the discrete state is n + 1.
    EXPECT_EQ(ball->discState, 1);
    EXPECT_EQ(ball->EventCount(), 2);  // the indicator and the time event
    EXPECT_THAT(log.Text(), HasSubstr("the String variable 'label' is left out"));
    // The two lookups are inverse to each other. A name that belongs to no variable gives an empty
    // string instead of an error.
    EXPECT_EQ(ball->OwnNameOf("der_h_"), "der(h)");
    EXPECT_EQ(ball->ListNameOf("der(v)"), "der_v_");
    EXPECT_EQ(ball->ListNameOf("g"), "g");
    EXPECT_EQ(ball->ListNameOf("nothing"), "");
    // The archive is unpacked into one private folder, which Unload removes.
    ASSERT_EQ(temp.Entries().size(), 1u);
    EXPECT_THAT(temp.Entries()[0], testing::StartsWith("kinovo-fmu-"));
    ball->Unload();
    EXPECT_THAT(temp.Entries(), IsEmpty());
    // Unload clears the name lists along with the folder.
    EXPECT_THAT(ball->stateNames, IsEmpty());
}

TEST(SimulationFMU, NamesFollowTheRuleAndBothNamesFindAVariable)
{
    ScratchTemp temp;
    auto oscillator = LoadFmu("oscillator");
    EXPECT_THAT(oscillator->stateNames, ElementsAre("t", "body.frame_a.r_0_1", "body.v"));
    // List names must not start with a digit, so "2mass" gets the prefix "v_". The input F also
    // appears here as "F_start", the parameter that holds its constant value.
    EXPECT_THAT(oscillator->paramNames, ElementsAre("spring.c", "v_2mass", "damping.order", "damped", "F_start"));
    EXPECT_THAT(oscillator->insigNames, ElementsAre("F"));
    // "spring c" and "spring_c" would both become "spring_c", so the second gets "_2". In "r_0[1]"
    // the opening bracket turns into an underscore and the closing one vanishes, while a closing
    // parenthesis leaves an underscore.
    EXPECT_THAT(oscillator->animNames,
                ElementsAre("der_body.frame_a.r_0_1_", "der_body.v_", "energy", "spring_c", "spring_c_2"));
    EXPECT_EQ(oscillator->ListNameOf("body.frame_a.r_0[1]"), "body.frame_a.r_0_1");
    EXPECT_EQ(oscillator->ListNameOf("2mass"), "v_2mass");
    EXPECT_EQ(oscillator->ListNameOf("F"), "F_start");  // an input's name sets its held value
    EXPECT_EQ(oscillator->ListNameOf("spring c"), "spring_c");
    EXPECT_EQ(oscillator->ListNameOf("spring_c"), "spring_c");  // a list name wins
    EXPECT_EQ(oscillator->OwnNameOf("spring_c_2"), "spring_c");
    EXPECT_EQ(oscillator->OwnNameOf("F_start"), "F");
    // All parameters are doubles, in the order of paramNames: the Boolean "damped" is 0.0 for
    // false, and the last value is the start value of F.
    EXPECT_THAT(oscillator->params, ElementsAre(4.0, 1.0, 1.0, 0.0, 0.5));
}

TEST(SimulationFMU, BouncingBallBouncesAtTheClosedFormTimesWithEverySolver)
{
    ScratchTemp temp;
    for (int solver = 0; solver < 5; ++solver) {
        auto ball = LoadFmu("bouncing_ball");
        // Parameter 1 is "e", the share of the speed kept at a bounce, 0.5 by default.
        ball->params[1] = 0.8;
        Bench bench(ball);
        RunFmu(bench, 0.01, 2.0, solver);
        // From h = 1 at rest the ball lands after sqrt(2 / 9.81) = 0.4515, and each flight lasts
        // 0.8 times the one before: 0.4515, 1.1740 and 1.7519. The fourth bounce, at 2.214, is
        // past the end, so the discrete state finishes at 4.
        const std::vector<double> expected = Ball::ClosedForm(0.8, 2.0);
        const std::vector<double> times = EventTimes(*bench.target);
        ASSERT_EQ(times.size(), expected.size()) << kSolvers[solver];
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(times[i], expected[i], 1e-5) << kSolvers[solver] << " bounce " << i;
        }
        // The discrete state counts the events from 1.
        EXPECT_EQ(bench.target->discStates[bench.target->discStates.size() - 1], static_cast<int>(expected.size()) + 1) << kSolvers[solver];
        // Between the bounces the ball flies: at t = 0.6, after the first bounce at t1
        // with the speed 0.8 g t1, h = v (t - t1) - g/2 (t - t1)^2.
        const double t1 = expected[0];
        const double v1 = 0.8 * 9.81 * t1;
        const SDataSet& rows = *bench.target;
        const double* row = rows.rows[0];
        // Ends with the first row not earlier than 0.6. The run goes on to 2.0, so a row i + 1
        // exists whenever row i is still before 0.6. The 1e-9 accepts a time that rounding left
        // just short of it.
        for (std::size_t i = 0; i < rows.rows.size() && rows.rows[i][0] < 0.6 - 1e-9; ++i) {
            row = rows.rows[i + 1];
        }
        const double t = row[0] - t1;  // the output grid restarts at each event
        // The rows after the bounce lie at 0.4515 + k * 0.01, so the one found is near 0.6015, at
        // most one output step late.
        ASSERT_NEAR(row[0], 0.6, 0.01);
        EXPECT_NEAR(row[1], v1 * t - 0.5 * 9.81 * t * t, 1e-5) << kSolvers[solver];
        EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Finished) << kSolvers[solver];
    }
}

TEST(SimulationFMU, TimeEventsSwitchTheModelAndTerminateEndsTheRunAsAFinish)
{
    ScratchTemp temp;
    for (int solver = 0; solver < 5; ++solver) {
        LogCapture log;
        auto model = LoadFmu("time_event");
        Bench bench(model);
        RunFmu(bench, 0.1, 2.0, solver);
        const SDataSet& rows = *bench.target;
        // The model ends the run at 1.5 although 2.0 was asked for. That counts as finished, not
        // as stopped or failed.
        EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Finished) << kSolvers[solver];
        ASSERT_GE(rows.rows.size(), 2u);
        const double* last = rows.rows[rows.rows.size() - 1];
        EXPECT_NEAR(last[0], 1.5, 1e-6) << kSolvers[solver];
        EXPECT_NEAR(last[1], 0.5, 1e-6) << kSolvers[solver];
        for (std::size_t i = 0; i < rows.rows.size(); ++i) {
            const double t = rows.rows[i][0];
            // The state rises at rate 1 until the time event at 1.0 and then falls at the same
            // rate, ending at 2 - 1.5 = 0.5. Both branches give 1 at the event, so the rows on
            // either side of it fit.
            EXPECT_NEAR(rows.rows[i][1], t <= 1.0 ? t : 2.0 - t, 1e-6) << kSolvers[solver] << " t = " << t;
        }
        // Exactly one change of the discrete state: the termination at 1.5 is not recorded as a
        // further event.
        EXPECT_THAT(EventTimes(rows), ElementsAre(testing::DoubleNear(1.0, 1e-6)));
        EXPECT_THAT(log.Text(), HasSubstr("ended the simulation at t = 1.5"));
    }
}

TEST(SimulationFMU, AnEventAskedForAfterAStepResetsTheStateWhereItIs)
{
    ScratchTemp temp;
    for (int solver = 0; solver < 5; ++solver) {
        auto model = LoadFmu("step_event");
        Bench bench(model);
        RunFmu(bench, 0.1, 2.0, solver);
        const SDataSet& rows = *bench.target;
        EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Finished) << kSolvers[solver];
        // The time event at t = 5 (the rate doubles) does not draw the step events to it.
        EXPECT_GT(rows.rows[rows.rows.size() - 1][0], 1.9) << kSolvers[solver];
        EXPECT_LT(rows.rows[rows.rows.size() - 1][0], 2.0 + 1e-9) << kSolvers[solver];
        int resets = 0;
        for (std::size_t i = 1; i < rows.rows.size(); ++i) {
            const double* row = rows.rows[i];
            const double* before = rows.rows[i - 1];
            if (rows.discStates[i] == rows.discStates[i - 1]) {
                // Without an event between two rows the state grows by exactly the time that
                // passed, so the rate is 1.
                EXPECT_NEAR(row[1] - before[1], row[0] - before[0], 1e-9) << kSolvers[solver] << " t = " << row[0];
            }
            EXPECT_LE(row[1], 0.3 + 0.1 + 1e-9) << kSolvers[solver] << " t = " << row[0];  // one step past 0.3 at most
            if (rows.discStates[i] != rows.discStates[i - 1]) {
                ++resets;
                // The row before the change holds the state that made the model ask for the event:
                // at least 0.3, and not moved back to it.
                EXPECT_GE(rows.rows[i - 1][1], 0.3 - 1e-9) << kSolvers[solver] << " t = " << row[0];
                EXPECT_NEAR(row[1], (row[0] - rows.rows[i - 1][0]), 1e-9) << kSolvers[solver];  // from 0 again
            }
        }
        // A cycle from 0 to the reset takes at most 0.4, so at least four resets fit before t = 2.
        EXPECT_GE(resets, 4) << kSolvers[solver];
        EXPECT_EQ(rows.discStates[rows.rows.size() - 1], resets + 1) << kSolvers[solver];
    }
}

TEST(SimulationFMU, ParametersInputsAndOutputsMatchTheClosedForm)
{
    ScratchTemp temp;
    auto oscillator = LoadFmu("oscillator");
    SSimulation& simulation = *oscillator;
    // The values differ from the model's defaults, so one that does not reach the FMU spoils the
    // closed form below.
    simulation.params[IndexOf(simulation.paramNames, "spring.c")] = 9.0;
    simulation.params[IndexOf(simulation.paramNames, "v_2mass")] = 2.0;
    simulation.params[IndexOf(simulation.paramNames, "F_start")] = 3.0;
    simulation.state[IndexOf(simulation.stateNames, "body.frame_a.r_0_1")] = 0.5;
    Bench bench(oscillator);
    RunFmu(bench, 0.05, 3.0, 0, 1e-10);
    // Undamped oscillation about F / c = 1/3 with the amplitude 0.5 - 1/3 = 1/6 and w = sqrt(4.5)
    // = 2.121.
    const double c = 9.0, m = 2.0, force = 3.0, x0 = 0.5, w = std::sqrt(c / m);
    const SDataSet& rows = *bench.target;
    // 3.0 / 0.05 = 60 steps and the start row. A smooth run without events adds no others.
    ASSERT_EQ(rows.rows.size(), 61u);
    for (std::size_t i = 0; i < rows.rows.size(); i += 10) {
        const double t = rows.rows[i][0];
        EXPECT_NEAR(rows.rows[i][1], force / c + (x0 - force / c) * std::cos(w * t), 1e-7) << "t = " << t;
        EXPECT_NEAR(rows.rows[i][2], -(x0 - force / c) * w * std::sin(w * t), 1e-7) << "t = " << t;
    }
    // The time cursor: the energy the second shared object computes, and the held input.
    ASSERT_TRUE(simulation.SetTimeIndex(40));
    // SetTimeIndex only selects the row, here t = 2.0; the outputs and input signals are computed
    // by this call, so it has to follow.
    simulation.ComputeOutputs();
    const double x = simulation.state[1], v = simulation.state[2];
    // The tolerance can be far tighter than for the rows, because the expected value uses the same
    // x and v and no integration error enters.
    EXPECT_NEAR(simulation.anim[IndexOf(simulation.animNames, "energy")], 0.5 * m * v * v + 0.5 * c * x * x, 1e-12);
    EXPECT_NEAR(simulation.anim[IndexOf(simulation.animNames, "der_body.v_")], (-c * x + force) / m, 1e-12);
    EXPECT_EQ(simulation.insig[0], 3.0);
    EXPECT_EQ(simulation.anim[IndexOf(simulation.animNames, "spring_c")], 9.0);
}

TEST(SimulationFMU, IntegerAndBooleanParametersReachTheModel)
{
    ScratchTemp temp;
    // x'' + d x' + 4 x = 0.5 from x = 1 with d = 0.1 order when damped: x - 1/8 =
    // 7/8 exp(-z t) (cos(w t) + z / w sin(w t)), z = d / 2, w = sqrt(4 - z^2).
    const auto finalX = [](double damped, double order) {
        // A fresh model for each run, so no parameter carries over from the one before.
        auto oscillator = LoadFmu("oscillator");
        oscillator->params[IndexOf(oscillator->paramNames, "damped")] = damped;
        oscillator->params[IndexOf(oscillator->paramNames, "damping.order")] = order;
        Bench bench(oscillator);
        RunFmu(bench, 0.1, 10.0, 0, 1e-10);
        const SDataSet& rows = *bench.target;
        return rows.rows[rows.rows.size() - 1][1];
    };
    const auto closedForm = [](double d) {
        // Holds for weak damping only, d < 4, where w is real. For d = 0.3, z is 0.15 and w is
        // 1.994.
        const double z = d / 2.0, w = std::sqrt(4.0 - z * z), t = 10.0;
        return 0.125 + 0.875 * std::exp(-z * t) * (std::cos(w * t) + z / w * std::sin(w * t));
    };
    // With "damped" at 0 the order has no effect and d is 0.
    EXPECT_NEAR(finalX(0.0, 1.0), closedForm(0.0), 1e-6);
    EXPECT_NEAR(finalX(1.0, 1.0), closedForm(0.1), 1e-6);
    // Cutting off the fraction would give order 2 and d = 0.2, which misses the expected value for
    // 0.3.
    EXPECT_NEAR(finalX(1.0, 2.6), closedForm(0.3), 1e-6);  // the integer rounds to 3
}

TEST(SimulationFMU, CoSimulationStepsItselfFromRowToRow)
{
    ScratchTemp temp;
    auto lag = LoadFmu("first_order_lag");
    EXPECT_TRUE(lag->IsCoSimulation());
    // A co-simulation model brings its own solver, so the controller only asks it to step from one
    // row time to the next.
    EXPECT_TRUE(lag->AdvancesItself());
    // The outputs y and rate take the place of the states here, behind the time.
    EXPECT_THAT(lag->stateNames, ElementsAre("t", "y", "rate"));
    EXPECT_THAT(lag->paramNames, ElementsAre("T", "stopAt", "u_start"));
    EXPECT_THAT(lag->insigNames, ElementsAre("u"));
    EXPECT_EQ(lag->EventCount(), 0);
    Bench bench(lag);
    // Solver 3 is requested on purpose: the statistics below report kind 5, so the choice is
    // ignored for a model that advances itself.
    RunFmu(bench, 0.1, 2.0, 3);
    const SDataSet& rows = *bench.target;
    ASSERT_EQ(rows.rows.size(), 21u);
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        const double t = rows.rows[i][0];
        // Step response to u = 2 with the time constant T = 0.5. The rate (2 - y) / 0.5 starts at
        // 4 and decays to 0.
        const double y = 2.0 * (1.0 - std::exp(-t / 0.5));
        EXPECT_NEAR(rows.rows[i][1], y, 1e-12) << "t = " << t;
        EXPECT_NEAR(rows.rows[i][2], (2.0 - y) / 0.5, 1e-12) << "t = " << t;
    }
    EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Finished);
    EXPECT_EQ(bench.controller->Statistics().solverKind, 5);
}

TEST(SimulationFMU, CoSimulationThatEndsItselfFinishesTheRun)
{
    ScratchTemp temp;
    LogCapture log;
    auto lag = LoadFmu("first_order_lag");
    lag->params[1] = 1.0;  // stopAt
    lag->params[2] = 4.0;  // u
    Bench bench(lag);
    RunFmu(bench, 0.1, 2.0);
    const SDataSet& rows = *bench.target;
    // The model stops at 1.0, half way to the requested end: ten steps of 0.1 and the start row.
    ASSERT_EQ(rows.rows.size(), 11u);
    // Row 10 is at t = 1, two time constants of 0.5 after the start: 4 * 0.8647 = 3.459.
    EXPECT_NEAR(rows.rows[10][1], 4.0 * (1.0 - std::exp(-2.0)), 1e-12);
    EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Finished);
    EXPECT_THAT(log.Text(), HasSubstr("ended the simulation at t = 1"));
}

TEST(SimulationFMU, CoSimulationStopsAndIsKilledOnRequest)
{
    ScratchTemp temp;
    auto lag = LoadFmu("first_order_lag");
    Bench bench(lag);
    bench.target->Reset(1e-3, lag->params, lag->state, 1);
    // A million steps of 1e-3, far more than are done before the request, so the run cannot end by
    // itself first.
    bench.controller->SetTimes(0.0, 1e-3, 1e3);
    bench.controller->SetTarget(bench.target);
    bench.controller->SetParams(lag->params);
    ASSERT_TRUE(bench.controller->Run());
    // Waiting for ten rows makes sure that Stop meets a run in progress and not one that is still
    // starting.
    ASSERT_TRUE(bench.observer.WaitFor(SOdeMessage::RowAdded, 10));
    EXPECT_TRUE(bench.controller->Stop());
    ASSERT_TRUE(bench.observer.WaitFor(SOdeMessage::RunFinished));
    EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Stopped);

    // Kill as well, and the next run starts the FMU afresh.
    bench.target->Reset(1e-3, lag->params, lag->state, 1);
    ASSERT_TRUE(bench.controller->Run());
    // The observer counts over both runs, so the goal is ten rows more than those already seen.
    ASSERT_TRUE(bench.observer.WaitFor(SOdeMessage::RowAdded, bench.observer.Count(SOdeMessage::RowAdded) + 10));
    EXPECT_TRUE(bench.controller->Kill());
    EXPECT_EQ(bench.controller->State(), SOdeState::Idle);
    // The killed run's end is reported after the worker is idle again: wait for it, so
    // that it is not taken for the end of the next run.
    ASSERT_TRUE(bench.observer.WaitFor(SOdeMessage::RunFinished, 2));
    // A short run on a coarse grid: 1.0 / 0.1 gives 11 rows.
    bench.controller->SetTimes(0.0, 0.1, 1.0);
    bench.target->Reset(0.1, lag->params, lag->state, 1);
    ASSERT_TRUE(bench.RunToEnd());
    ASSERT_EQ(bench.target->rows.size(), 11u);
    // y at t = 1 is 2 * (1 - exp(-2)) = 1.729, which holds only if the FMU began at 0 again and
    // not where the killed run left it.
    EXPECT_NEAR(bench.target->rows[10][1], 2.0 * (1.0 - std::exp(-2.0)), 1e-12);
}

TEST(SimulationFMU, AFunctionThatReturnsAnErrorFailsTheRunNamingIt)
{
    ScratchTemp temp;
    {
        // Each block has its own capture, so a message of one case cannot satisfy the check of the
        // other.
        LogCapture log;
        auto failing = LoadFmu("failing");
        Bench bench(failing);
        RunFmu(bench, 0.1, 2.0);
        EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::SolverFailed);
        EXPECT_THAT(log.Text(), HasSubstr("fmi2GetDerivatives returned fmi2Error"));
        // The FMU's own log line reaches the log.
        EXPECT_THAT(log.Text(), HasSubstr("the derivatives cannot be computed here"));
        // The rows computed before the error stay in the target, and none follows the time 0.5.
        EXPECT_LE(bench.target->rows[bench.target->rows.size() - 1][0], 0.5 + 1e-9);
    }
    {
        LogCapture log;
        auto failing = LoadFmu("failing");
        // The parameter moves the error from the integration to the initialisation.
        failing->params[IndexOf(failing->paramNames, "failInit")] = 1.0;
        Bench bench(failing);
        RunFmu(bench, 0.1, 2.0);
        EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::SolverFailed);
        EXPECT_THAT(log.Text(), HasSubstr("fmi2EnterInitializationMode returned fmi2Error"));
        // Only the start row written by Reset is there, since no step was taken.
        EXPECT_EQ(bench.target->rows.size(), 1u);
    }
}

TEST(SimulationFMU, ContinueInitialisesAgainFromTheLastRow)
{
    ScratchTemp temp;
    LogCapture log;
    auto oscillator = LoadFmu("oscillator");
    Bench bench(oscillator);
    RunFmu(bench, 0.05, 1.0);
    const SDataSet& rows = *bench.target;
    const double* last = rows.rows[rows.rows.size() - 1];
    // Goes on from t = 1 to 2. The target is not reset, so the new rows join the old ones.
    bench.controller->SetTimes(1.0, 0.05, 2.0);
    // A row is time, x, v, so the range from last + 1 to last + 3 copies x and v without the time.
    // The copy is made before the run appends rows and "last" might no longer be valid.
    bench.controller->SetInitialState(std::vector<double>(last + 1, last + 3));
    ASSERT_TRUE(bench.RunToEnd());
    const double w = 2.0;
    const double* end = rows.rows[rows.rows.size() - 1];
    EXPECT_NEAR(end[0], 2.0, 1e-12);
    // The curve is the one that starts from x = 1 at t = 0, so the second half fits only if both
    // position and speed were carried over: 0.125 + 0.875 * cos(4) = -0.447.
    EXPECT_NEAR(end[1], 0.125 + 0.875 * std::cos(w * 2.0), 1e-6);
    EXPECT_THAT(log.Text(), HasSubstr("initialised again at t = 1 from the last row"));
}

TEST(SimulationFMU, WhatCannotBeLoadedIsNamedAndLoadsNothing)
{
    ScratchTemp temp;
    const std::string valid = ReadText(FmuSource("bouncing_ball.xml"));
    std::string version3 = valid;
    // 16 is the length of fmiVersion="2.0" with its quotes, so just the version changes and the
    // rest stays valid.
    version3.replace(version3.find("fmiVersion=\"2.0\""), 16, "fmiVersion=\"3.0\"");
    const std::string malformedXml = temp.path + "/malformed_xml.fmu";
    const std::string fmi3 = temp.path + "/fmi3.fmu";
    const std::string notZip = temp.path + "/not_zip.fmu";
    const std::string escaping = temp.path + "/escaping.fmu";
    const std::string noDescription = temp.path + "/no_description.fmu";
    // Half of the text breaks off inside the document, with elements left open.
    WriteZip(malformedXml, {{"modelDescription.xml", valid.substr(0, valid.size() / 2)}});
    WriteZip(fmi3, {{"modelDescription.xml", version3}});
    // The description is valid, so the path of the second entry is the only reason to refuse the
    // archive.
    WriteZip(escaping, {{"modelDescription.xml", valid}, {"../../escaped.so", "x"}});
    WriteZip(noDescription, {{"resources/x", "x"}});
    // Starts with the letters of a zip signature but has no archive structure. The temporary
    // stream closes at the end of the statement, so the text is on disk before the load.
    std::ofstream(notZip) << "PK but not really";
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {FmuFixture("missing_binary"), "no binary for this platform (binaries/linux64/bouncing_ball.so)"},
        {FmuFixture("source_only"), "holds only sources"},
        {malformedXml, "not well-formed XML"},
        {fmi3, "FMI version '3.0'; only FMI 2.0"},
        {notZip, "not a readable zip archive"},
        {escaping, "would be written outside the unpacked folder"},
        {noDescription, "holds no modelDescription.xml"},
        {temp.path + "/absent.fmu", "not a readable zip archive"},
    };
    // Counted after the archives are written, so a folder left behind by a failed load raises the
    // number.
    const std::size_t filesBefore = temp.Entries().size();
    for (const Case& c : cases) {
        LogCapture log;
        // A new object for each case, so the empty lists cannot be left over from a case before.
        SSimulationFMU simulation;
        EXPECT_FALSE(simulation.Load(c.path)) << c.path;
        EXPECT_THAT(log.Text(), HasSubstr("Unable to load the FMU '" + c.path + "': ")) << c.path;
        EXPECT_THAT(log.Text(), HasSubstr(c.message)) << c.path;
        EXPECT_THAT(simulation.stateNames, IsEmpty());
        EXPECT_THAT(simulation.dataSets, IsEmpty());
        EXPECT_EQ(temp.Entries().size(), filesBefore) << c.path << ": the unpacked folder stays behind";
    }
    // From a folder unpacked inside temp.path, "../../" leads to the parent of temp.path, which is
    // where the entry would have landed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(temp.path).parent_path() / "escaped.so"));
}

} // namespace
