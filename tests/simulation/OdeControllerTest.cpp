// SOdeController: runs on its worker thread through the five integrators, events and
// transitions, the step-size guard, stop and kill.

#include "simulation/OdeController.h"
#include "simulation/SimulationDLL.h"
#include "simulation/solvers/SolverFactory.h"

#include "ControllerTestSupport.h"
#include "SimulationTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using kinovo::test::LogCapture;
using namespace std::chrono_literals;

using kinovo::test::Ball;
using kinovo::test::Bench;
using kinovo::test::Decay;
using kinovo::test::FunctionSimulation;
using kinovo::test::RecordingObserver;

// The kinds SetSolver accepts. Kinds 2 and 3 are the multistep methods that vary their order; some
// tests index tables by kind, so the values must stay 0 to 4 in this order.
const int kKinds[] = {0, 1, 2, 3, 4};

TEST(OdeController, RunWithoutEventsAppendsOneRowPerOutputStep)
{
    for (int kind : kKinds) {
        SCOPED_TRACE(kinovo::SolverName(kind));
        Bench bench(Decay());
        ASSERT_TRUE(bench.controller->SetSolver(kind));
        bench.Prepare(0.0, 0.05, 10.0, {1.0});
        ASSERT_TRUE(bench.RunToEnd());

        const auto& rows = bench.target->rows;
        ASSERT_EQ(rows.size(), 201u);  // row 0 from Reset, then 0.05 ... 10
        for (std::size_t i = 1; i < rows.size(); ++i) {
            EXPECT_NEAR(rows[i][0], 0.05 * static_cast<double>(i), 1e-12);
            // The bound is wider than the controller's default tolerances of 1e-6, because those
            // limit the error of a step and the errors of many steps add up.
            EXPECT_NEAR(rows[i][1], std::exp(-rows[i][0]), 2e-5);
        }
        // Compared exactly, unlike the grid rows above: the last row has to carry the end time
        // itself, not a sum or product that rounds near it.
        EXPECT_EQ(rows.back()[0], 10.0);
        const auto messages = bench.observer.Messages();
        // 200 reports of added rows and one RunFinished. The start row comes from Reset and is not
        // reported, which is why the first report already carries a count of 2.
        ASSERT_EQ(messages.size(), 201u);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), SOdeMessage::RowAdded), 200);
        EXPECT_EQ(messages.back(), SOdeMessage::RunFinished);
        const auto counts = bench.observer.RowCounts();
        EXPECT_EQ(counts[0], 2);  // each report carries the target's rows after it
        EXPECT_EQ(counts[199], 201);
        EXPECT_EQ(counts.back(), 201);

        const SOdeStatistics statistics = bench.controller->Statistics();
        EXPECT_EQ(statistics.end, SOdeRunEnd::Finished);
        EXPECT_EQ(statistics.rows, 200);
        EXPECT_GE(statistics.steps, 200);  // the output step is also the maximum step
        EXPECT_GT(statistics.rhsEvaluations, statistics.steps);
        EXPECT_EQ(statistics.solverCalls, 1);
        EXPECT_EQ(bench.controller->LastT().size(), 201u);  // the start included
        EXPECT_EQ(bench.controller->LastY().size(), 201u);
    }
}

// The last full grid time is 1.0, so the final interval is 0.03 instead of 0.05. The end time must
// still get a row, and neither be dropped nor rounded up to 1.05.
TEST(OdeController, ARunWhoseEndIsOffTheGridEndsWithARowAtTheEndTime)
{
    for (int kind : kKinds) {
        SCOPED_TRACE(kinovo::SolverName(kind));
        Bench bench(Decay());
        ASSERT_TRUE(bench.controller->SetSolver(kind));
        bench.Prepare(0.0, 0.05, 1.03, {1.0});
        ASSERT_TRUE(bench.RunToEnd());
        const auto& rows = bench.target->rows;
        ASSERT_EQ(rows.size(), 22u);  // row 0, then 0.05 ... 1.0, then 1.03
        EXPECT_NEAR(rows[20][0], 1.0, 1e-12);
        EXPECT_EQ(rows[21][0], 1.03);
        EXPECT_NEAR(rows[21][1], std::exp(-1.03), 2e-5);
        EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Finished);
    }
}

// With no states there is nothing to integrate, so the controller reports kind 5, which SetSolver
// refuses, and LastY stays empty. Three runs share one target to show when the start time becomes
// a row: not when the target already ends with it, but when the target is empty.
TEST(OdeController, ModelWithoutStatesGetsOneRowPerGridTime)
{
    Bench bench(std::make_shared<FunctionSimulation>(std::vector<std::string>{"t"}));
    bench.Prepare(0.0, 0.5, 2.0, {});
    ASSERT_TRUE(bench.RunToEnd());
    // A reference to the target's rows, so the size checks after the later runs and after Clear
    // see the current content.
    const auto& rows = bench.target->rows;
    ASSERT_EQ(rows.size(), 5u);  // Reset's row 0, then 0.5, 1, 1.5, 2: the start once
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_DOUBLE_EQ(rows[i][0], 0.5 * static_cast<double>(i));
    }
    EXPECT_EQ(bench.observer.Count(SOdeMessage::RowAdded), 4);
    EXPECT_EQ(bench.controller->SolverKind(), 5);
    EXPECT_EQ(bench.controller->LastT(), (std::vector<double>{0.0, 0.5, 1.0, 1.5, 2.0}));
    EXPECT_TRUE(bench.controller->LastY().empty());

    // Continuing from the last row adds only the later times.
    bench.controller->SetTimes(2.0, 0.5, 3.0);
    ASSERT_TRUE(bench.RunToEnd());
    // The five rows so far plus 2.5 and 3.0; the start, 2.0, is already the last row.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_DOUBLE_EQ(rows[5][0], 2.5);
    EXPECT_DOUBLE_EQ(rows[6][0], 3.0);

    // Into an empty target the start is a row of its own.
    bench.target->Clear();
    bench.controller->SetTimes(0.0, 0.5, 1.0);
    ASSERT_TRUE(bench.RunToEnd());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[0][0], 0.0);
}

// The calling-thread mode runs the same integration: the same rows and reports, with the
// model evaluated on the caller's thread and the run over when Run returns.
TEST(OdeController, RunsOnTheCallingThreadGiveTheWorkersRowsAndReports)
{
    using kinovo::test::RunsOn;
    // Each kind gets two separate balls, because a ball collects its own bounces and the two lists
    // are compared at the end.
    for (int kind : kKinds) {
        SCOPED_TRACE(kinovo::SolverName(kind));
        Ball onWorker(0.8);
        Ball onCaller(0.8);
        std::thread::id evaluatedOn;
        // A copy of the ball's own right-hand side, taken before it is replaced. The wrapper
        // forwards to this copy; if it called the model's member it would call itself.
        const auto fall = onCaller.model->ode;
        onCaller.model->ode = [&](double t, const double* x, const double* p, const double* u, int d, double* dx) {
            evaluatedOn = std::this_thread::get_id();
            fall(t, x, p, u, d, dx);
        };
        Bench worker(onWorker.model, RunsOn::Worker);
        Bench caller(onCaller.model, RunsOn::CallingThread);
        for (Bench* bench : {&worker, &caller}) {
            ASSERT_TRUE(bench->controller->SetSolver(kind));
            bench->Prepare(0.0, 0.05, 2.0, {1.0, 0.0}, 1);
        }
        ASSERT_TRUE(worker.RunToEnd());
        // The caller's bench uses Run directly, not RunToEnd, since in this mode Run must come
        // back with the work already done. The Idle state checked next shows that.
        ASSERT_TRUE(caller.controller->Run());
        EXPECT_EQ(caller.controller->State(), SOdeState::Idle);
        EXPECT_EQ(evaluatedOn, std::this_thread::get_id());

        EXPECT_EQ(caller.observer.Messages(), worker.observer.Messages());
        EXPECT_EQ(caller.observer.RowCounts(), worker.observer.RowCounts());
        ASSERT_EQ(caller.target->rows.size(), worker.target->rows.size());
        for (std::size_t i = 0; i < worker.target->rows.size(); ++i) {
            for (int c = 0; c < worker.target->columnCount; ++c) {
                // Exact equality is intended: both modes do the same arithmetic in the same order,
                // so a tolerance would hide a difference between them.
                EXPECT_EQ(caller.target->rows[i][c], worker.target->rows[i][c]) << "row " << i << ", column " << c;
            }
        }
        EXPECT_EQ(onCaller.bounces, onWorker.bounces);
        // Without this, two empty bounce lists would compare equal and prove nothing about events.
        EXPECT_GE(onCaller.bounces.size(), 2u);
        EXPECT_EQ(caller.controller->Statistics().events, worker.controller->Statistics().events);
        // Run again: the second run starts from the same settings.
        caller.Prepare(0.0, 0.05, 2.0, {1.0, 0.0}, 1);
        ASSERT_TRUE(caller.controller->Run());
        // The observer keeps its messages across runs, so two completed runs leave two
        // RunFinished.
        EXPECT_EQ(caller.observer.Count(SOdeMessage::RunFinished), 2);
    }
}

// The first choice is final. A controller with a worker refuses the calling-thread mode, one in
// that mode refuses a worker, and asking for the same mode twice is refused as well.
TEST(OdeController, AControllerRunsOnAWorkerOrOnTheCallingThreadNotBoth)
{
    SOdeController started(Decay());
    EXPECT_TRUE(started.StartThread());
    EXPECT_FALSE(started.RunOnCallingThread());

    SOdeController callerRuns(Decay());
    EXPECT_TRUE(callerRuns.RunOnCallingThread());
    EXPECT_FALSE(callerRuns.StartThread());
    EXPECT_FALSE(callerRuns.RunOnCallingThread());
    // Without a worker the state would be NoThread; the calling-thread mode makes the controller
    // ready to run, so it counts as Idle.
    EXPECT_EQ(callerRuns.State(), SOdeState::Idle);
}

TEST(OdeController, SetSolverTakesTheFiveKindsOnly)
{
    SOdeController controller(Decay());
    for (int kind : kKinds) {
        EXPECT_TRUE(controller.SetSolver(kind));
        EXPECT_EQ(controller.SolverKind(), kind);
    }
    // A known kind that differs from the default 0 and from the 4 the loop ended with, so a
    // refused call that reset or changed the kind would show.
    ASSERT_TRUE(controller.SetSolver(3));
    // 7 and -1 are out of range. 5 is the kind reported for a model without states, and it cannot
    // be chosen either.
    for (int kind : {7, 5, -1}) {
        EXPECT_FALSE(controller.SetSolver(kind)) << kind;
        EXPECT_EQ(controller.SolverKind(), 3);
    }
}

TEST(OdeController, StartsWithThePartsDefaults)
{
    auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "a", "b"},
                                                      std::vector<std::string>{"p"},
                                                      std::vector<std::string>{"u"}, 2);
    SOdeController controller(model);
    EXPECT_EQ(controller.State(), SOdeState::NoThread);
    EXPECT_EQ(controller.Dt(), 0.05);
    EXPECT_EQ(controller.TStart(), 0.0);
    EXPECT_EQ(controller.TFinal(), 10.0);
    EXPECT_EQ(controller.AbsTol(), 1e-6);
    EXPECT_EQ(controller.RelTol(), 1e-6);
    EXPECT_EQ(controller.MinStep(), 1e-8);
    EXPECT_EQ(controller.SolverKind(), 0);
    // The three columns are the time and the two states a and b, and the initial state below has
    // one zero for each state.
    EXPECT_EQ(controller.StateCount(), 2);
    EXPECT_EQ(controller.EventSlots(), 3);
    EXPECT_EQ(controller.InitialState(), (std::vector<double>{0.0, 0.0}));
    EXPECT_TRUE(controller.LastT().empty());
    // Run and Kill need a worker and return false while the state is NoThread. A second
    // StartThread is refused too, and leaves the first worker in place.
    EXPECT_FALSE(controller.Run()) << "no worker yet";
    EXPECT_FALSE(controller.Kill());
    EXPECT_TRUE(controller.StartThread());
    EXPECT_FALSE(controller.StartThread()) << "only one worker";
    EXPECT_EQ(controller.State(), SOdeState::Idle);
}

TEST(OdeController, WorkerRunsBelowTheCallersPriority)
{
    auto model = Decay();
    // Written on the worker and read by the test thread, hence atomic. The initial -100 lies below
    // the range of nice values, so the final check fails if the model was never evaluated.
    std::atomic<int> workerNice{-100};
    model->ode = [&workerNice](double, const double* x, const double*, const double*, int, double* dxdt) {
        // Linux keeps a nice value per thread, and the kernel thread id selects the worker's own
        // value rather than that of the main thread.
        workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        dxdt[0] = -x[0];
    };
    const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    Bench bench(model);
    bench.Prepare(0.0, 0.05, 0.1, {1.0});
    ASSERT_TRUE(bench.RunToEnd());
    // A higher nice value means a lower priority. A caller at 0 needs a worker at 1 or more. The
    // cap covers a caller already at 19, the highest value: the worker cannot go above it, and 19
    // > 18 still passes.
    EXPECT_GT(workerNice, std::min(callerNice, 18));
}

// Stop with no run in progress succeeds at once. It must not log a timeout or send RunStopped,
// which an observer would take for the end of a run.
TEST(OdeController, StopWhileIdleDoesNothingAndWritesNothing)
{
    Bench bench(Decay());
    LogCapture log;
    EXPECT_TRUE(bench.controller->Stop());
    EXPECT_EQ(bench.controller->State(), SOdeState::Idle);
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(bench.observer.Messages().empty());
}

// If Kill left its stop request set, the next run would end early with a RunStopped. The full 201
// rows show that the request was cleared.
TEST(OdeController, KillWhileIdleLeavesNoStopRequestForTheNextRun)
{
    Bench bench(Decay());
    EXPECT_TRUE(bench.controller->Kill());
    EXPECT_EQ(bench.controller->State(), SOdeState::Idle);
    bench.Prepare(0.0, 0.05, 10.0, {1.0});
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(bench.target->rows.size(), 201u);
    EXPECT_EQ(bench.observer.Count(SOdeMessage::RunStopped), 0);
}

TEST(OdeController, BouncingBallBouncesAtTheClosedFormTimes)
{
    const double restitution = 0.9;
    // The reference bounce times come from the ball's closed form up to the run's end, so the
    // solvers are checked against a formula and not against each other.
    const std::vector<double> expected = Ball::ClosedForm(restitution, 5.0);
    ASSERT_GE(expected.size(), 5u);
    for (int kind : kKinds) {
        SCOPED_TRACE(kinovo::SolverName(kind));
        Ball ball(restitution);
        Bench bench(ball.model);
        bench.controller->SetSolver(kind);
        // Tighter than the default 1e-6, so that bounce times stay within 1e-6 although the error
        // of each bounce carries over to the ones after it.
        bench.controller->SetTolerances(1e-9, 1e-9);
        bench.Prepare(0.0, 0.05, 5.0, {1.0, 0.0}, 1);
        ASSERT_TRUE(bench.RunToEnd());
        EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Finished);
        EXPECT_EQ(bench.observer.Count(SOdeMessage::StepTooSmall), 0);

        ASSERT_EQ(ball.bounces.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(ball.bounces[i], expected[i], 1e-6) << "bounce " << i;
        }
        // Each bounce is a row of its own, and the ball never sinks below the floor.
        const auto& rows = bench.target->rows;
        for (double bounce : ball.bounces) {
            bool found = false;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // Exact equality, because the row and the recorded bounce must carry the same
                // event time, not two values close to each other.
                found = found || rows[i][0] == bounce;
            }
            EXPECT_TRUE(found) << bounce;
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_GT(rows[i][1], -1e-6) << rows[i][0];
        }
        // After a restart the grid runs from the event time in steps of dt, and the run
        // ends with a row at its end time.
        EXPECT_EQ(rows.back()[0], 5.0);
        // The row before the last lies strictly before the end, so the end time is not recorded
        // twice.
        EXPECT_LT(rows[rows.size() - 2][0], 5.0);
        const SOdeStatistics statistics = bench.controller->Statistics();
        EXPECT_EQ(statistics.events, static_cast<long>(expected.size()));
        // An event ends the current solver call and the transition starts a new one, so n bounces
        // take n + 1 calls.
        EXPECT_EQ(statistics.solverCalls, static_cast<long>(expected.size()) + 1);
        // The last solver call starts at the last bounce.
        EXPECT_EQ(bench.controller->LastT().front(), ball.bounces.back());
    }
}

TEST(OdeController, EveryBounceIsRecordedAtItsRowWithTheModesAroundIt)
{
    const double restitution = 0.9;
    const std::vector<double> expected = Ball::ClosedForm(restitution, 5.0);
    for (int kind : kKinds) {
        SCOPED_TRACE(kinovo::SolverName(kind));
        Ball ball(restitution);
        // Every bounce moves the ball on to the next mode.
        ball.model->nextMode = [](int event, int d) { return event == 1 ? d + 1 : 0; };
        Bench bench(ball.model);
        bench.controller->SetSolver(kind);
        bench.controller->SetTolerances(1e-9, 1e-9);
        bench.Prepare(0.0, 0.05, 5.0, {1.0, 0.0}, 1);
        ASSERT_TRUE(bench.RunToEnd());

        const std::vector<SRunEvent> records = bench.target->events.Records();
        // An assert, since the loop reads expected by the same index as the records.
        ASSERT_EQ(records.size(), expected.size());
        const auto& rows = bench.target->rows;
        for (std::size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            const SRunEvent& record = records[i];
            EXPECT_EQ(record.kind, SRunEventKind::Event);
            EXPECT_EQ(record.event, 1);
            EXPECT_NEAR(record.time, expected[i], 1e-6);
            // The row after the event is read below, so it must exist. It does because each bounce
            // is followed by at least the row at the end time.
            ASSERT_LT(record.row + 1, rows.size());
            EXPECT_EQ(rows[record.row][0], record.time);
            // The run starts in mode 1 and each bounce adds 1, so record 0 goes from 1 to 2 and
            // record 1 from 2 to 3. The event's own row still belongs to the old mode; the row
            // after it is the first in the new one.
            EXPECT_EQ(record.modeBefore, static_cast<int>(i) + 1);
            EXPECT_EQ(record.modeAfter, static_cast<int>(i) + 2);
            EXPECT_EQ(bench.target->discStates[record.row], record.modeBefore);
            EXPECT_EQ(bench.target->discStates[record.row + 1], record.modeAfter);
        }
        // A new run into the same DataSet starts a new list.
        bench.Prepare(0.0, 0.05, 0.2, {1.0, 0.0}, 1);
        ASSERT_TRUE(bench.RunToEnd());
        // A run of 0.2 ends before the ball first reaches the floor, so a list that is not empty
        // could only hold records of the run before.
        EXPECT_TRUE(bench.target->events.Empty());
    }
}

TEST(OdeController, AnEventWithoutTransitionIsRecordedInTheModeItEndedIn)
{
    Ball ball(0.9);
    // A next mode of 0 means that no transition follows the event, so the run ends there and the
    // event's row is the last.
    ball.model->nextMode = [](int, int) { return 0; };
    Bench bench(ball.model);
    // Starting in mode 3 shows that the record takes the run's current mode, and not 1 or the 0
    // that nextMode returned.
    bench.Prepare(0.0, 0.05, 5.0, {1.0, 0.0}, 3);
    ASSERT_TRUE(bench.RunToEnd());
    const std::vector<SRunEvent> records = bench.target->events.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].row, bench.target->rows.size() - 1);
    EXPECT_EQ(records[0].modeBefore, 3);
    EXPECT_EQ(records[0].modeAfter, 3);
}

TEST(OdeController, EveryRowKeepsTheSolversDiagnosticsSinceTheRowBefore)
{
    // Indexed by solver kind. A positive entry is the method's fixed order; -1 marks a varying
    // order, for which only the range 1 to 12 is checked.
    const int orders[] = {5, 3, -1, -1, 2};  // ode113 and ode15s change their order
    for (int kind : kKinds) {
        SCOPED_TRACE(kinovo::SolverName(kind));
        Ball ball(0.9);
        Bench bench(ball.model);
        bench.controller->SetSolver(kind);
        bench.Prepare(0.0, 0.05, 3.0, {1.0, 0.0}, 1);
        ASSERT_TRUE(bench.RunToEnd());
        const SDataSet& rows = *bench.target;
        // Diagnostics describe the steps taken since the row before, and row 0 has none before it.
        // The loop therefore starts at row 1.
        EXPECT_FALSE(rows.RowDiagnostics(0).has_value());  // the start row was not stepped to
        long accepted = 0;
        long rejected = 0;
        long rhs = 0;
        for (std::size_t j = 1; j < rows.rows.size(); ++j) {
            const auto diagnostics = rows.RowDiagnostics(j);
            ASSERT_TRUE(diagnostics.has_value()) << j;
            EXPECT_GT(diagnostics->stepSize, 0.0) << j;
            if (orders[kind] > 0) {
                EXPECT_EQ(diagnostics->order, orders[kind]);
            } else {
                EXPECT_GE(diagnostics->order, 1);
                EXPECT_LE(diagnostics->order, 12);
            }
            EXPECT_GE(diagnostics->rhsEvaluations, 0);
            // Every step evaluates the model at least once.
            EXPECT_GE(diagnostics->rhsEvaluations, diagnostics->acceptedSteps) << j;
            accepted += diagnostics->acceptedSteps;
            rejected += diagnostics->rejectedSteps;
            rhs += diagnostics->rhsEvaluations;
        }
        // The counts since each row add up to the run's, bar the steps after the last row.
        const SOdeStatistics statistics = bench.controller->Statistics();
        EXPECT_LE(accepted, statistics.steps);
        // The sums may fall short of the run's totals, because steps after the last row belong to
        // no row. The allowance is one such step for each solver call.
        EXPECT_GE(accepted, statistics.steps - static_cast<long>(statistics.solverCalls));
        EXPECT_LE(rejected, statistics.failedSteps);
        EXPECT_LE(rhs, statistics.rhsEvaluations);
        // Cleared with the rows.
        bench.Prepare(0.0, 0.05, 3.0, {1.0, 0.0}, 1);
        // Checked after Prepare and before a new run, so what is tested is the clearing and not
        // the overwriting by new rows.
        EXPECT_FALSE(bench.target->RowDiagnostics(1).has_value());
    }
}

TEST(OdeController, ZenoBallEndsWithStepTooSmallNearItsAccumulationTime)
{
    // Restitution 1/2 from height 1: the bounces accumulate at 3 sqrt(2 / g).
    // The one-step methods follow the parabola exactly down to bounces far below the
    // tolerances; the multistep ones resolve bounces down to about their absolute
    // tolerance only, and restart at a lower order after every bounce, so they need
    // tighter tolerances to come as close.
    struct Case {
        int kind;
        double tolerance;
    };
    // Kinds 2 and 3 are the multistep methods and get 1e-9; the others reach the same bound with
    // 1e-6.
    const Case cases[] = {{0, 1e-6}, {1, 1e-6}, {2, 1e-9}, {3, 1e-9}, {4, 1e-6}};
    // The first fall takes sqrt(2 / g). Each later flight takes twice that time, scaled by the
    // restitution once per bounce: 1 + 2 (1/2 + 1/4 + ...) = 3.
    const double accumulation = 3.0 * std::sqrt(2.0 / Ball::g);
    for (const Case& c : cases) {
        SCOPED_TRACE(kinovo::SolverName(c.kind));
        Ball ball(0.5);
        Bench bench(ball.model);
        bench.controller->SetSolver(c.kind);
        bench.controller->SetTolerances(c.tolerance, c.tolerance);
        bench.Prepare(0.0, 0.05, 10.0, {1.0, 0.0}, 1);
        ASSERT_TRUE(bench.RunToEnd());
        EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::StepTooSmall);
        EXPECT_EQ(bench.observer.Count(SOdeMessage::StepTooSmall), 1);
        // The guard reports StepTooSmall first, and RunFinished still follows as the last message,
        // so an observer waiting for the end is released.
        EXPECT_EQ(bench.observer.Messages().back(), SOdeMessage::RunFinished);
        EXPECT_NEAR(bench.target->rows.back()[0], accumulation, 1e-4);
        EXPECT_GT(ball.bounces.size(), 10u);
        // The guard's end is the last record, at the last row.
        const std::vector<SRunEvent> records = bench.target->events.Records();
        // One record for each bounce and one more for the guard.
        ASSERT_EQ(records.size(), ball.bounces.size() + 1);
        EXPECT_EQ(records.back().kind, SRunEventKind::Guard);
        EXPECT_EQ(records.back().row, bench.target->rows.size() - 1);
        EXPECT_EQ(records.back().time, bench.target->rows.back()[0]);
    }
}

TEST(OdeController, TwoEventsOneNanosecondApartTripTheGuardOnlyAboveThatStep)
{
    // x rises through 1 at t = 1; the first transition sets it back by 1e-9, so it crosses
    // again 1e-9 later; the second moves it far away.
    struct Case {
        double minimumStep;
        SOdeRunEnd end;
        long events;
    };
    for (int kind : kKinds) {
        // The crossings lie 1e-9 apart. With a minimum step of 1e-8 the second is too close, so
        // the guard ends the run after one event. With 1e-10 both are taken and the run reaches
        // its end.
        for (const Case& c : {Case{1e-8, SOdeRunEnd::StepTooSmall, 1}, Case{1e-10, SOdeRunEnd::Finished, 2}}) {
            SCOPED_TRACE(testing::Message() << kinovo::SolverName(kind) << " minimum step " << c.minimumStep);
            auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "x"},
                                                              std::vector<std::string>{},
                                                              std::vector<std::string>{}, 1);
            model->ode = [](double, const double*, const double*, const double*, int, double* dxdt) {
                dxdt[0] = 1.0;
            };
            model->event = [](double, const double* x, const double*, const double*, int, double* value,
                              double* direction) {
                value[0] = x[0] - 1.0;
                direction[0] = 1.0;
            };
            int transitions = 0;
            model->trans = [&transitions](double, const double* x, const double*, const double*, int, int,
                                          double* newX) {
                // The first call puts x just below 1 so that it rises through 1 again. The second
                // puts it at -100, from where it gets to about -98 by t = 3 and cannot cross a
                // third time.
                newX[0] = ++transitions == 1 ? x[0] - 1e-9 : -100.0;
            };
            // Staying in the same mode is a valid transition. Returning 0 here would end the run
            // at the first event.
            model->nextMode = [](int, int d) { return d; };
            Bench bench(model);
            bench.controller->SetSolver(kind);
            bench.controller->SetMinStep(c.minimumStep);
            bench.Prepare(0.0, 0.05, 3.0, {0.0}, 1);
            ASSERT_TRUE(bench.RunToEnd());
            EXPECT_EQ(bench.controller->Statistics().end, c.end);
            EXPECT_EQ(bench.controller->Statistics().events, c.events);
            EXPECT_EQ(bench.observer.Count(SOdeMessage::StepTooSmall), c.end == SOdeRunEnd::StepTooSmall ? 1 : 0);
        }
    }
}

TEST(OdeController, EventFunctionSeesTheInputSignalsOfItsOwnPoint)
{
    // u = t, and the event is u passing 1.5; the state itself never changes.
    auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "x"},
                                                      std::vector<std::string>{},
                                                      std::vector<std::string>{"u"}, 1);
    // The input follows the time, so the event function is right only if u is computed anew for
    // the point being examined. With a value left from another point the root would not lie at
    // 1.5.
    model->insig = [](double t, const double*, const double*, int, double* u) { u[0] = t; };
    model->event = [](double, const double*, const double*, const double* u, int, double* value,
                      double* direction) {
        value[0] = u[0] - 1.5;
        // Direction 0 accepts a crossing either way, where 1 asks for a rising one and -1 for a
        // falling one.
        direction[0] = 0.0;
    };
    Bench bench(model);
    bench.Prepare(0.0, 0.05, 10.0, {0.0});
    ASSERT_TRUE(bench.RunToEnd());
    // No transition is listed for the event: the run ends there, normally.
    EXPECT_NEAR(bench.target->rows.back()[0], 1.5, 1e-9);
    EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Finished);
    EXPECT_EQ(bench.controller->Statistics().events, 1);
    EXPECT_EQ(bench.observer.Count(SOdeMessage::StepTooSmall), 0);
}

TEST(OdeController, TransitionContinuesInTheNextModeFromTheEventTime)
{
    auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "x"},
                                                      std::vector<std::string>{},
                                                      std::vector<std::string>{}, 1);
    model->ode = [](double, const double*, const double*, const double*, int d, double* dxdt) {
        // x rises at rate 1 in mode 1 and falls at rate 1 in mode 2, so the slope of the rows
        // shows which mode was integrated.
        dxdt[0] = d == 2 ? -1.0 : 1.0;
    };
    model->event = [](double, const double* x, const double*, const double*, int, double* value,
                      double* direction) {
        value[0] = x[0] - 1.0;
        direction[0] = 1.0;
    };
    // Set by the transition on the worker and read by the test thread afterwards.
    std::atomic<int> transitionMode{0};
    model->trans = [&](double, const double* x, const double*, const double*, int d, int, double* newX) {
        transitionMode = d;
        // The jump sets x to 11 at t = 1. Falling from there it is 11 - (t - 1) = 12 - t, the
        // value checked for the rows after the event.
        newX[0] = x[0] + 10.0;
    };
    model->nextMode = [](int event, int d) { return event == 1 && d == 1 ? 2 : 0; };
    Bench bench(model);
    bench.Prepare(0.0, 0.25, 3.0, {0.0}, 1);
    ASSERT_TRUE(bench.RunToEnd());
    // The transition is called with the mode the event happened in, not the mode that follows it.
    EXPECT_EQ(transitionMode, 1);

    const auto& rows = bench.target->rows;
    const auto& modes = bench.target->discStates;
    bool sawEvent = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double t = rows[i][0];
        // The margin keeps the event's own row on the mode 1 side even when the located time is
        // slightly above 1.
        if (t <= 1.0 + 1e-9) {
            EXPECT_EQ(modes[i], 1) << t;
            EXPECT_NEAR(rows[i][1], t, 1e-9) << t;
            sawEvent = sawEvent || std::fabs(t - 1.0) < 1e-9;
        } else {
            EXPECT_EQ(modes[i], 2) << t;
            EXPECT_NEAR(rows[i][1], 12.0 - t, 1e-9) << t;
        }
    }
    EXPECT_TRUE(sawEvent);
    // After the event the grid restarts at the event time: te + 0.25, ... up to 3.
    EXPECT_GT(rows.back()[0], 3.0 - 0.25 - 1e-9);
    EXPECT_LE(rows.back()[0], 3.0);
}

TEST(OdeController, NonFiniteDerivativeEndsTheRunWithOneLogLine)
{
    auto model = Decay();
    // Atomic because the worker reads it in the model while the test thread clears it for the last
    // run.
    std::atomic<bool> broken{true};
    model->ode = [&broken](double t, const double* x, const double*, const double*, int, double* dxdt) {
        dxdt[0] = broken && t > 1.0 ? std::numeric_limits<double>::quiet_NaN() : -x[0];
    };
    Bench bench(model);
    // One bench serves all the kinds, so each pass also shows that a failed run does not spoil the
    // one after it.
    for (int kind : kKinds) {
        SCOPED_TRACE(kinovo::SolverName(kind));
        ASSERT_TRUE(bench.controller->SetSolver(kind));
        bench.Prepare(0.0, 0.05, 10.0, {1.0});
        LogCapture log;
        ASSERT_TRUE(bench.RunToEnd());
        // However small the steps (down to the minimum step), the value stays not a
        // number after t = 1.
        const std::string text = log.Text();
        const std::string prefix = "Non-finite value in rhs[x] at t = ";
        // Searching backwards from position 0 can match only at the very start, so this is a
        // starts-with test. The number that follows is parsed from there below.
        ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        const double at = std::strtod(text.c_str() + prefix.size(), nullptr);
        EXPECT_GE(at, 1.0);
        // The solver retries with smaller steps before it gives up, so the reported time lies just
        // after t = 1. The bound of 1e-7 leaves room above the default minimum step of 1e-8.
        EXPECT_LT(at, 1.0 + 1e-7);
        EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::SolverFailed);
        // The steps shrink here too, but the cause is the bad value. The run must end as
        // SolverFailed and not be reported as the step-size guard.
        EXPECT_EQ(bench.observer.Count(SOdeMessage::StepTooSmall), 0);
        EXPECT_LE(bench.target->rows.back()[0], 1.0 + 1e-9);
        for (std::size_t i = 0; i < bench.target->rows.size(); ++i) {
            // The failed step must not leave a value that is not finite in the target.
            EXPECT_TRUE(std::isfinite(bench.target->rows[i][1]));
        }
    }

    // The controller is usable afterwards.
    broken = false;
    bench.Prepare(0.0, 0.05, 10.0, {1.0});
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(bench.target->rows.size(), 201u);
}

TEST(OdeController, ErrorInTheTransitionEndsTheRunAtTheEvent)
{
    auto model = std::make_shared<FunctionSimulation>(std::vector<std::string>{"t", "x"},
                                                      std::vector<std::string>{},
                                                      std::vector<std::string>{}, 1);
    model->ode = [](double, const double*, const double*, const double*, int, double* dxdt) {
        dxdt[0] = 1.0;
    };
    model->event = [](double, const double* x, const double*, const double*, int, double* value,
                      double* direction) {
        value[0] = x[0] - 1.0;
        direction[0] = 1.0;
    };
    model->trans = [](double, const double*, const double*, const double*, int, int, double*) {
        // Thrown on the worker, where an uncaught exception would end the process. The controller
        // has to catch it, log its text and finish the run.
        throw std::runtime_error("no state after this event");
    };
    // A mode other than 0 makes the controller call the transition; with 0 the run would end
    // normally before the error could occur.
    model->nextMode = [](int, int d) { return d; };
    Bench bench(model);
    bench.Prepare(0.0, 0.25, 3.0, {0.0}, 1);
    {
        LogCapture log;
        ASSERT_TRUE(bench.RunToEnd());
        // The solver was not chosen, so the log names ode45, the default kind 0. Comparing the
        // whole text also shows that the error is logged once.
        EXPECT_EQ(log.Text(), "ode45 failed at t = 1: the model raised an error: no state after this event\n");
    }
    const SOdeStatistics statistics = bench.controller->Statistics();
    EXPECT_EQ(statistics.end, SOdeRunEnd::SolverFailed);
    // The transition failed before a restart, so there is no second call.
    EXPECT_EQ(statistics.solverCalls, 1);
    // The last solver call is the one that found the event, from 0 up to the event point.
    const std::vector<double> lastT = bench.controller->LastT();
    ASSERT_EQ(lastT.size(), 6u);  // 0, 0.25, 0.5, 0.75, then the event point
    EXPECT_NEAR(lastT.back(), 1.0, 1e-9);
    EXPECT_NEAR(bench.target->rows.back()[0], 1.0, 1e-9);
    EXPECT_EQ(bench.observer.Messages().back(), SOdeMessage::RunFinished);
}

TEST(OdeController, FiniteTimeBlowUpEndsTheRunNearTheSingularity)
{
    for (int kind : kKinds) {
        SCOPED_TRACE(kinovo::SolverName(kind));
        auto model = Decay();
        model->ode = [](double, const double* x, const double*, const double*, int, double* dxdt) {
            // From x = 1 the solution is 1 / (1 - t), which has no value at t = 1 and cannot be
            // continued beyond it.
            dxdt[0] = x[0] * x[0];  // 1 / (1 - t)
        };
        Bench bench(model);
        bench.controller->SetSolver(kind);
        bench.Prepare(0.0, 0.05, 3.0, {1.0});
        ASSERT_TRUE(bench.RunToEnd());
        const SOdeRunEnd end = bench.controller->Statistics().end;
        // Which of the two ends occurs depends on the method: either the steps shrink to the
        // minimum or the solver itself fails. Both are accepted, and the StepTooSmall message must
        // agree with the end recorded.
        EXPECT_TRUE(end == SOdeRunEnd::StepTooSmall || end == SOdeRunEnd::SolverFailed);
        EXPECT_EQ(bench.observer.Count(SOdeMessage::StepTooSmall), end == SOdeRunEnd::StepTooSmall ? 1 : 0);
        EXPECT_LT(bench.target->rows.back()[0], 1.01);
    }
}

// An end off the grid normally gets its own row, but not when the whole run is shorter than one
// output step: 0.01 against 0.05. Then only Reset's row remains and the log says why.
TEST(OdeController, RunShorterThanOneStepIntegratesNothing)
{
    Bench bench(Decay());
    bench.Prepare(0.0, 0.05, 0.01, {1.0});
    LogCapture log;
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(log.Text(),
              "Nothing to integrate: the run from t = 0 to t = 0.01 is shorter than one output step (0.05)\n");
    EXPECT_EQ(bench.target->rows.size(), 1u);
    // The observer is still told that the run finished, although no row was added.
    EXPECT_EQ(bench.observer.Messages(), std::vector<SOdeMessage>{SOdeMessage::RunFinished});
    EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::NothingToIntegrate);
}

TEST(OdeController, TargetMadeForAnotherModelIsNotWrittenPastItsRows)
{
    Bench bench(Decay());
    bench.Prepare(0.0, 0.05, 1.0, {1.0});
    SDataSet other(0, 4);
    // Set after Prepare, so the run meets a target that was not laid out for this model: four
    // columns, where the model needs two, the time and one state.
    bench.controller->SetTarget(&other);
    LogCapture log;
    // A refused run still comes to its end, so a caller waiting for it does not hang.
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(log.Text(), "Unable to run: the target DataSet has 4 columns, the simulation needs 2\n");
    EXPECT_TRUE(other.rows.empty());
}

TEST(OdeController, StopIsHonouredWithinOneModelEvaluation)
{
    // Output points lie far apart, so only the model evaluations can see the stop.
    auto model = Decay();
    std::atomic<int> evaluations{0};
    model->ode = [&evaluations](double, const double* x, const double*, const double*, int, double* dxdt) {
        ++evaluations;
        // Slow evaluations keep the run inside the integrator long enough for the stop to arrive
        // there.
        std::this_thread::sleep_for(2ms);
        dxdt[0] = -x[0];
    };
    Bench bench(model);
    // The first output lies 1000 time units away, so the run adds no row before the stop.
    bench.Prepare(0.0, 1000.0, 1e6, {1.0});
    ASSERT_TRUE(bench.controller->Run());
    EXPECT_EQ(bench.controller->State(), SOdeState::Running);
    // Waiting for a few evaluations makes sure that the stop meets a run inside the solver and not
    // one about to start.
    while (evaluations < 3) {
        std::this_thread::sleep_for(1ms);
    }
    LogCapture log;
    EXPECT_TRUE(bench.controller->Stop());
    EXPECT_EQ(log.Text(), "");
    // Stop waits for the worker, so the state is already Idle when it returns.
    EXPECT_EQ(bench.controller->State(), SOdeState::Idle);
    ASSERT_TRUE(bench.observer.WaitFor(SOdeMessage::RunFinished));
    // No RowAdded comes before the two messages, and RunStopped precedes RunFinished.
    EXPECT_EQ(bench.observer.Messages(),
              (std::vector<SOdeMessage>{SOdeMessage::RunStopped, SOdeMessage::RunFinished}));
    EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Stopped);
}

TEST(OdeController, StopAtAnOutputPointKeepsThatRow)
{
    Bench bench(Decay());
    // On the third row the observer (on the worker) lets a Stop from another thread land
    // before it returns, as a Stop arriving at that moment from the GUI would.
    struct StopOnThirdRow : SOdeObserver {
        // An observer between the controller and the bench's own. It counts rows, starts the stop
        // at the third and passes each message on, so the bench still records them all.
        SOdeController* controller = nullptr;
        RecordingObserver* forward = nullptr;
        std::thread stopper;
        int rows = 0;
        void OdeNotify(SOdeMessage message, int rowCount) override
        {
            if (message == SOdeMessage::RowAdded && ++rows == 3) {
                std::atomic<bool> calling{false};
                // Stop waits for the worker, and this code runs on the worker, so calling it here
                // directly would make the thread wait for itself.
                stopper = std::thread([this, &calling] {
                    calling = true;
                    controller->Stop();
                });
                // The flag lives in this block and the new thread refers to it. Waiting until it
                // is set keeps it alive for the thread's last use of it.
                while (!calling) {
                    std::this_thread::yield();
                }
                // The pause gives Stop time to set its request, so that the request is already
                // there when the observer returns.
                std::this_thread::sleep_for(20ms);  // Stop sets the request at once
            }
            forward->OdeNotify(message, rowCount);
        }
    } stopper;
    stopper.controller = bench.controller.get();
    stopper.forward = &bench.observer;
    bench.controller->SetNotifyWindow(&stopper);
    bench.Prepare(0.0, 0.05, 10.0, {1.0});
    LogCapture log;
    ASSERT_TRUE(bench.RunToEnd());
    // A std::thread destroyed while still joinable ends the process, so the helper is joined
    // before the struct goes out of scope.
    stopper.stopper.join();
    EXPECT_EQ(log.Text(), "");
    // The third output row was already in the target when the stop arrived. It is kept, and no
    // fourth output row follows.
    EXPECT_EQ(bench.target->rows.size(), 4u);  // row 0 and the three output rows
    EXPECT_EQ(bench.observer.Count(SOdeMessage::RunStopped), 1);
    EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Stopped);
}

TEST(OdeController, DestroyingARunningControllerEndsItsWorker)
{
    auto model = Decay();
    model->ode = [](double, const double* x, const double*, const double*, int, double* dxdt) {
        // 1000 / 0.05 is 20000 output rows with a sleep in each evaluation, so the run is still
        // going when the controller is destroyed.
        std::this_thread::sleep_for(1ms);
        dxdt[0] = -x[0];
    };
    std::weak_ptr<SSimulation> watch;
    LogCapture log;
    {
        Bench bench(model);
        watch = bench.simulation;
        bench.Prepare(0.0, 0.05, 1000.0, {1.0});
        ASSERT_TRUE(bench.controller->Run());
        ASSERT_TRUE(bench.observer.WaitFor(SOdeMessage::RowAdded));
        // Destroys the controller in the middle of the run. It has to end the worker first, and
        // RunFinished must have reached the observer by the time this returns.
        bench.controller.reset();
        EXPECT_GE(bench.observer.Count(SOdeMessage::RunFinished), 1);
    }
    EXPECT_EQ(log.Text(), "");
    // Drops the test's own reference, the last one left once the bench is gone. If the model still
    // lived, a worker would be holding it.
    model.reset();
    EXPECT_TRUE(watch.expired());
}

// Library models ---------------------------------------------------------------------

std::string FixtureLibrary(const char* name)
{
    return std::string(KINOVO_FIXTURE_LIBS) + "/" + name + ".so";
}

std::shared_ptr<SSimulationDLL> LoadLibraryModel(const std::string& path)
{
    auto model = std::make_shared<SSimulationDLL>();
    // Takes whatever loading writes to the log, so it does not mix with the test output.
    LogCapture quiet;
    EXPECT_TRUE(model->Load(path)) << path;
    return model;
}

// The mode switch from 1 to 2 at x = 1 with a jump of 10, this time in a loaded library. The rows
// must follow t up to the event and 12 - t after it.
TEST(OdeControllerLibrary, StateMatrixMapsTheEventToTheNextMode)
{
    Bench bench(LoadLibraryModel(FixtureLibrary("controller_mode_switch")));
    EXPECT_EQ(bench.controller->EventSlots(), 2);
    bench.Prepare(0.0, 0.25, 3.0, {0.0}, 1);
    ASSERT_TRUE(bench.RunToEnd());
    const auto& rows = bench.target->rows;
    const auto& modes = bench.target->discStates;
    ASSERT_GT(rows.size(), 10u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double t = rows[i][0];
        EXPECT_EQ(modes[i], t <= 1.0 + 1e-9 ? 1 : 2) << t;
        EXPECT_NEAR(rows[i][1], t <= 1.0 + 1e-9 ? t : 12.0 - t, 1e-9) << t;
    }
    EXPECT_EQ(bench.controller->Statistics().events, 1);
    EXPECT_EQ(bench.controller->Statistics().end, SOdeRunEnd::Finished);
}

TEST(OdeControllerLibrary, KillAbandonsAModelThatNeverReturnsAndStaysUsable)
{
    const std::string path = FixtureLibrary("controller_stuck_ode");
    std::shared_ptr<SSimulationDLL> model = LoadLibraryModel(path);
    // The fixture's own switches, in the instance the simulation loaded (each load maps a
    // private copy of the file, so the path alone does not reach it).
    void* handle = model->library;
    // The checks stop the test here, because the symbols are looked up in this handle and then
    // called through the pointers.
    ASSERT_NE(handle, nullptr);
    auto release = reinterpret_cast<void (*)()>(dlsym(handle, "fixture_release"));
    auto entered = reinterpret_cast<int (*)()>(dlsym(handle, "fixture_entered"));
    ASSERT_NE(release, nullptr);
    ASSERT_NE(entered, nullptr);

    // A weak reference does not keep the model alive, so it shows when the last owner, the
    // abandoned worker included, has let go.
    std::weak_ptr<SSimulation> watch = model;
    {
        Bench bench(model);
        // From here on the test holds no strong reference of its own; otherwise the final expiry
        // check could not succeed.
        model.reset();
        const double hang[] = {1.0};
        // The parameter decides what the fixture does: 1 makes the right-hand side block, and 0
        // lets it run normally.
        bench.controller->SetParams(hang);
        bench.Prepare(0.0, 0.05, 1.0, {1.0});
        ASSERT_TRUE(bench.controller->Run());
        // Stop must meet a worker that is already stuck inside the model, so the test waits until
        // the fixture reports that it was entered.
        while (entered() == 0) {
            std::this_thread::sleep_for(1ms);
        }
        {
            // Each call has its own capture, so each text holds the messages of that call alone.
            LogCapture log;
            // Stop returns true even though the worker did not respond; the timeout shows only in
            // the log.
            EXPECT_TRUE(bench.controller->Stop());
            EXPECT_EQ(log.Text(), "The simulation thread didn't respond to Stop within the time limit\n"
                                  "You can wait for a while to see if it stops or you could try KillSimulation\n");
        }
        {
            LogCapture log;
            // Kill does not end the stuck thread by force. It gives the thread up, starts a fresh
            // worker and leaves the old one inside the model until the model returns.
            EXPECT_TRUE(bench.controller->Kill());
            EXPECT_EQ(log.Text(), "A nice termination of the thread was not possible within the timelimit\n"
                                  "Terminating simulation thread\n"
                                  "The abandoned thread still runs inside the model until it returns or Kinovo ends\n"
                                  "1 abandoned simulation thread still runs\n");
        }
        EXPECT_EQ(bench.controller->State(), SOdeState::Idle);

        // A fresh worker runs the same library normally.
        const double go[] = {0.0};
        bench.controller->SetParams(go);
        bench.Prepare(0.0, 0.05, 1.0, {1.0});
        ASSERT_TRUE(bench.RunToEnd());
        // 1 / 0.05 = 20 output rows and the start row.
        EXPECT_EQ(bench.target->rows.size(), 21u);
        EXPECT_NEAR(bench.target->rows.back()[1], std::exp(-1.0), 1e-5);
        EXPECT_EQ(bench.observer.Count(SOdeMessage::RunFinished), 1) << "the abandoned run stays silent";
    }
    // The abandoned worker still holds the simulation, and with it the library.
    EXPECT_FALSE(watch.expired());
    // Lets the stuck call return. The function pointer is still valid because the abandoned worker
    // keeps the simulation, and so the library, loaded.
    release();
    // The worker ends some time after the release, so the test polls, with a limit that turns a
    // worker that never ends into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!watch.expired() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(watch.expired()) << "the abandoned worker ends once the model returns";
    EXPECT_EQ(SOdeController::AbandonedThreadsRunning(), 0);
}

} // namespace

TEST(OdeControllerLibrary, BallBouncesUntilTheGuardWhetherTheBounceKeepsTheHeightOrSetsItToZero)
{
    // g = 9.81, e = 0.8 from h = 1: the bounces accumulate at sqrt(2 / g) (1 + e) / (1 - e).
    // Keeping the located height starts each flight a rounding error off the floor, often
    // below it, and the first step of a restart may be longer than the whole flight.
    const double accumulation = std::sqrt(2.0 / 9.81) * 1.8 / 0.2;
    // The two libraries differ in the height they give the ball at a bounce, zero or the located
    // one. Both have to reach the same end.
    const std::string libraries[] = {
        std::string(KINOVO_FIXTURE_LIBS) + "/../examples/bouncing_ball.so",
        FixtureLibrary("controller_ball_keeps_height"),
    };
    for (const std::string& library : libraries) {
        for (int kind : kKinds) {
            SCOPED_TRACE(testing::Message() << library << " " << kinovo::SolverName(kind));
            Bench bench(LoadLibraryModel(library));
            const double params[] = {9.81, 0.8, 0.1};
            bench.controller->SetParams(params);
            bench.controller->SetSolver(kind);
            // Tight for both kinds of method, since the flights near the accumulation time are
            // very low and a looser absolute tolerance would swamp them.
            bench.controller->SetTolerances(1e-10, 1e-10);
            bench.Prepare(0.0, 0.05, 10.0, {1.0, 0.0}, 1);
            ASSERT_TRUE(bench.RunToEnd());
            const SOdeStatistics statistics = bench.controller->Statistics();
            EXPECT_EQ(statistics.end, SOdeRunEnd::StepTooSmall);
            // A flight lasts 0.8 times the one before, so after 40 bounces it still takes about
            // 1.2e-4. A guard that ended the run by then would act far too early.
            EXPECT_GT(statistics.events, 40);
            const auto& rows = bench.target->rows;
            // The one-step methods follow every flight exactly; the multistep ones restart at
            // order one after each bounce and lose a little of every short flight.
            const bool multistep = kind == 2 || kind == 3;
            // For these values the accumulation time is 0.4515 * 9, about 4.064, well before the
            // run's end at 10, so the guard and not the end time has to stop the run.
            EXPECT_NEAR(rows.back()[0], accumulation, multistep ? 1e-4 : 1e-6);
            // Starts at 0, the floor, so only heights below it change the value. The check after
            // the loop allows a dip of less than 1e-6, enough for the rounding error of a restart.
            double lowest = 0.0;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                lowest = std::min(lowest, rows[i][1]);
            }
            EXPECT_GT(lowest, -1e-6);
        }
    }
}
