#pragma once
// The base of the integrators written here (ode45, ode23, ode23s, ode15s): they take one step at a time
// and carry a continuous extension across the last step, on which the event functions are
// watched and their roots located; the implicit ones share a finite-difference Jacobian.

#include "simulation/solvers/OdeSolver.h"

#include <vector>

namespace kinovo {

class DenseOutputSolver : public OdeSolver {
public:
    SolverStatistics Statistics() const override;

protected:
    // A fresh call of `model` with `options`: sizes the work space, resets the counters.
    void Prepare(OdeSystem& model, const SolverSettings& options);

    // The event values at the start of the call, against which the first step is compared.
    // A function that is exactly zero there (a restart on the event surface) counts as
    // lying on the side that the slope f(t0, y0) moves it to.
    Evaluation WatchEventsFrom(double t0, const double* y0);

    // After an accepted step from `from` to `t` with end state `y`: Stepped when no event
    // function crossed zero in its direction, else Event with `t` and `y` moved to the first
    // root, located on the continuous extension (Interpolate), and LocatedEvents() filled.
    StepOutcome LocateEvents(double from, double& t, double* y);

    // Forward differences of the derivatives `f` = f(t, y): J (row-major, n x n) and df/dt,
    // the latter with a time increment scaled by the step h. The state increments are half the
    // relative tolerance (between sqrt(eps) and 1e-3) of each component. A column of J whose
    // differences are no larger than rounding is taken again with a larger increment where
    // there is one.
    Evaluation DifferenceJacobian(double t, const double* y, const double* f, double* jacobian);
    Evaluation DifferenceTimeDerivative(double t, double h, const double* y, const double* f,
                                        double* dfdt);

    int n = 0;
    int eventCount = 0;
    SolverSettings settings;
    long steps = 0;
    long failedSteps = 0;
    long jacobians = 0;

private:
    Evaluation EventsAt(double at, std::vector<double>& values);
    bool Crossed(double left, double right, double direction) const;
    // Root of event function `index` between `from` and `to`; false when an evaluation
    // stopped or failed.
    bool LocateRoot(int index, double from, double to, double& root, Evaluation& status);
    // One column of J by forward differences, and which rows of it changed by more than
    // rounding.
    struct DifferenceColumnData {
        std::vector<double> values;
        std::vector<bool> seen;
        bool anySeen = false;
    };
    // The share of a component (or of AbsTol) by which a column's state is moved.
    double IncrementFactor() const;
    // Column j of J with the increment IncrementFactor() * scale.
    Evaluation DifferenceColumn(double t, const double* y, const double* f, int j, double scale,
                                DifferenceColumnData& out);

    std::vector<double> eventsBefore, eventsAfter, eventProbe, directions, probeDirections;
    std::vector<double> probeState, shifted, fShifted;
    DifferenceColumnData proportionalColumn, thresholdColumn;
};

} // namespace kinovo
