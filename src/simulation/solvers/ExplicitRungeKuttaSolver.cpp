/*
 * Advances an ODE solution one accepted step at a time with an embedded pair read from a
 * coefficient table, so one code path serves both methods. Start evaluates the derivative at the
 * initial point and picks a first step; Advance then retries from an unchanged point until the
 * error test passes or it must give up. An accepted step is kept with its stages, from which
 * Interpolate rebuilds the solution inside it, also for the event search of the base class. Start
 * must come before Advance.
 */
#include "simulation/solvers/ExplicitRungeKuttaSolver.h"

#include "simulation/solvers/StepSizeRules.h"

#include <algorithm>
#include <cmath>

namespace kinovo {

namespace {

std::size_t Size(int count)
{
    return static_cast<std::size_t>(count);
}

} // namespace

// Each row of the dense table sums to that stage's weight in the last row of a, so the extension
// meets the step's end: the first gives 1 - 183/64 + 37/12 - 145/128 = 35/384.
const RungeKuttaPair& RungeKuttaPair::DormandPrince54()
{
    // The solver keeps only a reference to its pair, and static storage keeps the table alive for
    // it.
    static const RungeKuttaPair pair{
        "ode45",
        7,
        5,
        {0.0, 1.0 / 5, 3.0 / 10, 4.0 / 5, 8.0 / 9, 1.0, 1.0},
        {{
            {},
            {1.0 / 5},
            {3.0 / 40, 9.0 / 40},
            {44.0 / 45, -56.0 / 15, 32.0 / 9},
            {19372.0 / 6561, -25360.0 / 2187, 64448.0 / 6561, -212.0 / 729},
            {9017.0 / 3168, -355.0 / 33, 46732.0 / 5247, 49.0 / 176, -5103.0 / 18656},
            {35.0 / 384, 0.0, 500.0 / 1113, 125.0 / 192, -2187.0 / 6784, 11.0 / 84},
        }},
        {71.0 / 57600, 0.0, -71.0 / 16695, 71.0 / 1920, -17253.0 / 339200, 22.0 / 525, -1.0 / 40},
        4,
        {{
            {1.0, -183.0 / 64, 37.0 / 12, -145.0 / 128},
            {0.0, 0.0, 0.0, 0.0},
            {0.0, 1500.0 / 371, -1000.0 / 159, 1000.0 / 371},
            {0.0, -125.0 / 32, 125.0 / 12, -375.0 / 64},
            {0.0, 9477.0 / 3392, -729.0 / 106, 25515.0 / 6784},
            {0.0, -11.0 / 7, 11.0 / 3, -55.0 / 28},
            {0.0, 3.0 / 2, -4.0, 5.0 / 2},
        }},
        0.8,
    };
    return pair;
}

const RungeKuttaPair& RungeKuttaPair::BogackiShampine32()
{
    static const RungeKuttaPair pair{
        "ode23",
        4,
        3,
        {0.0, 1.0 / 2, 3.0 / 4, 1.0},
        {{
            {},
            {1.0 / 2},
            {0.0, 3.0 / 4},
            {2.0 / 9, 1.0 / 3, 4.0 / 9},
        }},
        {-5.0 / 72, 1.0 / 12, 1.0 / 9, -1.0 / 8},
        3,
        {{
            {1.0, -4.0 / 3, 5.0 / 9},
            {0.0, 1.0, -2.0 / 3},
            {0.0, 4.0 / 3, -8.0 / 9},
            {0.0, -1.0, 1.0},
        }},
        0.8,
    };
    return pair;
}

StepOutcome ExplicitRungeKuttaSolver::Start(OdeSystem& model, double t0, const double* y0, double end,
                                            const SolverSettings& options)
{
    // Goes first because it sets n and settings, which the sizing below relies on.
    Prepare(model, options);
    exponent = 1.0 / (pair.order + 1);
    t = t0;
    tEnd = end;
    tPrevious = t0;
    // Zero marks that no step has been taken, which makes Interpolate return the initial state.
    hLast = 0.0;
    // y0 must not point into this solver's own y, as State() does; GridIntegrator copies the state
    // before it restarts.
    y.assign(y0, y0 + n);
    for (auto* vector : {&yNew, &stage, &yPrevious}) {
        vector->assign(Size(n), 0.0);
    }
    k.assign(Size(pair.stages) * Size(n), 0.0);
    kPrevious = k;

    Evaluation status = Derivatives(t, y.data(), k.data());
    if (status == Evaluation::Ok) {
        status = WatchEventsFrom(t, y.data());
    }
    if (status != Evaluation::Ok) {
        return OutcomeOf(status);
    }
    h = FirstStep(settings, t, tEnd - t, n, y.data(), k.data(), exponent, pair.startFactor);
    return StepOutcome::Stepped;
}

// Stage 0 is read but not written, so after a failed or rejected attempt the same step can be
// tried again with another size.
ExplicitRungeKuttaSolver::Evaluation ExplicitRungeKuttaSolver::TakeStages(double step, double tNew)
{
    const std::size_t size = Size(n);
    const int last = pair.stages - 1;
    for (int s = 1; s <= last; ++s) {
        const auto& row = pair.a[Size(s)];
        // The last row of a holds the solution weights, so the last stage's argument is already
        // the new state and needs no separate sum.
        double* target = s == last ? yNew.data() : stage.data();
        for (std::size_t i = 0; i < size; ++i) {
            double sum = 0.0;
            for (int j = 0; j < s; ++j) {
                sum += row[Size(j)] * k[Size(j) * size + i];
            }
            target[i] = y[i] + step * sum;
        }
        const double at = s == last ? tNew : t + pair.c[Size(s)] * step;
        const Evaluation status = Derivatives(at, target, k.data() + Size(s) * size);
        if (status != Evaluation::Ok) {
            return status;
        }
    }
    return Evaluation::Ok;
}

double ExplicitRungeKuttaSolver::ErrorNorm(double step) const
{
    const std::size_t size = Size(n);
    double norm = 0.0;
    for (std::size_t i = 0; i < size; ++i) {
        double estimate = 0.0;
        for (int s = 0; s < pair.stages; ++s) {
            estimate += pair.error[Size(s)] * k[Size(s) * size + i];
        }
        // With absTol 1e-6, relTol 1e-3 and values 2 and 1, the scale is 0.002001; an error of
        // 0.001 gives a ratio of about 0.5 and passes.
        const double scale = settings.absTol + settings.relTol * std::max(std::fabs(y[i]), std::fabs(yNew[i]));
        const double ratio = std::fabs(step * estimate) / scale;
        if (!(ratio <= norm)) {
            norm = ratio;  // also carries a NaN through
        }
    }
    return norm;
}

StepOutcome ExplicitRungeKuttaSolver::Advance()
{
    // LocateEvents appends to this list, so the previous step's entries must go first.
    located.clear();
    bool rejected = false;
    for (;;) {
        const double hMin = SmallestStep(t);
        const bool reachesEnd = FitStepToEnd(h, t, tEnd, settings.maxStep);
        // The second test catches a step lost to rounding: at t = 1e16, adding 0.5 leaves t
        // unchanged.
        if (h < hMin || t + h == t) {
            Fail("the step size fell below the smallest value allowed at this time");
            return StepOutcome::Failed;
        }
        // Landing on tEnd itself, not on a rounded sum, matters to GridIntegrator, which compares
        // the time reached with the stretch end and the grid.
        const double tNew = reachesEnd ? tEnd : t + h;
        const Evaluation status = TakeStages(h, tNew);
        if (status == Evaluation::NonFinite && RetryAfterNonFinite(h, hMin)) {
            ++failedSteps;
            rejected = true;
            continue;
        }
        if (status != Evaluation::Ok) {
            return OutcomeOf(status);
        }

        const double error = ErrorNorm(h);
        // Written as a negation so that a NaN error is rejected too.
        if (!(error <= 1.0)) {
            ++failedSteps;
            if (h <= hMin) {
                Fail("the error test failed at the smallest step size allowed");
                return StepOutcome::Failed;
            }
            h = StepAfterRejected(h, error, exponent, rejected);
            // The clamp grants one attempt at the smallest step before the check above gives up.
            h = std::max(h, hMin);
            rejected = true;
            continue;
        }

        tPrevious = t;
        // Taken from the rounded times, so Interpolate gets s = 1 exactly at tNew.
        hLast = tNew - t;
        yPrevious.swap(y);
        y.swap(yNew);
        t = tNew;
        // First same as last: the derivative at the new point is the last stage.
        const std::size_t size = Size(n);
        // The swap leaves older stages in k; stage 0 is restored next, and TakeStages overwrites
        // the others.
        kPrevious.swap(k);
        std::copy_n(kPrevious.begin() + static_cast<std::ptrdiff_t>(Size(pair.stages - 1) * size), size, k.begin());
        ++steps;
        // After a rejection the size that finally passed is kept, without growth, for the next
        // step.
        if (!rejected) {
            h = StepAfterAccepted(h, error, exponent);
        }
        // Runs last because it interpolates over the step just stored. On an event it moves t and
        // y back to the root while stage 0 still belongs to the step's end, so going on from there
        // takes a new Start.
        return LocateEvents(tPrevious, t, y.data());
    }
}

// Reads only the stored previous step once one exists, so LocateEvents can pass y itself as the
// output.
bool ExplicitRungeKuttaSolver::Interpolate(double at, double* out)
{
    if (hLast == 0.0) {
        std::copy(y.begin(), y.end(), out);
        return true;
    }
    const double s = (at - tPrevious) / hLast;
    std::array<double, 7> weight{};
    for (int i = 0; i < pair.stages; ++i) {
        const auto& row = pair.dense[Size(i)];
        double sum = 0.0;
        // Horner's scheme with a multiplication by s after every addition, so the powers run from
        // s to s^denseDegree and s = 0 returns yPrevious.
        for (int j = pair.denseDegree - 1; j >= 0; --j) {
            sum = (sum + row[Size(j)]) * s;
        }
        weight[Size(i)] = hLast * sum;
    }
    const std::size_t size = Size(n);
    for (std::size_t c = 0; c < size; ++c) {
        double value = yPrevious[c];
        for (int i = 0; i < pair.stages; ++i) {
            value += weight[Size(i)] * kPrevious[Size(i) * size + c];
        }
        out[c] = value;
    }
    return true;
}


} // namespace kinovo
