#include "simulation/OdeController.h"

#include "simulation/StiffnessHint.h"
#include "simulation/solvers/GridIntegrator.h"
#include "simulation/solvers/OutputGrid.h"
#include "simulation/solvers/ProportionalTolerances.h"
#include "simulation/solvers/SolverFactory.h"
#include "simulation/solvers/SundialsContext.h"
#include "support/Log.h"
#include "support/NumberTexts.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>

namespace kinovo {

namespace {

constexpr auto kGracePeriod = std::chrono::milliseconds(300);
constexpr int kNoSolver = 5;

// A relative tolerance finer than double precision can resolve: the run uses the finest
// one instead and says so.
double ResolvableRelTol(double relTol)
{
    if (relTol >= kFinestRelTol) {
        return relTol;
    }
    LogLine("RelTol " + MessageNumber(relTol) + " is below what double precision can resolve: the run uses " +
            MessageNumber(kFinestRelTol));
    return kFinestRelTol;
}

// The name of state `index` (from 0, without the time), or its number.
std::string StateName(const SSimulation& simulation, int index)
{
    const auto position = static_cast<std::size_t>(index) + 1;
    return position < simulation.stateNames.size() ? simulation.stateNames[position] : std::to_string(index);
}

// Below-normal priority for the calling thread; Linux applies a nice value per thread.
void LowerThisThreadsPriority()
{
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (errno == 0) {
        setpriority(PRIO_PROCESS, tid, std::min(current + 5, 19));
    }
}

} // namespace

std::string AbandonedThreadsText(int count)
{
    if (count <= 0) {
        return "no abandoned simulation thread still runs";
    }
    return std::to_string(count) + (count == 1 ? " abandoned simulation thread still runs"
                                               : " abandoned simulation threads still run");
}

// Everything one worker thread touches. The controller and the thread share it, so a
// worker abandoned by Kill keeps it (and through it the simulation) alive until it ends.
struct OdeWorker {
    std::shared_ptr<SSimulation> simulation;
    int n = 0;
    int m = 0;
    int k = 0;
    int eventCount = 0;  // the model's events, without the guard

    // Handshake: the two auto-reset events and the run state, under `mutex`; `changed`
    // wakes the worker and every wait for a state.
    std::mutex mutex;
    std::condition_variable changed;
    bool startSignalled = false;
    bool quitSignalled = false;
    RunRequest pending;
    std::atomic<SOdeState> state{SOdeState::NoThread};
    std::atomic<SOdeCommand> command{SOdeCommand::NoCommand};

    // Once abandoned the worker never touches the target or the observer again; both are
    // only used under `outputMutex`, which Abandon takes to set the flag.
    std::mutex outputMutex;
    std::atomic<bool> abandoned{false};
    SOdeObserver* observer = nullptr;

    // Under `mutex`: the thread has returned; it is counted among the abandoned threads
    // that still run (Abandon counts it only while it has not returned).
    bool exited = false;
    bool countedAbandoned = false;

    // Results, under `mutex`.
    std::vector<double> lastT;
    std::vector<double> lastY;
    SOdeStatistics statistics;

    void SetState(SOdeState value)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            state = value;
        }
        changed.notify_all();
    }

    // Waits at most `limit` for the state to satisfy `done`; true when it does.
    template <typename Predicate>
    bool WaitFor(std::chrono::milliseconds limit, Predicate done)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return done(state.load()); });
    }

    // Appends [t, y] to the target (when there is one) and reports the row; false once the
    // worker has been abandoned, which ends the run.
    // `diagnostics`, when given, are the solver's for the row, stored before it is reported.
    bool OutputRow(SStateSet* target, double t, const double* y, int discState, SOdeStatistics& statistics,
                   const SStateSet::Diagnostics* diagnostics = nullptr)
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        if (abandoned) {
            return false;
        }
        if (target != nullptr) {
            target->AppendRow(t, y, discState);
            if (diagnostics != nullptr) {
                target->AppendDiagnostics(target->rows.size() - 1, *diagnostics);
            }
            ++statistics.rows;
            if (observer != nullptr) {
                observer->OdeNotify(SOdeMessage::RowAdded, RowCount(target));
            }
        }
        return true;
    }

    // Records where an event (or the end of the run) happened, at the target's last row.
    void OutputEvent(SStateSet* target, SRunEvent record)
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        if (abandoned || target == nullptr || target->rows.empty()) {
            return;
        }
        record.row = target->rows.size() - 1;
        target->events.Append(record);
    }

    // `target`: the run's target, for the row count the report carries.
    void Notify(SOdeMessage message, const SStateSet* target)
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        if (!abandoned && observer != nullptr) {
            observer->OdeNotify(message, RowCount(target));
        }
    }

    static int RowCount(const SStateSet* target)
    {
        return target == nullptr ? 0 : static_cast<int>(std::min<std::size_t>(target->rows.size(), 0x7fffffff));
    }
};

namespace {

// The model function of a run: derivatives and event functions of the simulation in the
// current discrete state, with the run's parameter and input-signal buffers, honouring a
// stop request at every evaluation.
class ModelFunction final : public OdeSystem {
public:
    ModelFunction(OdeWorker& worker, const RunRequest& request)
        : worker(worker), simulation(*worker.simulation), target(request.target), params(request.params),
          inputs(static_cast<std::size_t>(std::max(worker.k, 1)), 0.0)
    {
        params.resize(static_cast<std::size_t>(std::max(worker.m, 1)), 0.0);
    }

    int Dimension() const override { return worker.n; }
    int EventFunctionCount() const override { return worker.eventCount; }

    bool Derivatives(double t, const double* y, double* dydt) override
    {
        return Call([&] {
            simulation.Insig(t, y, params.data(), discState, inputs.data());
            simulation.Ode(t, y, params.data(), inputs.data(), discState, dydt);
        });
    }

    // The input signals are computed for this very point, so an event function that uses
    // them sees the same values the derivatives would.
    bool Events(double t, const double* y, double* value, double* direction) override
    {
        return Call([&] {
            simulation.Insig(t, y, params.data(), discState, inputs.data());
            simulation.Event(t, y, params.data(), inputs.data(), discState, value, direction);
        });
    }

    // The state after event `event` at (te, xe), from the simulation's Trans.
    bool Transition(double te, const double* xe, int event, double* xNew)
    {
        return Call([&] {
            simulation.Insig(te, xe, params.data(), discState, inputs.data());
            simulation.Trans(te, xe, params.data(), inputs.data(), discState, event, xNew);
        });
    }

    int StepAccepted(double t, const double* y) override
    {
        int asked = 0;
        return Call([&] { asked = simulation.StepAccepted(t, y); }) ? asked : -1;
    }

    // The model's own start of a run (an FMU's initialisation); y0 may change.
    bool Begin(const RunRequest& request, std::vector<double>& y0)
    {
        return Call([&] { simulation.BeginRun(request.tStart, request.tFinal, request.relTol, y0.data(), params.data()); });
    }

    // One step of a model that advances itself; `ended` when it ended the run.
    bool Advance(double t, double h, double* y, bool& ended)
    {
        return Call([&] { ended = !simulation.AdvanceBy(t, h, y); });
    }

    // The output function: one row per output point, then the stop request.
    bool Output(double t, const double* y, SStateSet* target, SOdeStatistics& statistics,
                const SStateSet::Diagnostics* diagnostics = nullptr)
    {
        return !worker.OutputRow(target, t, y, discState, statistics, diagnostics) || !Proceed();
    }

    // False when the run must end now: an abandoned worker, or a stop request (honoured
    // here, once: the command is cleared, the state becomes Stopping, RunStopped is sent).
    bool Proceed()
    {
        if (worker.abandoned || stopHonoured || !modelError.empty()) {
            return false;
        }
        if (worker.command == SOdeCommand::StopRequest) {
            stopHonoured = true;
            worker.command = SOdeCommand::NoCommand;
            worker.SetState(SOdeState::Stopping);
            worker.Notify(SOdeMessage::RunStopped, target);
            return false;
        }
        return true;
    }

    int discState = 0;
    bool stopHonoured = false;
    std::string modelError;  // an exception the model raised

private:
    template <typename Body>
    bool Call(Body body)
    {
        if (!Proceed()) {
            return false;
        }
        try {
            body();
        } catch (const std::exception& error) {
            modelError = error.what();
            return false;
        } catch (...) {
            modelError = "unknown error";
            return false;
        }
        return !worker.abandoned;
    }

    OdeWorker& worker;
    SSimulation& simulation;
    const SStateSet* target;
    std::vector<double> params;
    std::vector<double> inputs;
};

void Store(OdeWorker& worker, const SolverCall& call, const SOdeStatistics& statistics)
{
    std::lock_guard<std::mutex> lock(worker.mutex);
    worker.lastT = call.T;
    worker.lastY = call.Y;
    worker.statistics = statistics;
}

void Finish(OdeWorker& worker, SOdeStatistics& statistics, SOdeRunEnd end)
{
    statistics.end = end;
    std::lock_guard<std::mutex> lock(worker.mutex);
    worker.statistics = statistics;
}

// Kind 5: a model without states gets one row per grid point. The start is left out when
// the target's last row already holds it (the row a reset or the previous run put
// there), as the solvers' output leaves it out: one row per time.
void RunWithoutSolver(OdeWorker& worker, const RunRequest& request, const std::vector<double>& grid,
                      SOdeStatistics& statistics)
{
    const SStateSet* target = request.target;
    const bool startListed = target != nullptr && !target->rows.empty() && target->rows.back()[0] == grid.front();
    for (std::size_t i = startListed ? 1 : 0; i < grid.size(); ++i) {
        if (!worker.OutputRow(request.target, grid[i], nullptr, request.discState, statistics)) {
            return;
        }
    }
    SolverCall call;
    call.T = grid;
    Store(worker, call, statistics);
}

void LogModelError(const std::string& who, double at, const ModelFunction& model)
{
    LogLine(who + " failed at t = " + MessageNumber(at) + ": the model raised an error: " + model.modelError);
}

// A model that advances itself (a co-simulation FMU) from one output time to the next.
void RunSelfAdvancing(OdeWorker& worker, const RunRequest& request, const std::vector<double>& grid,
                      SOdeStatistics& statistics)
{
    ModelFunction model(worker, request);
    model.discState = request.discState;
    std::vector<double> y = request.initialState;
    y.resize(static_cast<std::size_t>(worker.n), 0.0);
    const auto ended = [&](SOdeRunEnd end) {
        SolverCall call;
        call.T = grid;
        Store(worker, call, statistics);
        Finish(worker, statistics, end);
    };
    const auto failed = [&](double at) {
        if (!model.modelError.empty()) {
            LogModelError("The model", at, model);
            ended(SOdeRunEnd::SolverFailed);
        } else {
            ended(SOdeRunEnd::Stopped);
        }
    };
    if (!model.Begin(request, y)) {
        failed(grid.front());
        return;
    }
    for (std::size_t i = 1; i < grid.size(); ++i) {
        bool finished = false;
        if (!model.Advance(grid[i - 1], grid[i] - grid[i - 1], y.data(), finished)) {
            failed(grid[i - 1]);
            return;
        }
        if (finished) {
            ended(SOdeRunEnd::Finished);
            return;
        }
        ++statistics.steps;
        if (model.Output(grid[i], y.data(), request.target, statistics)) {
            ended(SOdeRunEnd::Stopped);
            return;
        }
    }
    ended(SOdeRunEnd::Finished);
}

void PerformRun(OdeWorker& worker, const RunRequest& request, SUNContext context)
{
    SOdeStatistics statistics;
    statistics.solverKind = worker.n == 0 ? kNoSolver : request.solverKind;
    std::vector<double> grid = OutputGrid(request.tStart, request.dt, request.tFinal);
    if (grid.size() < 2) {
        if (grid.empty()) {
            LogLine("Nothing to integrate: there are no output times from t = " + MessageNumber(request.tStart) +
                    " to t = " + MessageNumber(request.tFinal) + " with the step " + MessageNumber(request.dt));
        } else {
            LogLine("Nothing to integrate: the run from t = " + MessageNumber(request.tStart) + " to t = " +
                    MessageNumber(request.tFinal) + " is shorter than one output step (" + MessageNumber(request.dt) + ")");
        }
        Finish(worker, statistics, SOdeRunEnd::NothingToIntegrate);
        return;
    }
    // A row is copied with the target's width; a target made for another model would be
    // read past the end of the state vector.
    if (request.target != nullptr && request.target->columnCount != worker.n + 1) {
        LogLine("Unable to run: the target DataSet has " + std::to_string(request.target->columnCount) +
                " columns, the simulation needs " + std::to_string(worker.n + 1));
        Finish(worker, statistics, SOdeRunEnd::NothingToIntegrate);
        return;
    }
    grid = OutputGridToEnd(request.tStart, request.dt, request.tFinal);
    if (worker.simulation->AdvancesItself()) {
        statistics.solverKind = kNoSolver;
        RunSelfAdvancing(worker, request, grid, statistics);
        return;
    }
    if (worker.n == 0) {
        RunWithoutSolver(worker, request, grid, statistics);
        Finish(worker, statistics, SOdeRunEnd::Finished);
        return;
    }

    const auto solver = CreateOdeSolver(request.solverKind, context);
    ModelFunction model(worker, request);
    model.discState = request.discState;
    GridSettings settings;
    settings.solver = {request.absTol, ResolvableRelTol(request.relTol), request.dt};
    settings.minimumStep = request.minStep;
    // Each row's diagnostics: the solver's state at the output point and its counts since
    // the row before, over the calls of the run (statistics holds the earlier calls').
    StepDiagnostics atOutput;
    SOdeStatistics atLastRow;
    settings.diagnostics = [&](const StepDiagnostics& diagnostics) { atOutput = diagnostics; };
    const OutputHook hook = [&](double t, const double* y) {
        const long steps = statistics.steps + atOutput.statistics.steps;
        const long failed = statistics.failedSteps + atOutput.statistics.failedSteps;
        const long rhs = statistics.rhsEvaluations + atOutput.statistics.rhsEvaluations;
        const SStateSet::Diagnostics diagnostics{atOutput.stepSize, atOutput.order, steps - atLastRow.steps,
                                                 failed - atLastRow.failedSteps, rhs - atLastRow.rhsEvaluations};
        atLastRow.steps = steps;
        atLastRow.failedSteps = failed;
        atLastRow.rhsEvaluations = rhs;
        return model.Output(t, y, request.target, statistics, &diagnostics);
    };

    std::vector<double> y0 = request.initialState;
    y0.resize(static_cast<std::size_t>(worker.n), 0.0);
    std::vector<double> xNew(static_cast<std::size_t>(worker.n));
    std::vector<double> located(static_cast<std::size_t>(worker.eventCount));
    std::vector<double> directions(located.size());
    const auto endRecord = [&](SRunEventKind kind, double at) {
        worker.OutputEvent(request.target, {0, at, 0, model.discState, model.discState, kind});
    };
    const auto modelFailed = [&](double at) {
        LogModelError(std::string(solver->Name()), at, model);
        endRecord(SRunEventKind::Failure, at);
        Finish(worker, statistics, SOdeRunEnd::SolverFailed);
    };
    if (!model.Begin(request, y0)) {
        if (!model.modelError.empty()) {
            modelFailed(request.tStart);
        } else {
            Finish(worker, statistics, SOdeRunEnd::Stopped);
        }
        return;
    }
    for (;;) {
        const SolverCall call = IntegrateOnGrid(*solver, model, grid, y0, settings, hook);
        statistics.steps += call.statistics.steps;
        statistics.failedSteps += call.statistics.failedSteps;
        statistics.rhsEvaluations += call.statistics.rhsEvaluations;
        statistics.jacobianEvaluations += call.statistics.jacobianEvaluations;
        ++statistics.solverCalls;
        Store(worker, call, statistics);
        if (worker.abandoned) {
            return;
        }
        if (!model.modelError.empty()) {
            modelFailed(call.T.back());
            return;
        }

        switch (call.end) {
        case CallEnd::GridDone:
            Finish(worker, statistics, SOdeRunEnd::Finished);
            return;
        case CallEnd::Stopped:
            Finish(worker, statistics, SOdeRunEnd::Stopped);
            return;
        case CallEnd::StepTooSmall:
            endRecord(SRunEventKind::Guard, call.T.back());
            worker.Notify(SOdeMessage::StepTooSmall, request.target);
            Finish(worker, statistics, SOdeRunEnd::StepTooSmall);
            return;
        case CallEnd::Failed:
            if (call.nonFiniteComponent >= 0) {
                LogLine("Non-finite value in rhs[" + StateName(*worker.simulation, call.nonFiniteComponent) +
                        "] at t = " + MessageNumber(call.nonFiniteAt));
            } else {
                LogLine(std::string(solver->Name()) + " failed at t = " + MessageNumber(call.failedAt) + ": " +
                        call.reason);
            }
            endRecord(SRunEventKind::Failure, call.failedAt);
            Finish(worker, statistics, SOdeRunEnd::SolverFailed);
            return;
        case CallEnd::Event:
            break;
        }

        ++statistics.events;
        const double te = call.T.back();
        const int event = call.IE.back();
        const auto eventRecord = [&](int modeAfter) {
            worker.OutputEvent(request.target, {0, te, event, model.discState, modeAfter, SRunEventKind::Event});
        };
        if (te >= grid.back()) {
            eventRecord(model.discState);
            Finish(worker, statistics, SOdeRunEnd::Finished);
            return;
        }
        const int nextMode = worker.simulation->NextMode(event, model.discState);
        if (nextMode == 0) {
            eventRecord(model.discState);
            Finish(worker, statistics, SOdeRunEnd::Finished);
            return;
        }
        eventRecord(nextMode);
        const double* xe = call.Y.data() + call.Y.size() - static_cast<std::size_t>(worker.n);
        if (!model.Events(te, xe, located.data(), directions.data()) ||
            !model.Transition(te, xe, event, xNew.data())) {
            // The last call's T and Y stay as they are: the run ends at the event.
            if (worker.abandoned) {
                return;
            }
            if (!model.modelError.empty()) {
                modelFailed(te);
            } else {
                Finish(worker, statistics, SOdeRunEnd::Stopped);
            }
            return;
        }
        if (worker.simulation->RunEnds()) {
            Finish(worker, statistics, SOdeRunEnd::Finished);
            return;
        }
        // The functions located at the event start on their surface if the transition
        // keeps them within what they had at the event point.
        settings.surfaceBand.assign(located.size(), 0.0);
        for (int index : call.IE) {
            if (index >= 1 && index <= static_cast<int>(located.size())) {
                settings.surfaceBand[static_cast<std::size_t>(index - 1)] =
                    std::fabs(located[static_cast<std::size_t>(index - 1)]);
            }
        }
        y0 = xNew;
        grid = OutputGridToEnd(te, request.dt, request.tFinal);
        model.discState = nextMode;
        if (grid.size() < 2) {
            Finish(worker, statistics, SOdeRunEnd::Finished);
            return;
        }
    }
}

// After a run of an explicit solver: a hint in the log when the run looked stiff.
void HintAtStiffness(OdeWorker& worker, const RunRequest& request, std::size_t firstRow)
{
    constexpr int kExplicitKinds[] = {0, 1};  // ode45, ode23
    const bool isExplicit = std::find(std::begin(kExplicitKinds), std::end(kExplicitKinds), request.solverKind) !=
                            std::end(kExplicitKinds);
    if (!isExplicit || request.target == nullptr || worker.n == 0 || worker.simulation->AdvancesItself()) {
        return;
    }
    if (const auto hint = StiffnessHint(*request.target, firstRow, SolverName(request.solverKind), request.relTol)) {
        LogLine(*hint);
    }
}

// One requested run and its end reported; false when the worker was abandoned meanwhile.
bool ServeRun(OdeWorker& worker, const RunRequest& request, SUNContext context)
{
    const std::size_t firstRow = request.target != nullptr && !request.target->rows.empty()
                                     ? request.target->rows.size() - 1
                                     : 0;
    PerformRun(worker, request, context);
    if (worker.abandoned) {
        return false;
    }
    HintAtStiffness(worker, request, firstRow);
    worker.SetState(SOdeState::Idle);
    worker.Notify(SOdeMessage::RunFinished, request.target);
    return true;
}

std::atomic<int> abandonedWorkersRunning{0};

// Marks the worker's thread as returned, and an abandoned one as no longer running.
struct WorkerExit {
    OdeWorker& worker;
    ~WorkerExit()
    {
        std::lock_guard<std::mutex> lock(worker.mutex);
        worker.exited = true;
        if (worker.countedAbandoned) {
            const int left = --abandonedWorkersRunning;
            kinovo::LogLine("An abandoned simulation thread has ended (" + AbandonedThreadsText(left) + ")");
        }
    }
};

void WorkerMain(std::shared_ptr<OdeWorker> worker)
{
    WorkerExit exit{*worker};
    LowerThisThreadsPriority();
    SundialsContext context;
    for (;;) {
        RunRequest request;
        {
            std::unique_lock<std::mutex> lock(worker->mutex);
            worker->changed.wait(lock, [&] { return worker->startSignalled || worker->quitSignalled; });
            if (worker->quitSignalled || worker->abandoned) {
                worker->quitSignalled = false;
                worker->state = SOdeState::NoThread;
                worker->command = SOdeCommand::NoCommand;
                lock.unlock();
                worker->changed.notify_all();
                return;
            }
            worker->startSignalled = false;
            request = worker->pending;
        }
        if (!ServeRun(*worker, request, context.Get())) {
            return;
        }
    }
}

} // namespace

} // namespace kinovo

using kinovo::OdeWorker;

SOdeController::SOdeController(std::shared_ptr<SSimulation> model) : simulation(std::move(model))
{
    n = std::max(static_cast<int>(simulation->stateNames.size()) - 1, 0);
    m = static_cast<int>(simulation->paramNames.size());
    k = static_cast<int>(simulation->insigNames.size());
    eventSlots = std::max(simulation->EventCount(), 0) + 1;
    settings.initialState.assign(static_cast<std::size_t>(n), 0.0);
    settings.params.assign(static_cast<std::size_t>(m), 0.0);
    worker = NewWorker();
}

SOdeController::SOdeController(SSimulation* model)
    : SOdeController(std::shared_ptr<SSimulation>(model, [](SSimulation*) {}))
{
}

SOdeController::~SOdeController()
{
    if (callerContext) {
        return;  // no worker thread to end
    }
    Kill();
    {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->quitSignalled = true;
    }
    worker->changed.notify_all();
    if (worker->WaitFor(kinovo::kGracePeriod, [](SOdeState s) { return s == SOdeState::NoThread; })) {
        if (thread.joinable()) {
            thread.join();
        }
    } else {
        kinovo::LogLine("Unable to stop simulation thread");
        Abandon();
    }
}

std::shared_ptr<OdeWorker> SOdeController::NewWorker() const
{
    auto fresh = std::make_shared<OdeWorker>();
    fresh->simulation = simulation;
    fresh->n = n;
    fresh->m = m;
    fresh->k = k;
    fresh->eventCount = eventSlots - 1;
    fresh->observer = observer;
    return fresh;
}

void SOdeController::SetNotifyWindow(SOdeObserver* value)
{
    observer = value;
    std::lock_guard<std::mutex> lock(worker->outputMutex);
    worker->observer = value;
}

bool SOdeController::StartThread()
{
    if (worker->state != SOdeState::NoThread) {
        return false;
    }
    if (thread.joinable()) {
        thread.join();  // a worker that ended on its quit event
    }
    worker->SetState(SOdeState::Idle);
    thread = std::thread(kinovo::WorkerMain, worker);
    return true;
}

bool SOdeController::RunOnCallingThread()
{
    if (worker->state != SOdeState::NoThread || thread.joinable()) {
        return false;
    }
    callerContext = std::make_unique<kinovo::SundialsContext>();
    worker->SetState(SOdeState::Idle);
    return true;
}

bool SOdeController::Run()
{
    {
        std::lock_guard<std::mutex> lock(worker->mutex);
        if (worker->state != SOdeState::Idle || worker->startSignalled) {
            return false;
        }
        worker->pending = settings;
        // A stop request left over from an earlier run must not end this one.
        worker->command = SOdeCommand::NoCommand;
        worker->startSignalled = callerContext == nullptr;
        worker->state = SOdeState::Running;
    }
    if (callerContext) {
        kinovo::ServeRun(*worker, worker->pending, callerContext->Get());
    } else {
        worker->changed.notify_all();
    }
    if (n == 0) {
        settings.solverKind = kinovo::kNoSolver;
    }
    return true;
}

bool SOdeController::Stop()
{
    const SOdeState state = worker->state;
    if (state == SOdeState::Idle || state == SOdeState::NoThread) {
        return true;
    }
    worker->command = SOdeCommand::StopRequest;
    if (!worker->WaitFor(kinovo::kGracePeriod, [](SOdeState s) {
            return s == SOdeState::Idle || s == SOdeState::NoThread;
        })) {
        kinovo::LogLine("The simulation thread didn't respond to Stop within the time limit");
        kinovo::LogLine("You can wait for a while to see if it stops or you could try KillSimulation");
    }
    return true;
}

bool SOdeController::Kill()
{
    const SOdeState state = worker->state;
    if (state != SOdeState::Running && state != SOdeState::Idle) {
        return false;
    }
    worker->command = SOdeCommand::StopRequest;
    const auto stopped = [](SOdeState s) { return s == SOdeState::Idle || s == SOdeState::NoThread; };
    if (worker->WaitFor(kinovo::kGracePeriod, stopped) ||
        worker->WaitFor(kinovo::kGracePeriod, stopped)) {
        worker->command = SOdeCommand::NoCommand;
        return true;
    }
    kinovo::LogLine("A nice termination of the thread was not possible within the timelimit\n"
                    "Terminating simulation thread");
    Abandon();
    StartThread();
    return true;
}

void SOdeController::Abandon()
{
    {
        std::lock_guard<std::mutex> lock(worker->outputMutex);
        worker->abandoned = true;
    }
    std::shared_ptr<OdeWorker> fresh = NewWorker();
    int running = -1;
    {
        std::lock_guard<std::mutex> lock(worker->mutex);
        if (!worker->exited && thread.joinable()) {
            worker->countedAbandoned = true;
            running = ++kinovo::abandonedWorkersRunning;
        }
        worker->quitSignalled = true;
        fresh->lastT = worker->lastT;
        fresh->lastY = worker->lastY;
        fresh->statistics = worker->statistics;
    }
    worker->changed.notify_all();
    if (thread.joinable()) {
        thread.detach();
    }
    worker = std::move(fresh);
    if (running > 0) {
        kinovo::LogLine("The abandoned thread still runs inside the model until it returns or Kinovo ends");
        kinovo::LogLine(kinovo::AbandonedThreadsText(running));
    }
}

int SOdeController::AbandonedThreadsRunning()
{
    return kinovo::abandonedWorkersRunning.load();
}

bool SOdeController::SetSolver(int kind)
{
    if (kind < 0 || kind > 4) {
        return false;
    }
    settings.solverKind = kind;
    return true;
}

void SOdeController::SetTimes(double start, double step, double end)
{
    settings.tStart = start;
    settings.dt = step;
    settings.tFinal = end;
}

void SOdeController::SetTolerances(double absolute, double relative)
{
    settings.absTol = absolute;
    settings.relTol = relative;
}

void SOdeController::SetMinStep(double value)
{
    settings.minStep = value;
}

void SOdeController::SetParams(std::span<const double> values)
{
    std::copy_n(values.begin(), std::min(values.size(), settings.params.size()), settings.params.begin());
}

void SOdeController::SetInitialState(std::span<const double> values)
{
    std::copy_n(values.begin(), std::min(values.size(), settings.initialState.size()),
                settings.initialState.begin());
}

void SOdeController::SetDiscState(int value)
{
    settings.discState = value;
}

void SOdeController::SetTarget(SStateSet* value)
{
    settings.target = value;
}

SOdeState SOdeController::State() const
{
    return worker->state;
}

std::vector<double> SOdeController::LastT() const
{
    std::lock_guard<std::mutex> lock(worker->mutex);
    return worker->lastT;
}

std::vector<double> SOdeController::LastY() const
{
    std::lock_guard<std::mutex> lock(worker->mutex);
    return worker->lastY;
}

SOdeStatistics SOdeController::Statistics() const
{
    std::lock_guard<std::mutex> lock(worker->mutex);
    return worker->statistics;
}
