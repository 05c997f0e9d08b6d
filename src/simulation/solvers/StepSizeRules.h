#pragma once
// The step-size rules that the integrators written here share: the smallest step that
// still moves the time, the first step, the step after an error test, and the last step
// stretched onto the end.

#include "simulation/solvers/OdeSolver.h"

namespace kinovo {

// 16 units of rounding of t: a shorter step would not move the time reliably.
double SmallestStep(double t);

// The first step from (t0, y0) with slope f: at most the maximum step and `span`, and
// h * rate <= factor * relTol^exponent, where rate is relTol times the largest
// |f_i| / (absTol + relTol |y_i|): the methods' own starting rule, so that no method
// begins far below its natural step.
double FirstStep(const SolverSettings& settings, double t0, double span, int n, const double* y0,
                 const double* f, double exponent, double factor);

// The next step after an error test whose norm is `error` (1: the tolerance), for a method
// whose local error goes with h^(1/exponent): grown at most 5-fold after an accepted step;
// shrunk at most to a tenth after a rejected one, halved when it was rejected before.
double StepAfterAccepted(double h, double error, double exponent);
double StepAfterRejected(double h, double error, double exponent, bool rejectedBefore);

// Bounds h by the maximum step and stretches it onto tEnd when the step would leave less
// than a tenth of itself before the end; true when the step then ends at tEnd.
bool FitStepToEnd(double& h, double t, double tEnd, double maxStep);

} // namespace kinovo
