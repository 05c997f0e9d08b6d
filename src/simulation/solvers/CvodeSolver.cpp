/*
 * Runs CVODE's Adams method behind the SundialsSolver interface. Create builds the integrator on
 * the base class's state vector y and attaches a fixed-point corrector; the remaining calls work
 * on that memory, and Free releases both objects. CVODE calls back through static functions of the
 * base class, which find the solver through the user data pointer.
 */
#include "simulation/solvers/CvodeSolver.h"

#include "simulation/solvers/ProportionalTolerances.h"

#include <cvode/cvode.h>
#include <sunnonlinsol/sunnonlinsol_fixedpoint.h>

namespace kinovo {

namespace {

// CVODE's highest order of the Adams methods.
constexpr int kAdamsHighestOrder = 12;

} // namespace

CvodeSolver::CvodeSolver(SUNContext context, std::string_view name)
    : SundialsSolver(context), name(name)
{
}

CvodeSolver::~CvodeSolver()
{
    // Called here because a base class destructor can no longer reach this override.
    Free();
}

bool CvodeSolver::Create(double t0, double tEnd, const SolverSettings& settings)
{
    memory = CVodeCreate(CV_ADAMS, context);
    if (memory == nullptr) {
        return false;
    }
    const SolverSettings held = ProportionalTolerances(settings, kAdamsHighestOrder);
    // The error handler comes first so that failures of the later calls reach it, and CVodeInit
    // must precede the tolerances. Only the tolerances come from the tightened settings; the step
    // limit is the caller's.
    if (CVodeSetErrHandlerFn(memory, &SundialsSolver::ErrorCallback, this) != CV_SUCCESS ||
        CVodeInit(memory, &SundialsSolver::RhsCallback, t0, y) != CV_SUCCESS ||
        CVodeSetUserData(memory, this) != CV_SUCCESS ||
        CVodeSStolerances(memory, held.relTol, held.absTol) != CV_SUCCESS ||
        CVodeSetMaxStep(memory, settings.maxStep) != CV_SUCCESS ||
        CVodeSetStopTime(memory, tEnd) != CV_SUCCESS) {
        return false;
    }
    // Zero acceleration vectors leave plain functional iteration.
    nonlinearSolver = SUNNonlinSol_FixedPoint(y, 0, context);
    return nonlinearSolver != nullptr && CVodeSetNonlinearSolver(memory, nonlinearSolver) == CV_SUCCESS;
}

void CvodeSolver::Free()
{
    // The null checks let this clean up after a Create that stopped halfway, and make a second
    // call harmless.
    if (memory != nullptr) {
        CVodeFree(&memory);
        memory = nullptr;
    }
    if (nonlinearSolver != nullptr) {
        SUNNonlinSolFree(nonlinearSolver);
        nonlinearSolver = nullptr;
    }
}

bool CvodeSolver::SetRoots(int count, int* directions)
{
    // The root functions must be registered before their directions can be set.
    return CVodeRootInit(memory, count, &SundialsSolver::RootCallback) == CV_SUCCESS &&
           CVodeSetRootDirection(memory, directions) == CV_SUCCESS &&
           CVodeSetNoInactiveRootWarn(memory) == CV_SUCCESS;
}

int CvodeSolver::Step(double end, double* tReached)
{
    // Returns after one internal step, which may stop short of end; tReached tells where y now
    // stands.
    return CVode(memory, end, y, tReached, CV_ONE_STEP);
}

int CvodeSolver::Dky(double at, N_Vector out)
{
    // Derivative order 0 is the interpolated solution itself, available only within the last step
    // taken.
    return CVodeGetDky(memory, at, 0, out);
}

bool CvodeSolver::RootInfo(int* found)
{
    return CVodeGetRootInfo(memory, found) == CV_SUCCESS;
}

bool CvodeSolver::SetInitialStep(double h)
{
    return CVodeSetInitStep(memory, h) == CV_SUCCESS;
}

bool CvodeSolver::SetStopTime(double end)
{
    return CVodeSetStopTime(memory, end) == CV_SUCCESS;
}

SundialsSolver::StartRule CvodeSolver::InitialStepRule() const
{
    // Not CVODE's own estimate: for its order-1 start it takes first steps of 1e-12 and
    // below at tight tolerances, and its second step then falls under the step-size guard.
    return StartRule{0.5, 0.25};
}

int CvodeSolver::Order() const
{
    int order = 0;
    // Without an integrator, or if the query fails, the order reads as 0.
    if (memory == nullptr || CVodeGetLastOrder(memory, &order) != CV_SUCCESS) {
        return 0;
    }
    return order;
}

SolverStatistics CvodeSolver::Statistics() const
{
    SolverStatistics statistics;
    // Counted by the callbacks' side rather than asked of CVODE, so it is available even without
    // an integrator.
    statistics.rhsEvaluations = rhsCalls;
    if (memory != nullptr) {
        long value = 0;
        if (CVodeGetNumSteps(memory, &value) == CV_SUCCESS) {
            statistics.steps = value;
        }
        if (CVodeGetNumErrTestFails(memory, &value) == CV_SUCCESS) {
            statistics.failedSteps = value;
        }
    }
    return statistics;
}

} // namespace kinovo
