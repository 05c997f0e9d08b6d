/*
 * Integrates by linearly implicit steps. Start fills the work vectors, evaluates the first slope
 * and picks h; Advance then forms the derivatives once and repeats the stages with a smaller h
 * until the error test passes. An accepted step moves t, y and f0 forward and saves the old state
 * with k1 and k2, which Interpolate reads. These must be saved before LocateEvents runs, since
 * event location uses the same continuous extension.
 */
#include "simulation/solvers/Rosenbrock23Solver.h"

#include "simulation/solvers/StepSizeRules.h"

#include <algorithm>
#include <cmath>

namespace kinovo {

namespace {

// About 0.293, so the divisor 1 - 2 kD in Interpolate is about 0.414 and never zero.
const double kD = 1.0 / (2.0 + std::sqrt(2.0));
const double kE32 = 6.0 + std::sqrt(2.0);

std::size_t Size(int n)
{
    return static_cast<std::size_t>(n);
}

} // namespace

StepOutcome Rosenbrock23Solver::Start(OdeSystem& model, double t0, const double* y0, double end,
                                      const SolverSettings& options)
{
    Prepare(model, options);
    t = t0;
    tEnd = end;
    tPrevious = t0;
    hLast = 0.0;

    for (auto* vector : {&f0, &dfdt, &k1, &k2, &k3, &f1, &f2, &yNew, &work, &yPrevious,
                         &k1Previous, &k2Previous}) {
        vector->assign(Size(n), 0.0);
    }
    y.assign(y0, y0 + n);
    jacobian.assign(Size(n) * Size(n), 0.0);
    w.assign(Size(n) * Size(n), 0.0);

    // From here on f0 is the slope at (t, y). The first step and the difference quotients start
    // from it, and Advance keeps it current.
    Evaluation status = Derivatives(t, y.data(), f0.data());
    if (status == Evaluation::Ok) {
        status = WatchEventsFrom(t, y.data());
    }
    if (status != Evaluation::Ok) {
        return OutcomeOf(status);
    }
    h = InitialStep();
    // No step has been taken yet: t is still t0, and this outcome only reports a successful start.
    return StepOutcome::Stepped;
}

double Rosenbrock23Solver::InitialStep() const
{
    // With relTol 1e-4 the bound on h * rate is 0.8 * 1e-4^0.5 = 0.008.
    return FirstStep(settings, t, tEnd - t, n, y.data(), f0.data(), 0.5, 0.8);
}

Rosenbrock23Solver::Evaluation Rosenbrock23Solver::FormJacobian()
{
    ++jacobians;
    const Evaluation status = DifferenceJacobian(t, y.data(), f0.data(), jacobian.data());
    return status == Evaluation::Ok ? DifferenceTimeDerivative(t, h, y.data(), f0.data(), dfdt.data())
                                    : status;
}

double Rosenbrock23Solver::ErrorNorm() const
{
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        const std::size_t k = Size(i);
        const double estimate = h / 6.0 * std::fabs(k1[k] - 2.0 * k2[k] + k3[k]);
        const double scale =
            settings.absTol + settings.relTol * std::max(std::fabs(y[k]), std::fabs(yNew[k]));
        const double ratio = estimate / scale;
        if (!(ratio <= norm)) {
            norm = ratio;  // also carries a NaN through
        }
    }
    return norm;
}

StepOutcome Rosenbrock23Solver::Advance()
{
    located.clear();

    // Formed once per call, outside the loop: a rejected try leaves t, y and f0 alone, so only W
    // has to be rebuilt for the new h.
    Evaluation status = FormJacobian();
    if (status != Evaluation::Ok) {
        return OutcomeOf(status);
    }
    bool rejected = false;
    for (;;) {
        const double hMin = SmallestStep(t);
        // Asked again on each try, because a step that reached the end may no longer do so once h
        // has shrunk.
        const bool reachesEnd = FitStepToEnd(h, t, tEnd, settings.maxStep);
        if (h < hMin || t + h == t) {
            Fail("the step size fell below the smallest value allowed at this time");
            return StepOutcome::Failed;
        }

        // W = I - h d J
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const std::size_t k = Size(i) * Size(n) + Size(j);
                w[k] = (i == j ? 1.0 : 0.0) - h * kD * jacobian[k];
            }
        }
        // W tends to the identity as h goes to zero, so a smaller step can cure a singular matrix.
        if (!lu.Factor(w, n)) {
            ++failedSteps;
            h *= 0.5;
            rejected = true;
            continue;
        }

        for (int i = 0; i < n; ++i) {
            k1[Size(i)] = f0[Size(i)] + h * kD * dfdt[Size(i)];
        }
        lu.Solve(k1.data());
        for (int i = 0; i < n; ++i) {
            work[Size(i)] = y[Size(i)] + 0.5 * h * k1[Size(i)];
        }
        if ((status = Derivatives(t + 0.5 * h, work.data(), f1.data())) != Evaluation::Ok) {
            if (status == Evaluation::NonFinite && RetryAfterNonFinite(h, hMin)) {
                ++failedSteps;
                rejected = true;
                continue;
            }
            return OutcomeOf(status);
        }
        for (int i = 0; i < n; ++i) {
            // Solves for the difference k2 - k1, since W (k2 - k1) = f1 - k1; the loop below adds
            // k1 back.
            k2[Size(i)] = f1[Size(i)] - k1[Size(i)];
        }
        lu.Solve(k2.data());
        for (int i = 0; i < n; ++i) {
            k2[Size(i)] += k1[Size(i)];
            yNew[Size(i)] = y[Size(i)] + h * k2[Size(i)];
        }
        // Taking tEnd itself keeps rounding in t + h from leaving the run just beside its end.
        const double tNew = reachesEnd ? tEnd : t + h;
        if ((status = Derivatives(tNew, yNew.data(), f2.data())) != Evaluation::Ok) {
            if (status == Evaluation::NonFinite && RetryAfterNonFinite(h, hMin)) {
                ++failedSteps;
                rejected = true;
                continue;
            }
            return OutcomeOf(status);
        }
        for (int i = 0; i < n; ++i) {
            const std::size_t k = Size(i);
            k3[k] = f2[k] - kE32 * (k2[k] - f1[k]) - 2.0 * (k1[k] - f0[k]) + h * kD * dfdt[k];
        }
        lu.Solve(k3.data());

        const double error = ErrorNorm();
        // Written as a negation so that a NaN error is rejected too.
        if (!(error <= 1.0)) {
            ++failedSteps;
            if (h <= hMin) {
                Fail("the error test failed at the smallest step size allowed");
                return StepOutcome::Failed;
            }
            // The local error of the second-order solution goes with h^3, hence the exponent 1/3.
            h = StepAfterRejected(h, error, 1.0 / 3.0, rejected);
            // Raised to hMin, so the smallest step is still tried once before the test above gives
            // up.
            h = std::max(h, hMin);
            rejected = true;
            continue;
        }

        tPrevious = t;
        hLast = tNew - t;
        // After the swap y holds outdated values until yNew is copied in below.
        yPrevious.swap(y);
        k1Previous = k1;
        k2Previous = k2;
        t = tNew;
        y = yNew;
        // f2 was evaluated at (tNew, yNew), so it serves as the next step's f0 without another
        // call to the model.
        f0.swap(f2);
        ++steps;
        // After a rejection within this call the accepted h is kept, not enlarged at once.
        if (!rejected) {
            h = StepAfterAccepted(h, error, 1.0 / 3.0);
        }
        return LocateEvents(tPrevious, t, y.data());
    }
}

bool Rosenbrock23Solver::Interpolate(double at, double* out)
{
    // Before the first accepted step there is no interval to divide by, so the initial state is
    // returned for whatever time is asked.
    if (hLast == 0.0) {
        std::copy(y.begin(), y.end(), out);
        return true;
    }
    // y(t_n + s h) = y_n + h [ s(1-s)/(1-2d) k1 + s(s-2d)/(1-2d) k2 ]
    const double s = (at - tPrevious) / hLast;
    // Both weights are 0 at s = 0, giving yPrevious; at s = 1 they are a = 0 and b = 1, giving
    // yPrevious + hLast * k2, which is the accepted y.
    const double a = s * (1.0 - s) / (1.0 - 2.0 * kD);
    const double b = s * (s - 2.0 * kD) / (1.0 - 2.0 * kD);
    for (int i = 0; i < n; ++i) {
        const std::size_t k = Size(i);
        out[k] = yPrevious[k] + hLast * (a * k1Previous[k] + b * k2Previous[k]);
    }
    return true;
}


} // namespace kinovo
