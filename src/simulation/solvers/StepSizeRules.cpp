/*
 * Pure functions that choose a step size: a first one from the start slope, the next from the last
 * error norm, and a final one fitted to the end time.
 */
#include "simulation/solvers/StepSizeRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinovo {

double SmallestStep(double t)
{
    // At t = 1 this is about 3.6e-15; at t = 0 it is 0.
    return 16.0 * std::numeric_limits<double>::epsilon() * std::fabs(t);
}

double FirstStep(const SolverSettings& settings, double t0, double span, int n, const double* y0,
                 const double* f, double exponent, double factor)
{
    double rate = 0.0;
    for (int i = 0; i < n; ++i) {
        rate = std::max(rate, std::fabs(f[i]) / (settings.absTol + settings.relTol * std::fabs(y0[i])));
    }
    rate *= settings.relTol / (factor * std::pow(settings.relTol, exponent));
    double h = std::min(settings.maxStep, span);
    // A zero slope gives rate 0, which skips the division and leaves the upper bound.
    if (h * rate > 1.0) {
        h = 1.0 / rate;
    }
    return std::max(h, SmallestStep(t0));
}

double StepAfterAccepted(double h, double error, double exponent)
{
    // Error 0.001 with exponent 1/3 gives 0.8 * 10 = 8, cut to 5; error 1 gives 0.8, a smaller
    // step.
    return h * (error > 0.0 ? std::min(5.0, 0.8 * std::pow(error, -exponent)) : 5.0);
}

double StepAfterRejected(double h, double error, double exponent, bool rejectedBefore)
{
    return rejectedBefore ? 0.5 * h : h * std::max(0.1, 0.8 * std::pow(error, -exponent));
}

bool FitStepToEnd(double& h, double t, double tEnd, double maxStep)
{
    h = std::min(h, maxStep);
    // With 1.0 left and h = 0.95, 1.045 >= 1.0 stretches h to 1.0. The stretched step may exceed
    // maxStep by up to a tenth.
    if (1.1 * h >= tEnd - t) {
        h = tEnd - t;
        return true;
    }
    return false;
}

} // namespace kinovo
