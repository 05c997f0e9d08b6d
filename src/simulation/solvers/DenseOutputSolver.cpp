#include "simulation/solvers/DenseOutputSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kinovo {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
// A loose relative tolerance does not make the Jacobian's increments coarser than this.
constexpr double kLargestIncrementFactor = 1e-3;

std::size_t Size(int count)
{
    return static_cast<std::size_t>(count);
}

} // namespace

void DenseOutputSolver::Prepare(OdeSystem& model, const SolverSettings& options)
{
    ClearCallState();
    system = &model;
    rhsCalls = 0;
    steps = failedSteps = jacobians = 0;
    n = model.Dimension();
    eventCount = model.EventFunctionCount();
    settings = options;
    for (auto* vector : {&probeState, &shifted, &fShifted}) {
        vector->assign(Size(n), 0.0);
    }
    for (auto* column : {&proportionalColumn, &thresholdColumn}) {
        column->values.assign(Size(n), 0.0);
        column->seen.assign(Size(n), false);
    }
    for (auto* vector : {&eventsBefore, &eventsAfter, &eventProbe, &directions, &probeDirections}) {
        vector->assign(Size(eventCount), 0.0);
    }
}

DenseOutputSolver::Evaluation DenseOutputSolver::WatchEventsFrom(double t0, const double* y0)
{
    if (eventCount == 0) {
        return Evaluation::Ok;
    }
    // The directions stored here hold for the whole call; later event evaluations write theirs to
    // probeDirections, which is not read.
    Evaluation status = Events(t0, y0, eventsBefore.data(), directions.data());
    if (status != Evaluation::Ok ||
        std::none_of(eventsBefore.begin(), eventsBefore.end(), [](double value) { return value == 0.0; })) {
        return status;
    }
    // Along the slope rather than on the first step's extension: a low-order extension over
    // a step longer than a short excursion off the surface does not show which way it went.
    double* slope = fShifted.data();
    if ((status = Derivatives(t0, y0, slope)) != Evaluation::Ok) {
        return status;
    }
    // Large enough to move t0 by a distinguishable amount, with a floor of 1 so that it does not
    // vanish at t0 = 0, where it is about 2.2e-14.
    const double nudge = 100.0 * kEps * std::max(std::fabs(t0), 1.0);
    for (int i = 0; i < n; ++i) {
        probeState[Size(i)] = y0[i] + nudge * slope[i];
    }
    if ((status = Events(t0 + nudge, probeState.data(), eventProbe.data(), probeDirections.data())) !=
        Evaluation::Ok) {
        return status;
    }
    for (int i = 0; i < eventCount; ++i) {
        // Only exact zeros are replaced, so a function already off its surface keeps its true
        // starting value. A probe that is zero too leaves the entry at zero, and LocateEvents
        // tries again on the step's extension.
        if (eventsBefore[Size(i)] == 0.0) {
            eventsBefore[Size(i)] = eventProbe[Size(i)];
        }
    }
    return Evaluation::Ok;
}

double DenseOutputSolver::IncrementFactor() const
{
    // A difference quotient keeps every linear invariant of the equations (a conserved total,
    // as in a reaction network) but for the rounding of f, which grows as the increment
    // shrinks; over a long run with large states that rounding drifts the invariant far beyond
    // the small states it leaves. So the increments are the largest whose truncation error the
    // relative tolerance allows, and never below sqrt(eps), the best for the Jacobian alone.
    return std::clamp(0.5 * settings.relTol, std::sqrt(kEps), kLargestIncrementFactor);
}

DenseOutputSolver::Evaluation DenseOutputSolver::DifferenceColumn(double t, const double* y, const double* f,
                                                                  int j, double scale, DifferenceColumnData& out)
{
    const double yj = y[j];
    const double stepped = yj + IncrementFactor() * scale;
    // The difference actually taken: the increment rounded into the state.
    const double delta = stepped - yj;
    std::fill(out.values.begin(), out.values.end(), 0.0);
    std::fill(out.seen.begin(), out.seen.end(), false);
    out.anySeen = false;
    if (delta == 0.0) {
        return Evaluation::Ok;
    }
    shifted[Size(j)] = stepped;
    const Evaluation status = Derivatives(t, shifted.data(), fShifted.data());
    shifted[Size(j)] = yj;
    if (status != Evaluation::Ok) {
        return status;
    }
    for (int i = 0; i < n; ++i) {
        const std::size_t k = Size(i);
        const double change = fShifted[k] - f[i];
        out.values[k] = change / delta;
        out.seen[k] = std::fabs(change) > 100.0 * kEps * std::max(std::fabs(f[i]), std::fabs(fShifted[k]));
        out.anySeen = out.anySeen || out.seen[k];
    }
    return Evaluation::Ok;
}

DenseOutputSolver::Evaluation DenseOutputSolver::DifferenceJacobian(double t, const double* y,
                                                                    const double* f, double* jacobian)
{
    // Each increment is in proportion to its component, however small the component: a
    // component of 1e-13 in a reaction term quadratic in it has a slope of its own size,
    // which an increment scaled by the tolerances would swamp. Below the absolute tolerance
    // a second column is taken with the increment scaled by the tolerance, and serves the
    // rows in which the small increment changed the derivative by no more than rounding.
    // A column in which no row changed beyond rounding is taken once more with the
    // increment of a component of the size at which the two tolerances weigh alike.
    std::copy(y, y + n, shifted.begin());
    const double typical = std::min(settings.absTol / settings.relTol, 1.0);
    for (int j = 0; j < n; ++j) {
        const double size = std::fabs(y[j]);
        const double threshold = std::max(size, settings.absTol);
        Evaluation status = Evaluation::Ok;
        DifferenceColumnData* column = &thresholdColumn;
        if (size > 0.0 && (status = DifferenceColumn(t, y, f, j, size, proportionalColumn)) == Evaluation::Ok) {
            column = &proportionalColumn;
        }
        if (status == Evaluation::Ok && threshold > size &&
            (status = DifferenceColumn(t, y, f, j, threshold, thresholdColumn)) == Evaluation::Ok && size > 0.0) {
            for (int i = 0; i < n; ++i) {
                const std::size_t k = Size(i);
                if (!proportionalColumn.seen[k]) {
                    proportionalColumn.values[k] = thresholdColumn.values[k];
                    proportionalColumn.seen[k] = thresholdColumn.seen[k];
                }
            }
            proportionalColumn.anySeen = proportionalColumn.anySeen || thresholdColumn.anySeen;
        }
        if (status == Evaluation::Ok && !column->anySeen && std::max(size, typical) > threshold) {
            column = &thresholdColumn;
            status = DifferenceColumn(t, y, f, j, std::max(size, typical), thresholdColumn);
        }
        if (status != Evaluation::Ok) {
            return status;
        }
        for (int i = 0; i < n; ++i) {
            jacobian[Size(i) * Size(n) + Size(j)] = column->values[Size(i)];
        }
    }
    return Evaluation::Ok;
}

DenseOutputSolver::Evaluation DenseOutputSolver::DifferenceTimeDerivative(double t, double h,
                                                                          const double* y,
                                                                          const double* f, double* dfdt)
{
    // The step h gives the increment a scale when t is zero; t and h must not both be zero, or
    // delta would be.
    const double later = t + std::sqrt(kEps) * std::max(std::fabs(t), std::fabs(h));
    const double delta = later - t;
    const Evaluation status = Derivatives(later, y, fShifted.data());
    if (status != Evaluation::Ok) {
        return status;
    }
    for (int i = 0; i < n; ++i) {
        dfdt[i] = (fShifted[Size(i)] - f[i]) / delta;
    }
    return Evaluation::Ok;
}

bool DenseOutputSolver::Crossed(double left, double right, double direction) const
{
    // A function that is exactly zero at the left end is not yet watched, as at a restart
    // on the event surface.
    const bool rising = left < 0.0 && right >= 0.0;
    const bool falling = left > 0.0 && right <= 0.0;
    if (direction > 0.0) {
        return rising;
    }
    if (direction < 0.0) {
        return falling;
    }
    return rising || falling;
}

// Overwrites probeState, and needs an `at` inside the step that Interpolate currently covers.
DenseOutputSolver::Evaluation DenseOutputSolver::EventsAt(double at, std::vector<double>& values)
{
    Interpolate(at, probeState.data());
    return Events(at, probeState.data(), values.data(), probeDirections.data());
}

// Keeps a bracket whose ends have opposite signs and narrows it until it is shorter than the
// tolerance or 200 evaluations are spent. The starting values come from eventsBefore and
// eventsAfter, so both must belong to `from` and `to`.
bool DenseOutputSolver::LocateRoot(int index, double from, double to, double& root, Evaluation& status)
{
    const std::size_t e = Size(index);
    double a = from;
    double b = to;
    double ga = eventsBefore[e];
    double gb = eventsAfter[e];
    const double tolerance = 100.0 * kEps * (std::fabs(to) + std::fabs(to - from));
    int side = 0;
    // Illinois variant of regula falsi; b always lies past the crossing.
    for (int iteration = 0; iteration < 200 && b - a > tolerance; ++iteration) {
        // Where the secant through both ends meets zero: with values -1 at 0 and 3 at 1 this gives
        // 1 - 3 * 1 / 4 = 0.25. A point that does not fall strictly inside, as when gb is zero, is
        // replaced by the midpoint.
        double c = b - gb * (b - a) / (gb - ga);
        if (!(c > a && c < b)) {
            c = 0.5 * (a + b);
        }
        if ((status = EventsAt(c, eventProbe)) != Evaluation::Ok) {
            return false;
        }
        const double gc = eventProbe[e];
        if (gc == 0.0) {
            b = c;
            break;
        }
        if ((gc > 0.0) != (ga > 0.0)) {
            b = c;
            gb = gc;
            // When the same end moves twice running, the value at the other end is halved. This
            // pulls the next secant point toward the end that is stuck, which plain regula falsi
            // could leave in place for many iterations.
            if (side == -1) {
                ga *= 0.5;
            }
            side = -1;
        } else {
            a = c;
            ga = gc;
            if (side == 1) {
                gb *= 0.5;
            }
            side = 1;
        }
    }
    // Returning b rather than a puts the reported time at or just past the crossing, never before
    // it.
    root = b;
    status = Evaluation::Ok;
    return true;
}

StepOutcome DenseOutputSolver::LocateEvents(double from, double& t, double* y)
{
    if (eventCount == 0) {
        return StepOutcome::Stepped;
    }
    const double step = t - from;
    Evaluation status = Events(t, y, eventsAfter.data(), probeDirections.data());
    if (status != Evaluation::Ok) {
        return OutcomeOf(status);
    }
    // A function that was exactly zero where the step began (a restart on the event
    // surface) is watched from just after that point on, as SUNDIALS does.
    const double nudge = 100.0 * kEps * (std::fabs(t) + std::fabs(step));
    bool probed = false;
    for (int i = 0; i < eventCount; ++i) {
        // A step no longer than the nudge has no interior point to probe, so its zero entry stays
        // unwatched for this step.
        if (eventsBefore[Size(i)] != 0.0 || step <= nudge) {
            continue;
        }
        if (!probed) {
            // One probe serves all functions that started at zero, since each evaluation yields
            // every event value.
            if ((status = EventsAt(from + nudge, eventProbe)) != Evaluation::Ok) {
                return OutcomeOf(status);
            }
            probed = true;
        }
        eventsBefore[Size(i)] = eventProbe[Size(i)];
    }
    std::vector<std::pair<double, int>> roots;
    for (int i = 0; i < eventCount; ++i) {
        if (!Crossed(eventsBefore[Size(i)], eventsAfter[Size(i)], directions[Size(i)])) {
            continue;
        }
        double root = t;
        if (!LocateRoot(i, from, t, root, status)) {
            return OutcomeOf(status);
        }
        roots.emplace_back(root, i);
    }
    if (roots.empty()) {
        // The end values become the next step's start values, which saves an evaluation. When a
        // root is found the swap is skipped, because the step then ends at the root and not where
        // eventsAfter was taken.
        eventsBefore.swap(eventsAfter);
        return StepOutcome::Stepped;
    }
    const double first = std::min_element(roots.begin(), roots.end())->first;
    const double tolerance = 100.0 * kEps * (std::fabs(t) + std::fabs(step));
    for (const auto& [root, index] : roots) {
        // Roots closer together than the location tolerance cannot be put in order, so they are
        // reported as one event. At t = 1 with a step of 0.1 that is about 2.4e-14.
        if (root <= first + tolerance) {
            // Event functions are reported counting from 1.
            located.push_back(index + 1);
        }
    }
    std::sort(located.begin(), located.end());
    // y is rebuilt at the root from the extension, which must still describe the whole step.
    Interpolate(first, y);
    t = first;
    return StepOutcome::Event;
}

SolverStatistics DenseOutputSolver::Statistics() const
{
    SolverStatistics statistics;
    statistics.steps = steps;
    statistics.failedSteps = failedSteps;
    statistics.rhsEvaluations = rhsCalls;
    statistics.jacobianEvaluations = jacobians;
    return statistics;
}

} // namespace kinovo
