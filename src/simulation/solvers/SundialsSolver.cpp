/*
 * Drives a SUNDIALS integrator one step per Advance and leaves the package's own calls to virtual
 * functions. Start discards the previous run, evaluates the events and the slope at t0, then
 * creates the integrator and attaches the roots to it. During a step the static callbacks recover
 * the solver from their self pointer and evaluate the model. What they record in stopRequested and
 * failure outranks the flag that Step returns, so Advance looks at those first.
 */
#include "simulation/solvers/SundialsSolver.h"

#include <algorithm>
#include <cmath>

namespace kinovo {

namespace {

// Return flags of CVODE (cvode.h).
constexpr int kRootReturn = 2;
constexpr int kTooMuchWork = -1;
constexpr int kTooMuchAccuracy = -2;
constexpr int kErrorTestFailure = -3;
constexpr int kConvergenceFailure = -4;
constexpr int kLinearSetupFailure = -6;
constexpr int kLinearSolveFailure = -7;
constexpr int kRhsFailure = -8;
constexpr int kFirstRhsError = -9;
constexpr int kRepeatedRhsError = -10;
constexpr int kRootFunctionFailure = -12;

// Reduces a direction to its sign, as SUNDIALS expects: 1 for rising, -1 for falling, 0 for both.
// A value of 2.5 becomes 1, and a NaN ends up as 0.
int RootDirection(double direction)
{
    if (direction > 0.0) {
        return 1;
    }
    return direction < 0.0 ? -1 : 0;
}

} // namespace

double SundialsSolver::FirstStep(const double* y0, const double* slope, double span,
                                 const SolverSettings& settings) const
{
    const StartRule rule = InitialStepRule();
    double rate = 0.0;
    for (int i = 0; i < n; ++i) {
        rate = std::max(rate, std::fabs(slope[i]) / (settings.absTol + settings.relTol * std::fabs(y0[i])));
    }
    // From here on rate is the reciprocal of the largest step the rule allows. For an exponent of
    // 0.5, a factor of 0.8, relTol 1e-4 and a largest ratio of 1000, it is 1000 * 1e-4 / 0.008 =
    // 12.5, so h is at most 0.08.
    rate *= settings.relTol / (rule.factor * std::pow(settings.relTol, rule.exponent));
    double h = std::min(settings.maxStep, span);
    // Comparing the product avoids a division by zero: with a zero slope rate is 0 and h stays at
    // the smaller of maxStep and span.
    if (h * rate > 1.0) {
        h = 1.0 / rate;
    }
    return h;
}

SundialsSolver::SundialsSolver(SUNContext context) : context(context) {}

// Releases the vectors only. The derived part is already destroyed here, so the pure virtual Free
// can't be called from this destructor.
SundialsSolver::~SundialsSolver()
{
    ReleaseVectors();
}

// Resetting the pointers to null lets this run repeatedly, from each Start and again from the
// destructor.
void SundialsSolver::ReleaseVectors()
{
    if (y != nullptr) {
        N_VDestroy(y);
        y = nullptr;
    }
    if (scratch != nullptr) {
        N_VDestroy(scratch);
        scratch = nullptr;
    }
}

StepOutcome SundialsSolver::Start(OdeSystem& model, double t0, const double* y0, double end,
                                  const SolverSettings& settings)
{
    Free();
    // y0 must not be this solver's own State(), because that array is destroyed here and y0 is
    // read further down.
    ReleaseVectors();
    ClearCallState();
    rhsCalls = 0;
    stopRequested = false;
    lastMessage.clear();

    system = &model;
    n = model.Dimension();
    y = N_VNew_Serial(n, context);
    scratch = N_VNew_Serial(n, context);
    std::copy(y0, y0 + n, N_VGetArrayPointer(y));
    t = t0;
    tEnd = end;

    const int eventCount = model.EventFunctionCount();
    eventValues.assign(static_cast<std::size_t>(eventCount), 0.0);
    eventDirections.assign(static_cast<std::size_t>(eventCount), 0.0);
    rootsFound.assign(static_cast<std::size_t>(eventCount), 0);
    if (eventCount > 0) {
        // The directions are the model's; SUNDIALS takes them once, at the start.
        switch (Events(t0, y0, eventValues.data(), eventDirections.data())) {
        case Evaluation::Stop:
            return StepOutcome::Stopped;
        case Evaluation::NonFinite:
            return StepOutcome::Failed;
        case Evaluation::Ok:
            break;
        }
    }

    std::vector<double> slope(static_cast<std::size_t>(n));
    switch (Derivatives(t0, y0, slope.data())) {
    case Evaluation::Stop:
        return StepOutcome::Stopped;
    case Evaluation::NonFinite:
        return StepOutcome::Failed;
    case Evaluation::Ok:
        break;
    }

    // The order matters: the initial step is set on the integrator that Create makes, and the
    // short circuit skips it when Create fails. lastMessage was cleared above, so text found in it
    // belongs to this attempt.
    if (!Create(t0, end, settings) || !SetInitialStep(FirstStep(y0, slope.data(), end - t0, settings))) {
        Fail("the solver could not be set up" + (lastMessage.empty() ? "" : ": " + lastMessage));
        return StepOutcome::Failed;
    }
    if (eventCount > 0) {
        std::vector<int> directions(static_cast<std::size_t>(eventCount));
        std::transform(eventDirections.begin(), eventDirections.end(), directions.begin(),
                       RootDirection);
        // The directions array is local to this block, so SetRoots must not keep the pointer after
        // it returns.
        if (!SetRoots(eventCount, directions.data())) {
            Fail("the event functions could not be set up");
            return StepOutcome::Failed;
        }
    }
    // The integrator is ready but has not moved; the first step comes with the first Advance.
    return StepOutcome::Stepped;
}

StepOutcome SundialsSolver::Advance()
{
    located.clear();
    double reached = t;
    const int flag = Step(tEnd, &reached);
    // SUNDIALS may retry a step after a failed evaluation; a stop or a non-finite value
    // from the model ends the call all the same.
    if (stopRequested) {
        return StepOutcome::Stopped;
    }
    if (!failure.empty()) {
        return StepOutcome::Failed;
    }
    if (flag == kRootReturn) {
        t = reached;
        RootInfo(rootsFound.data());
        for (std::size_t i = 0; i < rootsFound.size(); ++i) {
            // A nonzero entry marks a root, its sign only telling the direction of the crossing.
            // Event numbers count from 1, so entries 0, -1, 1 give the located events 2 and 3.
            if (rootsFound[i] != 0) {
                located.push_back(static_cast<int>(i) + 1);
            }
        }
        return StepOutcome::Event;
    }
    // Other non-negative flags, such as the one for reaching the stop time, count as an ordinary
    // step; negative ones are failures.
    if (flag >= 0) {
        t = reached;
        return StepOutcome::Stepped;
    }
    Fail(DescribeFlag(flag));
    return StepOutcome::Failed;
}

bool SundialsSolver::ExtendTo(double end)
{
    // tEnd changes only once the integrator has accepted the new stop time, so the two stay equal.
    // Without integrator memory there is nothing to extend.
    if (memory == nullptr || !SetStopTime(end)) {
        return false;
    }
    tEnd = end;
    return true;
}

// Points into the live state vector: the values change with later steps, and the next Start
// destroys the array.
const double* SundialsSolver::State() const
{
    return N_VGetArrayPointer(y);
}

bool SundialsSolver::Interpolate(double at, double* out)
{
    // The result goes to scratch so that the current state in y stays untouched. On a negative
    // flag nothing is written to out.
    if (Dky(at, scratch) < 0) {
        return false;
    }
    const double* values = N_VGetArrayPointer(scratch);
    std::copy(values, values + n, out);
    return true;
}

std::string SundialsSolver::DescribeFlag(int flag) const
{
    switch (flag) {
    case kTooMuchWork:
        return "too many steps";
    case kTooMuchAccuracy:
        return "the tolerances are too small for the machine precision";
    case kErrorTestFailure:
        return "the error test failed repeatedly (step size too small)";
    case kConvergenceFailure:
        return "the corrector failed to converge repeatedly";
    case kLinearSetupFailure:
    case kLinearSolveFailure:
        return "the linear solver failed (singular iteration matrix)";
    case kRhsFailure:
    case kFirstRhsError:
    case kRepeatedRhsError:
        return "the model's derivatives could not be evaluated";
    case kRootFunctionFailure:
        return "the event functions could not be evaluated";
    default:
        // Just the flags not listed above carry the last SUNDIALS message, in parentheses and only
        // if there is one.
        return "solver error " + std::to_string(flag) +
               (lastMessage.empty() ? std::string() : " (" + lastMessage + ")");
    }
}

// Follows the SUNDIALS convention: 0 is success, a positive value asks for a retry, a negative one
// ends the step for good.
int SundialsSolver::RhsCallback(double time, N_Vector state, N_Vector ydot, void* self)
{
    auto* solver = static_cast<SundialsSolver*>(self);
    // Once a stop or failure is recorded the model is not evaluated again, even if SUNDIALS calls
    // back.
    if (solver->stopRequested || !solver->failure.empty()) {
        return -1;
    }
    switch (solver->Derivatives(time, N_VGetArrayPointer(state), N_VGetArrayPointer(ydot))) {
    case Evaluation::Ok:
        return 0;
    case Evaluation::Stop:
        // The return value can't tell a stop from an error, so the flag carries it to Advance,
        // which returns Stopped.
        solver->stopRequested = true;
        return -1;
    // The recorded failure has to be cleared, or the check at the top would refuse the retry and
    // Advance would report Failed even after the retry succeeded.
    case Evaluation::NonFinite:
        // Recoverable: SUNDIALS retries with a smaller step, and reports a failure of
        // the right-hand side only when that does not help.
        solver->failure.clear();
        return 1;
    }
    return -1;
}

int SundialsSolver::RootCallback(double time, N_Vector state, double* gout, void* self)
{
    auto* solver = static_cast<SundialsSolver*>(self);
    if (solver->stopRequested || !solver->failure.empty()) {
        return -1;
    }
    // The directions are written again on each call, but SUNDIALS keeps those it received in
    // Start.
    switch (solver->Events(time, N_VGetArrayPointer(state), solver->eventValues.data(),
                           solver->eventDirections.data())) {
    case Evaluation::Ok:
        std::copy(solver->eventValues.begin(), solver->eventValues.end(), gout);
        return 0;
    case Evaluation::Stop:
        solver->stopRequested = true;
        return -1;
    // Unlike the right-hand side, a root function has no recoverable result in CVODE, so the
    // failure stays recorded and ends the call.
    case Evaluation::NonFinite:
        return -1;
    }
    return -1;
}

void SundialsSolver::ErrorCallback(int code, const char*, const char*, char* message, void* self)
{
    // Warnings ("t + h = t" and the like) are expected near a singularity; the step-size
    // guard reports those. Errors are kept for the failure reason.
    if (code < 0 && message != nullptr) {
        // The assignment copies the text, so it outlives the buffer SUNDIALS passed in; a later
        // error replaces it.
        static_cast<SundialsSolver*>(self)->lastMessage = message;
    }
}

} // namespace kinovo
