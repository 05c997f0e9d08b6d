#include "simulation/solvers/GridIntegrator.h"

#include "simulation/solvers/EventStart.h"
#include "simulation/solvers/StepSizeGuard.h"

#include <algorithm>

namespace kinovo {

namespace {

class CallRecorder {
public:
    CallRecorder(SolverCall& call, int n, const OutputHook& hook) : call(call), n(n), hook(hook) {}

    void Record(double t, const double* y)
    {
        call.T.push_back(t);
        call.Y.insert(call.Y.end(), y, y + n);
    }

    // Records an output point and offers it to the hook; true when the hook asks to stop.
    bool Output(double t, const double* y)
    {
        Record(t, y);
        return hook && hook(t, y);
    }

private:
    SolverCall& call;
    int n;
    const OutputHook& hook;
};

} // namespace

SolverCall IntegrateOnGrid(OdeSolver& solver, OdeSystem& system, std::span<const double> grid,
                           std::span<const double> y0, const GridSettings& settings,
                           const OutputHook& hook)
{
    SolverCall call;
    const int n = system.Dimension();
    CallRecorder recorder(call, n, hook);
    recorder.Record(grid.front(), y0.data());

    // The integrator is started afresh where a stretch ends early (EventStart); its
    // statistics are summed over the stretches.
    EventStart events(system);
    SolverStatistics earlier;
    double stretchStart = grid.front();
    double stretchEnd = grid.back();
    auto statistics = [&] {
        SolverStatistics total = earlier;
        total += solver.Statistics();
        total.rhsEvaluations += events.ProbeEvaluations();
        return total;
    };
    double lastStep = 0.0;
    auto diagnose = [&] {
        if (settings.diagnostics) {
            settings.diagnostics({lastStep, solver.Order(), statistics()});
        }
    };
    auto finish = [&](CallEnd end) {
        call.end = end;
        if (end == CallEnd::Failed) {
            call.failedAt = solver.Time();
            call.reason = solver.FailureReason();
            call.nonFiniteComponent = solver.LastNonFinite().component;
            call.nonFiniteAt = solver.LastNonFinite().t;
            if (call.reason.empty() && call.nonFiniteComponent >= 0) {
                call.reason = "the model returned a non-finite derivative";
            }
        }
        call.statistics = statistics();
        return call;
    };
    auto start = [&](double t0, const double* state) {
        if (events.Prepare(t0, state, settings.solver.maxStep, settings.surfaceBand) == EventStart::Probe::Stopped) {
            return StepOutcome::Stopped;
        }
        stretchStart = t0;
        stretchEnd = std::min(events.Horizon(), grid.back());
        return solver.Start(events, t0, state, stretchEnd, settings.solver);
    };

    // The point reached is the last output; the guard's index is the one after the model's.
    // Steps that shrank to avoid non-finite derivatives end the call as that failure.
    auto endTooSmall = [&] {
        diagnose();
        if (recorder.Output(solver.Time(), solver.State())) {
            return finish(CallEnd::Stopped);
        }
        if (solver.LastNonFinite().component >= 0) {
            return finish(CallEnd::Failed);
        }
        call.IE = {system.EventFunctionCount() + 1};
        return finish(CallEnd::StepTooSmall);
    };
    auto endOf = [](StepOutcome outcome) {
        return outcome == StepOutcome::Stopped ? CallEnd::Stopped : CallEnd::Failed;
    };

    StepOutcome outcome = start(grid.front(), y0.data());
    if (outcome != StepOutcome::Stepped) {
        return finish(endOf(outcome));
    }

    StepSizeGuard guard(settings.minimumStep);
    guard.Start(grid.front());
    std::vector<double> y(static_cast<std::size_t>(n));
    std::size_t next = 1;
    for (;;) {
        solver.ForgetNonFinite();
        const double stepFrom = solver.Time();
        outcome = solver.Advance();
        if (outcome == StepOutcome::Stopped || outcome == StepOutcome::Failed) {
            return finish(endOf(outcome));
        }
        const double reached = solver.Time();
        lastStep = reached - stepFrom;
        const int asked = outcome == StepOutcome::Stepped ? system.StepAccepted(reached, solver.State()) : 0;
        if (asked < 0) {
            return finish(CallEnd::Stopped);
        }
        const bool event = outcome == StepOutcome::Event || asked > 0;
        while (next < grid.size() && (event ? grid[next] < reached : grid[next] <= reached)) {
            if (!solver.Interpolate(grid[next], y.data())) {
                y.assign(solver.State(), solver.State() + n);
            }
            diagnose();
            if (recorder.Output(grid[next], y.data())) {
                return finish(CallEnd::Stopped);
            }
            ++next;
        }
        if (event) {
            if (guard.EventTooSoon(reached)) {
                return endTooSmall();
            }
            diagnose();
            if (recorder.Output(reached, solver.State())) {
                return finish(CallEnd::Stopped);
            }
            call.IE = asked > 0 ? std::vector<int>{asked} : solver.LocatedEvents();
            return finish(CallEnd::Event);
        }
        if (next == grid.size()) {
            return finish(CallEnd::GridDone);
        }
        // A stretch that ends early: the integration goes on from its end, with the
        // method's history where it can keep it, else started afresh. The step that lands
        // there may be cut short and does not count for the guard, but the stretch does.
        if (reached >= stretchEnd) {
            if (reached - stretchStart < settings.minimumStep) {
                return endTooSmall();
            }
            stretchStart = reached;
            stretchEnd = grid.back();
            if (!solver.ExtendTo(stretchEnd)) {
                y.assign(solver.State(), solver.State() + n);
                earlier += solver.Statistics();
                outcome = start(reached, y.data());
                if (outcome != StepOutcome::Stepped) {
                    return finish(endOf(outcome));
                }
            }
            guard.Resume(reached);
            continue;
        }
        // The step that lands on the end point may be cut short; it does not count.
        if (guard.StepTooSmall(reached)) {
            return endTooSmall();
        }
    }
}

} // namespace kinovo
