/*
 * Advances a solution held as a table of backward differences: row 0 is the state at tBase and the
 * rows are spaced at h. Start fills the first two rows. Each Advance applies the change of order
 * and step left pending by the step before, predicts from the table, corrects by Newton iteration,
 * tests the error, and then either accepts or tries again from the same tBase. A rejected attempt
 * leaves tBase and y alone. Once Start is done, h changes only through ChangeStep, because the
 * rows have to be rescaled with it.
 */
#include "simulation/solvers/NdfSolver.h"

#include "simulation/solvers/ProportionalTolerances.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kinovo {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr int kNewtonIterations = 4;
// Limits the growth chosen after an accepted step, and stands in for the ratio when an error
// estimate is exactly zero.
constexpr double kMaxGrowth = 10.0;

std::size_t Size(int count)
{
    return static_cast<std::size_t>(count);
}

// Sixteen rounding units of t, about 3.6e-15 at t = 1. It is 0 at t = 0, so callers cannot rely on
// it alone to catch a vanishing step.
double MinimumStep(double t)
{
    return 16.0 * kEps * std::fabs(t);
}

// Per order k (index 0 unused): kappa_k, gamma_k = 1 + 1/2 + ... + 1/k, the leading
// coefficient alpha_k = (1 - kappa_k) gamma_k of the corrector, and the error constant
// kappa_k gamma_k + 1/(k+1) of the truncation error in terms of the (k+1)-th difference.
struct Coefficients {
    std::array<double, NdfSolver::kMaxOrder + 1> kappa{0.0, -0.1850, -1.0 / 9.0, -0.0823, -0.0415, 0.0};
    std::array<double, NdfSolver::kMaxOrder + 1> gamma{};
    std::array<double, NdfSolver::kMaxOrder + 1> alpha{};
    std::array<double, NdfSolver::kMaxOrder + 1> errorConstant{};

    // gamma[0] = 0 starts the running sum. For k = 2: gamma = 1.5, alpha = (1 + 1/9) 1.5 = 1.667
    // and the error constant is -1/6 + 1/3 = 1/6. Entry 0 of alpha stays 0 and is a divisor
    // elsewhere, so order must never fall below 1.
    Coefficients()
    {
        for (int k = 1; k <= NdfSolver::kMaxOrder; ++k) {
            const auto i = Size(k);
            gamma[i] = gamma[i - 1] + 1.0 / k;
            alpha[i] = (1.0 - kappa[i]) * gamma[i];
            errorConstant[i] = kappa[i] * gamma[i] + 1.0 / (k + 1);
        }
    }
};

const Coefficients kNdf;

} // namespace

StepOutcome NdfSolver::Start(OdeSystem& model, double t0, const double* y0, double end,
                             const SolverSettings& options)
{
    Prepare(model, ProportionalTolerances(options, kMaxOrder));
    t = tBase = tPrevious = t0;
    tEnd = end;
    // Only one point is known, so the method begins at order 1 and climbs as differences build up.
    order = pendingOrder = 1;
    pendingRatio = 1.0;
    equalSteps = 0;
    factoredFor = 0.0;

    differences.assign(Size(kMaxOrder + 3) * Size(n), 0.0);
    for (auto* vector : {&yPredicted, &yNew, &psi, &correction, &delta, &f, &scale}) {
        vector->assign(Size(n), 0.0);
    }
    rescaled.assign(Size(kMaxOrder + 1) * Size(n), 0.0);
    jacobian.assign(Size(n) * Size(n), 0.0);
    iteration.assign(Size(n) * Size(n), 0.0);
    y.assign(y0, y0 + n);
    std::copy(y0, y0 + n, Difference(0));

    // Has to come before ChooseInitialStep, which uses both the slope and the Jacobian formed
    // here.
    Evaluation status = FormJacobian();  // leaves f = f(t0, y0)
    if (status == Evaluation::Ok) {
        status = WatchEventsFrom(t0, y0);
    }
    if (status == Evaluation::Ok) {
        status = ChooseInitialStep(f.data());
    }
    if (status != Evaluation::Ok) {
        return OutcomeOf(status);
    }
    // With D_1 = h f the first prediction is y0 + h f, an explicit Euler step.
    double* first = Difference(1);
    for (int i = 0; i < n; ++i) {
        first[i] = h * f[Size(i)];
    }
    return StepOutcome::Stepped;
}

// Works at the last accepted point. The slope is evaluated again because Correct uses f as scratch
// for its own evaluations. Clearing factoredFor forces a new factorization even when h / alpha_k
// has not changed.
NdfSolver::Evaluation NdfSolver::FormJacobian()
{
    Evaluation status = Derivatives(tBase, y.data(), f.data());
    if (status == Evaluation::Ok) {
        status = DifferenceJacobian(tBase, y.data(), f.data(), jacobian.data());
    }
    ++jacobians;
    jacobianCurrent = status == Evaluation::Ok;
    factoredFor = 0.0;
    return status;
}

NdfSolver::Evaluation NdfSolver::ChooseInitialStep(const double* f0)
{
    // An order-1 start: the first step keeps the local error of the backward Euler step,
    // h^2 / 2 |y''| with y'' = df/dt + J f, within the tolerance. A first guess from the
    // slope alone sets the time increment of df/dt.
    for (int i = 0; i < n; ++i) {
        scale[Size(i)] = settings.absTol + settings.relTol * std::fabs(y[Size(i)]);
    }
    auto largest = [this](const double* v) {
        double norm = 0.0;
        for (int i = 0; i < n; ++i) {
            norm = std::max(norm, std::fabs(v[i]) / scale[Size(i)]);
        }
        return norm;
    };
    const double longest = std::min(settings.maxStep, tEnd - tBase);
    double step = longest;
    const double slopeRate = 1.25 * std::sqrt(settings.relTol) * largest(f0);
    // Testing the product instead of dividing first keeps a zero slope from causing a division by
    // zero; the step then stays at its longest.
    if (step * slopeRate > 1.0) {
        step = 1.0 / slopeRate;
    }
    double* curvature = delta.data();
    const Evaluation status = DifferenceTimeDerivative(tBase, step, y.data(), f0, curvature);
    if (status != Evaluation::Ok) {
        return status;
    }
    for (int i = 0; i < n; ++i) {
        double sum = curvature[i];
        for (int j = 0; j < n; ++j) {
            sum += jacobian[Size(i) * Size(n) + Size(j)] * f0[j];
        }
        curvature[i] = sum;
    }
    step = longest;
    // Solves h^2 / 2 |y''| = 1 in tolerance units, with h reduced by the factor 1.25. A weighted
    // curvature of 200 gives a rate of 1.25 * 10 and so a step of 0.08, whose error estimate is
    // 0.64.
    const double curvatureRate = 1.25 * std::sqrt(0.5 * largest(curvature));
    if (step * curvatureRate > 1.0) {
        step = 1.0 / curvatureRate;
    }
    h = std::max(step, MinimumStep(tBase));
    return Evaluation::Ok;
}

// Rows above the current order keep their old spacing, so a caller that changes the order must do
// so before this call.
void NdfSolver::ChangeStep(double ratio)
{
    // Reset even for a ratio of 1, since a change of order alone also restarts the count that
    // ChooseNextStep waits for.
    equalSteps = 0;
    if (ratio == 1.0) {
        return;
    }
    // The interpolating polynomial p(tBase + s h) = sum_j D_j C_j(s), with
    // C_j(s) = s (s + 1) ... (s + j - 1) / j!, is kept; its differences at the new spacing
    // are the backward differences of its values at s = 0, -ratio, -2 ratio, ...
    const int k = order;
    double basis[kMaxOrder + 1][kMaxOrder + 1];  // basis[m][j] = C_j(-m ratio)
    for (int m = 0; m <= k; ++m) {
        double c = 1.0;
        basis[m][0] = 1.0;
        for (int j = 1; j <= k; ++j) {
            c *= (j - 1 - m * ratio) / j;
            basis[m][j] = c;
        }
    }
    std::fill(rescaled.begin(), rescaled.end(), 0.0);
    for (int i = 1; i <= k; ++i) {
        double* target = rescaled.data() + Size(i) * Size(n);
        // The weight is the i-th backward difference of C_j at the new spacing. At order 2 and
        // ratio 0.5 this gives D_1 = 0.5 D_1 + 0.125 D_2 and D_2 = 0.25 D_2. The sums go to a
        // separate buffer because the lower rows still need the old higher ones.
        for (int j = i; j <= k; ++j) {  // an i-th difference of a lower degree vanishes
            double weight = 0.0;
            double binomial = 1.0;
            for (int m = 0; m <= i; ++m) {
                weight += (m % 2 == 0 ? binomial : -binomial) * basis[m][j];
                binomial = binomial * (i - m) / (m + 1);
            }
            const double* source = Difference(j);
            for (int e = 0; e < n; ++e) {
                target[e] += weight * source[e];
            }
        }
    }
    for (int i = 1; i <= k; ++i) {
        std::copy_n(rescaled.data() + Size(i) * Size(n), n, Difference(i));
    }
    h *= ratio;
}

// The change waits until the next Advance so that Interpolate can still read the finished step
// with the h and order it was taken at.
void NdfSolver::ApplyPendingChange()
{
    if (pendingOrder != order || pendingRatio != 1.0) {
        order = pendingOrder;
        ChangeStep(pendingRatio);
    }
    pendingOrder = order;
    pendingRatio = 1.0;
}

bool NdfSolver::FactorIterationMatrix()
{
    const double c = h / kNdf.alpha[Size(order)];
    // The matrix depends on h and the order only through c, so steps at an unchanged size and
    // order reuse the factorization, as long as FormJacobian has not cleared the mark.
    if (c == factoredFor) {
        return true;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const std::size_t at = Size(i) * Size(n) + Size(j);
            iteration[at] = (i == j ? 1.0 : 0.0) - c * jacobian[at];
        }
    }
    if (!lu.Factor(iteration, n)) {
        factoredFor = 0.0;
        return false;
    }
    factoredFor = c;
    return true;
}

// Extrapolates the polynomial through the known points one step ahead: the sum of rows 0 to k. psi
// gathers the part of the formula that stays fixed during the Newton passes. At order 1, if h f at
// the new point equals D_1, then c f equals psi and no correction is needed.
void NdfSolver::Predict()
{
    const double inverseAlpha = 1.0 / kNdf.alpha[Size(order)];
    for (int i = 0; i < n; ++i) {
        double predicted = Difference(0)[i];
        double weighted = 0.0;
        for (int j = 1; j <= order; ++j) {
            predicted += Difference(j)[i];
            weighted += kNdf.gamma[Size(j)] * Difference(j)[i];
        }
        yPredicted[Size(i)] = predicted;
        psi[Size(i)] = weighted * inverseAlpha;
    }
}

NdfSolver::Newton NdfSolver::Correct(double tNew)
{
    // With d = y_{n+1} - prediction the formula reads d - h / alpha_k f(prediction + d) + psi = 0.
    const double c = h / kNdf.alpha[Size(order)];
    // Bound on the remaining iteration error, in units of the error tolerance: a relTol of 1e-4
    // gives 0.01, and looser ones are capped at 0.03. The first term keeps it above rounding level
    // when relTol is very small.
    const double tolerance = std::max(10.0 * kEps / settings.relTol, std::min(0.03, std::sqrt(settings.relTol)));
    for (int i = 0; i < n; ++i) {
        scale[Size(i)] = settings.absTol + settings.relTol * std::fabs(yPredicted[Size(i)]);
    }
    yNew = yPredicted;
    std::fill(correction.begin(), correction.end(), 0.0);
    double previousNorm = 0.0;
    for (int pass = 0; pass < kNewtonIterations; ++pass) {
        switch (Derivatives(tNew, yNew.data(), f.data())) {
        case Evaluation::Stop:
            return Newton::Stop;
        case Evaluation::NonFinite:
            return Newton::NonFinite;
        case Evaluation::Ok:
            break;
        }
        for (int i = 0; i < n; ++i) {
            // The negated residual of the formula at the present d. The total correction is summed
            // apart from yNew because the error test and AcceptStep need d itself.
            delta[Size(i)] = c * f[Size(i)] - psi[Size(i)] - correction[Size(i)];
        }
        lu.Solve(delta.data());
        double norm = 0.0;
        for (int i = 0; i < n; ++i) {
            norm = std::max(norm, std::fabs(delta[Size(i)]) / scale[Size(i)]);
        }
        double rate = 0.0;
        if (pass > 0) {
            rate = norm / previousNorm;
            // Too slow when even the remaining passes at this rate cannot meet the tolerance.
            if (!(rate < 1.0) || std::pow(rate, kNewtonIterations - pass) / (1.0 - rate) * norm > tolerance) {
                return Newton::TooSlow;
            }
        }
        for (int i = 0; i < n; ++i) {
            yNew[Size(i)] += delta[Size(i)];
            correction[Size(i)] += delta[Size(i)];
        }
        // The first pass has no rate, so it converges only on a zero update; otherwise at least
        // two passes are made. With a rate of 0.1 and a norm of 0.01 the estimated remainder is
        // 0.0011.
        if (norm == 0.0 || (pass > 0 && rate / (1.0 - rate) * norm < tolerance)) {
            return Newton::Converged;
        }
        // Catches an infinite first update, which no rate has judged yet.
        if (!std::isfinite(norm)) {
            return Newton::TooSlow;
        }
        previousNorm = norm;
    }
    return Newton::TooSlow;
}

double NdfSolver::WeightedNorm(const double* v) const
{
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        const std::size_t k = Size(i);
        const double weight = settings.absTol + settings.relTol * std::max(std::fabs(y[k]), std::fabs(yNew[k]));
        const double ratio = std::fabs(v[i]) / weight;
        if (!(ratio <= norm)) {
            norm = ratio;  // also carries a NaN through
        }
    }
    return norm;
}

void NdfSolver::AcceptStep(double tNew)
{
    // The new differences: D_{k+2} = d - D_{k+1} (the old correction), D_{k+1} = d, and
    // D_j += D_{j+1} downwards.
    const int k = order;
    double* next = Difference(k + 1);
    double* beyond = Difference(k + 2);
    for (int i = 0; i < n; ++i) {
        beyond[i] = correction[Size(i)] - next[i];
        next[i] = correction[Size(i)];
    }
    // Runs downwards so that each row adds the already updated row above it. At order 1, rows 2
    // and 1 with d = 0.5 become D_2 = 0.5, D_1 = 1.5 and D_0 = 3.5, which is the prediction 3 plus
    // d.
    for (int j = k; j >= 0; --j) {
        double* lower = Difference(j);
        const double* upper = Difference(j + 1);
        for (int i = 0; i < n; ++i) {
            lower[i] += upper[i];
        }
    }
    tPrevious = tBase;
    tBase = t = tNew;
    std::copy_n(Difference(0), n, y.begin());
    // The old Jacobian stays in use at the new point; the flag only lets Advance form a new one if
    // Newton is too slow.
    jacobianCurrent = false;
    ++equalSteps;
    ++steps;
}

void NdfSolver::ChooseNextStep(double error)
{
    // The differences at a constant step estimate the errors of the neighbouring orders
    // only after k + 1 steps at this one.
    if (equalSteps < order + 1) {
        return;
    }
    // The error at order k scales as h^(k+1), hence the root. An estimate of 0.01 at order 1 gives
    // 1 / (1.2 * 0.1) = 8.3. The larger biases for the other orders make a switch need a clear
    // gain.
    auto ratioFor = [](double estimate, int exponent, double bias) {
        return estimate > 0.0 ? 1.0 / (bias * std::pow(estimate, 1.0 / exponent)) : kMaxGrowth;
    };
    int best = order;
    double ratio = ratioFor(error, order + 1, 1.2);
    if (order > 1) {
        const double lower = ratioFor(kNdf.errorConstant[Size(order - 1)] * WeightedNorm(Difference(order)), order, 1.3);
        if (lower > ratio) {
            best = order - 1;
            ratio = lower;
        }
    }
    if (order < kMaxOrder) {
        const double higher =
            ratioFor(kNdf.errorConstant[Size(order + 1)] * WeightedNorm(Difference(order + 2)), order + 2, 1.4);
        if (higher > ratio) {
            best = order + 1;
            ratio = higher;
        }
    }
    ratio = std::min({ratio, kMaxGrowth, settings.maxStep / h});
    // Keeping the step saves a rescaling and a new factorization, and lets equalSteps go on
    // counting.
    if (best == order && ratio <= 1.0) {
        return;
    }
    pendingOrder = best;
    pendingRatio = ratio;
}

// Returns the factor for h and may lower order itself, so ChangeStep must run afterwards. The
// first failure uses the error estimate: 16 at order 1 gives 1 / (1.2 * 4) = 0.21. Repeated
// failures mean the estimate cannot be relied on, so the step is halved, and from the third on the
// order drops to 1.
double NdfSolver::ReducedStep(double error, int failures)
{
    if (failures >= 3) {
        order = 1;
        return 0.5;
    }
    if (failures == 2) {
        return 0.5;
    }
    double ratio = std::max(0.1, 1.0 / (1.2 * std::pow(error, 1.0 / (order + 1))));
    if (order > 1) {
        // The k-th difference the rejected step would have had: D_k + d.
        const double* kth = Difference(order);
        for (int i = 0; i < n; ++i) {
            delta[Size(i)] = kth[i] + correction[Size(i)];
        }
        const double lowerError = kNdf.errorConstant[Size(order - 1)] * WeightedNorm(delta.data());
        const double lower = std::max(0.1, 1.0 / (1.3 * std::pow(lowerError, 1.0 / order)));
        if (lower > ratio) {
            --order;
            // The lower order may pass the test with room to spare, but a retry never grows the
            // step.
            ratio = std::min(lower, 1.0);
        }
    }
    return ratio;
}

// Needs tEnd beyond tBase. Each pass of the loop is one attempt, and fits the step to the end and
// to maxStep again because h may have changed.
StepOutcome NdfSolver::Advance()
{
    located.clear();
    ApplyPendingChange();
    int failures = 0;
    for (;;) {
        const double hMin = MinimumStep(tBase);
        const double remaining = tEnd - tBase;
        double wanted = std::min(h, settings.maxStep);
        bool reachesEnd = wanted >= remaining;
        // With a wanted step of 1 and 1.05 remaining, the step takes all 1.05 if maxStep allows
        // it, else 0.525, leaving two equal steps.
        if (!reachesEnd && 1.1 * wanted >= remaining) {
            // Stretch onto the end rather than leave a sliver; within the maximum step.
            reachesEnd = remaining <= settings.maxStep;
            wanted = reachesEnd ? remaining : 0.5 * remaining;
        }
        if (reachesEnd) {
            wanted = remaining;
        }
        if (wanted != h) {
            ChangeStep(wanted / h);
        }
        // The second test also catches a zero step at tBase = 0, where hMin is 0.
        if (h < hMin || tBase + h == tBase) {
            Fail("the step size fell below the smallest value allowed at this time");
            return StepOutcome::Failed;
        }
        // Uses tEnd itself so that rounding in the sum cannot miss the end.
        const double tNew = reachesEnd ? tEnd : tBase + h;

        Predict();
        const Newton newton = FactorIterationMatrix() ? Correct(tNew) : Newton::TooSlow;
        if (newton == Newton::Stop) {
            return StepOutcome::Stopped;
        }
        if (newton == Newton::NonFinite) {
            // The cut is made on a copy: h must still hold the old spacing when ChangeStep works
            // out the rescaling.
            double smaller = h;
            if (!RetryAfterNonFinite(smaller, hMin)) {
                return StepOutcome::Failed;
            }
            ++failedSteps;
            ChangeStep(smaller / h);
            continue;
        }
        if (newton == Newton::TooSlow) {
            // A stale Jacobian is the first suspect, so the same step is tried again with a new
            // one and not counted as failed. Only when the Jacobian is already current is the step
            // cut. A failed factorization takes the same path.
            if (!jacobianCurrent) {
                const Evaluation status = FormJacobian();
                if (status != Evaluation::Ok) {
                    return OutcomeOf(status);
                }
                continue;
            }
            ++failedSteps;
            if (h <= hMin) {
                Fail("the Newton iteration failed to converge at the smallest step size allowed");
                return StepOutcome::Failed;
            }
            ChangeStep(std::max(0.3, hMin / h));
            continue;
        }

        const double error = kNdf.errorConstant[Size(order)] * WeightedNorm(correction.data());
        // Written negated so that a NaN error is rejected too.
        if (!(error <= 1.0)) {
            ++failedSteps;
            ++failures;
            if (h <= hMin) {
                Fail("the error test failed at the smallest step size allowed");
                return StepOutcome::Failed;
            }
            ChangeStep(std::max(ReducedStep(error, failures), hMin / h));
            continue;
        }
        AcceptStep(tNew);
        // Must follow AcceptStep, since it reads the updated differences and step count.
        ChooseNextStep(error);
        return LocateEvents(tPrevious, t, y.data());
    }
}

bool NdfSolver::ExtendTo(double end)
{
    // Compared with tBase, not t, because the differences belong to the end of the last step. A
    // step shortened to meet the old end carries on from that size.
    if (end < tBase) {
        return false;
    }
    tEnd = end;
    return true;
}

bool NdfSolver::Interpolate(double at, double* out)
{
    // p(tBase + s h) = sum_j D_j s (s + 1) ... (s + j - 1) / j!, through the last k + 1 points.
    const double s = (at - tBase) / h;
    std::copy_n(Difference(0), n, out);
    double c = 1.0;
    for (int j = 1; j <= order; ++j) {
        c *= (s + j - 1) / j;
        const double* difference = Difference(j);
        for (int i = 0; i < n; ++i) {
            out[i] += c * difference[i];
        }
    }
    return true;
}


} // namespace kinovo
