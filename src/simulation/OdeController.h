#pragma once
// SOdeController integrates the loaded simulation over time in a worker thread and appends
// the output rows to a DataSet.
//
// The document creates one controller per loaded simulation, starts its worker, fills in
// the run settings, points it at the DataSet that receives the rows and asks it to run.
// The worker calls one of five integrators (0 ode45, 1 ode23, 2 ode113, 3 ode15s,
// 4 ode23s; 5 none, chosen by the run itself for a model without states), writes one row
// per output time, and restarts the integrator after every event with the discrete state
// given by NextMode and the state given by Trans. A step-size guard ends runs whose
// steps shrink below the minimum step.
//
// Threads: every operation below is called on the GUI thread. The worker reports through
// SOdeObserver, on the worker thread; the observer forwards each report to the GUI thread
// and must not call Stop or Kill or destroy the controller from inside the report (those
// wait for the very worker that is reporting).
//
// Kill: a worker that does not react within its grace period (stuck inside a model
// library) is abandoned and a fresh worker takes its place. The abandoned worker keeps the
// simulation alive through its shared pointer until it returns from the model, and then
// ends without touching the DataSet or the observer again. Give the controller the
// simulation as a shared pointer and release the simulation only by dropping that pointer,
// so its library stays loaded until every worker has left it.

#include "simulation/DataSet.h"
#include "simulation/Simulation.h"

#include <memory>
#include <span>
#include <thread>
#include <vector>

// The four reports, numbered like the window messages of the original design.
enum class SOdeMessage {
    RowAdded = 0x400,      // after each row appended to the target
    RunFinished = 0x401,   // a run has ended, whatever the reason (the state is Idle again)
    RunStopped = 0x402,    // a stop request was honoured
    StepTooSmall = 0x403,  // the step-size guard ended the run
};

class SOdeObserver {
public:
    virtual ~SOdeObserver() = default;
    // Called on the worker thread; return quickly. rowCount: the rows of the run's target
    // after the report (0 without a target).
    virtual void OdeNotify(SOdeMessage message, int rowCount) = 0;
};

enum class SOdeState { Running = 0, Idle = 2, NoThread = 3, Stopping = 4 };
enum class SOdeCommand { StopRequest = 1, NoCommand = 4 };

// How the last run ended.
enum class SOdeRunEnd {
    NotRun,              // no run has ended yet
    Finished,            // the end time was reached, or an event without transition ended it
    Stopped,             // a stop request was honoured
    StepTooSmall,        // the step-size guard ended it
    SolverFailed,        // the integrator gave up (the log names the reason)
    NothingToIntegrate,  // the output grid had fewer than two points, or the target did not fit
};

// The counts of the last run, kept after it for reports (batch runner).
struct SOdeStatistics {
    long steps = 0;
    long failedSteps = 0;
    long rhsEvaluations = 0;
    long jacobianEvaluations = 0;
    long events = 0;       // model events located (the step-size guard not counted)
    long solverCalls = 0;  // one plus one per restart after an event
    long rows = 0;         // rows appended to the target
    int solverKind = 0;    // the kind the run used (5: no solver)
    SOdeRunEnd end = SOdeRunEnd::NotRun;
};

namespace kinovo {
struct OdeWorker;
class SundialsContext;

// The settings of the next run. The controller keeps one; a run works on a copy taken
// when it is requested, so the settings may change while it runs.
struct RunRequest {
    double tStart = 0.0;
    double dt = 0.05;
    double tFinal = 10.0;
    double absTol = 1e-6;
    double relTol = 1e-6;
    double minStep = 1e-8;
    int solverKind = 0;
    int discState = 0;
    std::vector<double> initialState;
    std::vector<double> params;
    SStateSet* target = nullptr;
};
}

namespace kinovo {
// "1 abandoned simulation thread still runs", "2 abandoned simulation threads still run",
// or that none does, for the log and the window's status bar.
std::string AbandonedThreadsText(int count);
} // namespace kinovo

class SOdeController {
public:
    // Sizes the buffers from the simulation's name lists and asks its EventCount once.
    explicit SOdeController(std::shared_ptr<SSimulation> simulation);
    // The simulation is not owned and must outlive every worker (see Kill above).
    explicit SOdeController(SSimulation* simulation);
    // Kill; ends the worker (at most 300 ms); "Unable to stop simulation thread" when it
    // does not end.
    virtual ~SOdeController();
    SOdeController(const SOdeController&) = delete;
    SOdeController& operator=(const SOdeController&) = delete;

    void SetNotifyWindow(SOdeObserver* observer);
    // Only in state NoThread: starts the worker (below-normal priority); state := Idle.
    bool StartThread();
    // Only in state NoThread, instead of StartThread: every Run then integrates on the
    // thread that calls it and returns when the run has ended, its reports made. For
    // batch work, whose caller only waits meanwhile: no hand-over to a worker and back.
    bool RunOnCallingThread();
    // Only in state Idle: requests a run with the settings in force now; state := Running.
    bool Run();
    // Asks a running worker to stop and waits for it (at most 300 ms); always true.
    bool Stop();
    // Stop, and if the worker does not respond, abandon it for a fresh idle one. False
    // when the state is neither Running nor Idle.
    bool Kill();
    // 0 ... 4 stored, true; other kinds refused, false.
    bool SetSolver(int kind);
    void SetTimes(double start, double step, double end);
    void SetTolerances(double absolute, double relative);
    void SetMinStep(double value);
    // Copies up to m values into the parameters of the next run.
    void SetParams(std::span<const double> values);
    // Copies up to n values into the initial states of the next run.
    void SetInitialState(std::span<const double> values);
    void SetDiscState(int discState);
    // Not owned; the rows of the next run are appended here (nullptr: nowhere).
    void SetTarget(SStateSet* target);

    SOdeState State() const;
    int SolverKind() const { return settings.solverKind; }
    double Dt() const { return settings.dt; }
    double TStart() const { return settings.tStart; }
    double TFinal() const { return settings.tFinal; }
    double AbsTol() const { return settings.absTol; }
    double RelTol() const { return settings.relTol; }
    double MinStep() const { return settings.minStep; }
    int DiscState() const { return settings.discState; }
    const std::vector<double>& InitialState() const { return settings.initialState; }
    const std::vector<double>& Params() const { return settings.params; }
    SStateSet* Target() const { return settings.target; }
    int StateCount() const { return n; }
    // EventCount + 1: the model's events and the step-size guard.
    int EventSlots() const { return eventSlots; }

    // The output times and states (row by row, StateCount() values each) of the last
    // solver call: after a run restarted at events, only the part after the last event.
    // Empty before any run.
    std::vector<double> LastT() const;
    std::vector<double> LastY() const;
    SOdeStatistics Statistics() const;

    // How many workers abandoned by Kill (of any controller) are still stuck inside their
    // model; each keeps a processor busy until its model returns.
    static int AbandonedThreadsRunning();

private:
    void Abandon();
    std::shared_ptr<kinovo::OdeWorker> NewWorker() const;

    std::shared_ptr<SSimulation> simulation;
    int n = 0;
    int m = 0;
    int k = 0;
    int eventSlots = 1;

    kinovo::RunRequest settings;
    SOdeObserver* observer = nullptr;

    std::shared_ptr<kinovo::OdeWorker> worker;
    std::thread thread;
    std::unique_ptr<kinovo::SundialsContext> callerContext;  // only for runs on the caller's thread
};
