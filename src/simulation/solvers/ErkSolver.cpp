/*
 * Drives ARKODE's explicit Runge-Kutta stepper through the hooks that SundialsSolver declares,
 * with the Butcher table chosen at construction. Create binds the right-hand side, start state and
 * settings, and the remaining hooks act on the resulting memory, so they need it to have
 * succeeded. Being explicit, the method needs no nonlinear or linear solver, and that memory is
 * the one resource Free releases.
 */
#include "simulation/solvers/ErkSolver.h"

#include <arkode/arkode_erkstep.h>

namespace kinovo {

ErkSolver::ErkSolver(SUNContext context, ARKODE_ERKTableID table, std::string_view name)
    : SundialsSolver(context), table(table), name(name)
{
}

ErkSolver::~ErkSolver()
{
    Free();
}

bool ErkSolver::Create(double t0, double tEnd, const SolverSettings& settings)
{
    memory = ERKStepCreate(&SundialsSolver::RhsCallback, t0, y, context);
    if (memory == nullptr) {
        return false;
    }
    // The user data is what lets the static callbacks find this object. A failure stops the chain
    // and returns false with the memory still allocated, to be released by Free.
    return ERKStepSetErrHandlerFn(memory, &SundialsSolver::ErrorCallback, this) == ARK_SUCCESS &&
           ERKStepSetUserData(memory, this) == ARK_SUCCESS &&
           ERKStepSetTableNum(memory, table) == ARK_SUCCESS &&
           ERKStepSStolerances(memory, settings.relTol, settings.absTol) == ARK_SUCCESS &&
           ERKStepSetMaxStep(memory, settings.maxStep) == ARK_SUCCESS &&
           ERKStepSetStopTime(memory, tEnd) == ARK_SUCCESS;
}

void ErkSolver::Free()
{
    if (memory != nullptr) {
        ERKStepFree(&memory);
        memory = nullptr;
    }
}

bool ErkSolver::SetRoots(int count, int* directions)
{
    // ERKStepRootInit has to come first, as the directions are stored in the arrays it allocates
    // for count functions.
    return ERKStepRootInit(memory, count, &SundialsSolver::RootCallback) == ARK_SUCCESS &&
           ERKStepSetRootDirection(memory, directions) == ARK_SUCCESS &&
           ERKStepSetNoInactiveRootWarn(memory) == ARK_SUCCESS;
}

int ErkSolver::Step(double end, double* tReached)
{
    // In one-step mode the call returns after a single internal step; `end` does not limit it, the
    // stop time does.
    return ERKStepEvolve(memory, end, y, tReached, ARK_ONE_STEP);
}

int ErkSolver::Dky(double at, N_Vector out)
{
    return ERKStepGetDky(memory, at, 0, out);
}

bool ErkSolver::RootInfo(int* found)
{
    return ERKStepGetRootInfo(memory, found) == ARK_SUCCESS;
}

bool ErkSolver::SetInitialStep(double h)
{
    return ERKStepSetInitStep(memory, h) == ARK_SUCCESS;
}

bool ErkSolver::SetStopTime(double end)
{
    return ERKStepSetStopTime(memory, end) == ARK_SUCCESS;
}

SundialsSolver::StartRule ErkSolver::InitialStepRule() const
{
    // Every table other than Dormand-Prince takes the second rule.
    return table == ARKODE_DORMAND_PRINCE_7_4_5 ? StartRule{0.2, 0.8} : StartRule{1.0 / 3.0, 0.8};
}

SolverStatistics ErkSolver::Statistics() const
{
    SolverStatistics statistics;
    statistics.rhsEvaluations = rhsCalls;
    // Without integrator memory, or when a query fails, the counter keeps its default value.
    if (memory != nullptr) {
        long value = 0;
        if (ERKStepGetNumSteps(memory, &value) == ARK_SUCCESS) {
            statistics.steps = value;
        }
        if (ERKStepGetNumErrTestFails(memory, &value) == ARK_SUCCESS) {
            statistics.failedSteps = value;
        }
    }
    return statistics;
}

} // namespace kinovo
