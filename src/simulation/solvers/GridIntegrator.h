#pragma once
// One solver call over an output grid, the same for every integrator: output at each grid
// point through the hook (which can stop the call), terminal events with the event point as
// the last output, and the step-size guard.

#include "simulation/solvers/OdeSolver.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kinovo {

// Called for every output point; returning true ends the call after that point.
using OutputHook = std::function<bool(double t, const double* y)>;

enum class CallEnd {
    GridDone,      // reached the last grid point
    Event,         // ended at a located event (IE holds its indices)
    StepTooSmall,  // the step-size guard ended the call (IE holds the guard's index)
    Stopped,       // the hook or the model asked to stop
    Failed,        // the solver gave up (reason, failedAt)
};

struct SolverCall {
    // Every output time of the call from the grid's start on, the start included; it ends at
    // the event point when an event ended the call.
    std::vector<double> T;
    // The states at those times, one row of n values per entry of T.
    std::vector<double> Y;
    // Indices (from 1) of the events located at the end of the call; the step-size guard
    // is the index after the model's events.
    std::vector<int> IE;
    CallEnd end = CallEnd::GridDone;
    double failedAt = 0.0;
    std::string reason;
    // A failure at a derivative that stayed non-finite however small the step: the
    // component (from 0) and the time of that evaluation; -1 for other failures.
    int nonFiniteComponent = -1;
    double nonFiniteAt = 0.0;
    SolverStatistics statistics;
};

// What the solver was doing when an output point was reached: the size of its last
// accepted step, its order there (0 without one) and its counts since the call began.
struct StepDiagnostics {
    double stepSize = 0.0;
    int order = 0;
    SolverStatistics statistics;
};
// Called just before each output point of the hook (the call's start point excepted).
using DiagnosticsHook = std::function<void(const StepDiagnostics&)>;

struct GridSettings {
    SolverSettings solver;
    DiagnosticsHook diagnostics;  // none: no diagnostics
    double minimumStep = 1e-8;
    // After a restart at an event: for each event function, how far from zero it may start
    // and still count as starting on its surface. The caller gives the functions located
    // at the event the magnitude they had at the event point, so a transition that keeps
    // the located state restarts on the surface whatever the located point's rounding.
    std::vector<double> surfaceBand;
};

// Integrates `system` from grid[0] with states y0 (grid has at least two points).
SolverCall IntegrateOnGrid(OdeSolver& solver, OdeSystem& system, std::span<const double> grid,
                           std::span<const double> y0, const GridSettings& settings,
                           const OutputHook& hook);

} // namespace kinovo
