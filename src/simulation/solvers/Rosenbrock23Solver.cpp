#include "simulation/solvers/Rosenbrock23Solver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinovo {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
const double kD = 1.0 / (2.0 + std::sqrt(2.0));
const double kE32 = 6.0 + std::sqrt(2.0);

std::size_t Size(int n)
{
    return static_cast<std::size_t>(n);
}

double MinimumStep(double t)
{
    return 16.0 * kEps * std::fabs(t);
}

} // namespace

StepOutcome Rosenbrock23Solver::Start(OdeSystem& model, double t0, const double* y0, double end,
                                      const SolverSettings& options)
{
    ClearCallState();
    system = &model;
    rhsCalls = 0;
    steps = failedSteps = jacobians = 0;
    n = model.Dimension();
    eventCount = model.EventFunctionCount();
    settings = options;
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
    for (auto* vector : {&eventsBefore, &eventsAfter, &eventProbe, &directions, &probeDirections}) {
        vector->assign(Size(eventCount), 0.0);
    }

    switch (Derivatives(t, y.data(), f0.data())) {
    case Evaluation::Stop:
        return StepOutcome::Stopped;
    case Evaluation::NonFinite:
        return StepOutcome::Failed;
    case Evaluation::Ok:
        break;
    }
    if (eventCount > 0) {
        switch (Events(t, y.data(), eventsBefore.data(), directions.data())) {
        case Evaluation::Stop:
            return StepOutcome::Stopped;
        case Evaluation::NonFinite:
            return StepOutcome::Failed;
        case Evaluation::Ok:
            break;
        }
    }
    h = InitialStep();
    return StepOutcome::Stepped;
}

double Rosenbrock23Solver::InitialStep() const
{
    const double span = tEnd - t;
    double step = std::min(settings.maxStep, span);
    double rate = 0.0;
    for (int i = 0; i < n; ++i) {
        const double weight = settings.absTol + settings.relTol * std::fabs(y[Size(i)]);
        rate = std::max(rate, std::fabs(f0[Size(i)]) / weight);
    }
    rate *= 1.25 * std::sqrt(settings.relTol);
    if (step * rate > 1.0) {
        step = 1.0 / rate;
    }
    return std::max(step, MinimumStep(t));
}

Rosenbrock23Solver::Evaluation Rosenbrock23Solver::FormJacobian()
{
    ++jacobians;
    const double sqrtEps = std::sqrt(kEps);
    const double floor = std::clamp(settings.absTol / settings.relTol, 1e-8, 1.0);
    work = y;
    for (int j = 0; j < n; ++j) {
        const double yj = y[Size(j)];
        const double stepped = yj + sqrtEps * std::max(std::fabs(yj), floor);
        const double delta = stepped - yj;
        work[Size(j)] = stepped;
        const Evaluation status = Derivatives(t, work.data(), f1.data());
        work[Size(j)] = yj;
        if (status != Evaluation::Ok) {
            return status;
        }
        for (int i = 0; i < n; ++i) {
            jacobian[Size(i) * Size(n) + Size(j)] = (f1[Size(i)] - f0[Size(i)]) / delta;
        }
    }
    const double later = t + sqrtEps * std::max(std::fabs(t), std::fabs(h));
    const double delta = later - t;
    const Evaluation status = Derivatives(later, y.data(), f1.data());
    if (status != Evaluation::Ok) {
        return status;
    }
    for (int i = 0; i < n; ++i) {
        dfdt[Size(i)] = (f1[Size(i)] - f0[Size(i)]) / delta;
    }
    return Evaluation::Ok;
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
    auto outcomeOf = [](Evaluation status) {
        return status == Evaluation::Stop ? StepOutcome::Stopped : StepOutcome::Failed;
    };

    Evaluation status = FormJacobian();
    if (status != Evaluation::Ok) {
        return outcomeOf(status);
    }
    bool rejected = false;
    for (;;) {
        const double hMin = MinimumStep(t);
        h = std::min(h, settings.maxStep);
        bool reachesEnd = false;
        if (1.1 * h >= tEnd - t) {
            h = tEnd - t;
            reachesEnd = true;
        }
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
            return outcomeOf(status);
        }
        for (int i = 0; i < n; ++i) {
            k2[Size(i)] = f1[Size(i)] - k1[Size(i)];
        }
        lu.Solve(k2.data());
        for (int i = 0; i < n; ++i) {
            k2[Size(i)] += k1[Size(i)];
            yNew[Size(i)] = y[Size(i)] + h * k2[Size(i)];
        }
        const double tNew = reachesEnd ? tEnd : t + h;
        if ((status = Derivatives(tNew, yNew.data(), f2.data())) != Evaluation::Ok) {
            return outcomeOf(status);
        }
        for (int i = 0; i < n; ++i) {
            const std::size_t k = Size(i);
            k3[k] = f2[k] - kE32 * (k2[k] - f1[k]) - 2.0 * (k1[k] - f0[k]) + h * kD * dfdt[k];
        }
        lu.Solve(k3.data());

        const double error = ErrorNorm();
        if (!(error <= 1.0)) {
            ++failedSteps;
            if (h <= hMin) {
                Fail("the error test failed at the smallest step size allowed");
                return StepOutcome::Failed;
            }
            h = rejected ? 0.5 * h : h * std::max(0.1, 0.8 * std::pow(error, -1.0 / 3.0));
            h = std::max(h, hMin);
            rejected = true;
            continue;
        }

        tPrevious = t;
        hLast = tNew - t;
        yPrevious.swap(y);
        k1Previous = k1;
        k2Previous = k2;
        t = tNew;
        y = yNew;
        f0.swap(f2);
        ++steps;
        if (!rejected) {
            h *= error > 0.0 ? std::min(5.0, 0.8 * std::pow(error, -1.0 / 3.0)) : 5.0;
        }
        return eventCount > 0 ? LocateEvents() : StepOutcome::Stepped;
    }
}

bool Rosenbrock23Solver::Interpolate(double at, double* out)
{
    if (hLast == 0.0) {
        std::copy(y.begin(), y.end(), out);
        return true;
    }
    // y(t_n + s h) = y_n + h [ s(1-s)/(1-2d) k1 + s(s-2d)/(1-2d) k2 ]
    const double s = (at - tPrevious) / hLast;
    const double a = s * (1.0 - s) / (1.0 - 2.0 * kD);
    const double b = s * (s - 2.0 * kD) / (1.0 - 2.0 * kD);
    for (int i = 0; i < n; ++i) {
        const std::size_t k = Size(i);
        out[k] = yPrevious[k] + hLast * (a * k1Previous[k] + b * k2Previous[k]);
    }
    return true;
}

bool Rosenbrock23Solver::Crossed(double left, double right, double direction) const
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

Rosenbrock23Solver::Evaluation Rosenbrock23Solver::EventsAt(double at, std::vector<double>& values)
{
    Interpolate(at, work.data());
    return Events(at, work.data(), values.data(), probeDirections.data());
}

bool Rosenbrock23Solver::LocateRoot(int index, double& root, Evaluation& status)
{
    const std::size_t e = Size(index);
    double a = tPrevious;
    double b = t;
    double ga = eventsBefore[e];
    double gb = eventsAfter[e];
    const double tolerance = 100.0 * kEps * (std::fabs(t) + std::fabs(hLast));
    int side = 0;
    // Illinois variant of regula falsi; b always lies past the crossing.
    for (int iteration = 0; iteration < 200 && b - a > tolerance; ++iteration) {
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
    root = b;
    status = Evaluation::Ok;
    return true;
}

StepOutcome Rosenbrock23Solver::LocateEvents()
{
    Evaluation status = Events(t, y.data(), eventsAfter.data(), probeDirections.data());
    if (status != Evaluation::Ok) {
        return status == Evaluation::Stop ? StepOutcome::Stopped : StepOutcome::Failed;
    }
    // A function that was exactly zero where the step began (a restart on the event
    // surface) is watched from just after that point on, as SUNDIALS does.
    const double nudge = 100.0 * kEps * (std::fabs(t) + std::fabs(hLast));
    bool probed = false;
    for (int i = 0; i < eventCount; ++i) {
        if (eventsBefore[Size(i)] != 0.0 || hLast <= nudge) {
            continue;
        }
        if (!probed) {
            if ((status = EventsAt(tPrevious + nudge, eventProbe)) != Evaluation::Ok) {
                return status == Evaluation::Stop ? StepOutcome::Stopped : StepOutcome::Failed;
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
        if (!LocateRoot(i, root, status)) {
            return status == Evaluation::Stop ? StepOutcome::Stopped : StepOutcome::Failed;
        }
        roots.emplace_back(root, i);
    }
    if (roots.empty()) {
        eventsBefore.swap(eventsAfter);
        return StepOutcome::Stepped;
    }
    const double first = std::min_element(roots.begin(), roots.end())->first;
    const double tolerance = 100.0 * kEps * (std::fabs(t) + std::fabs(hLast));
    for (const auto& [root, index] : roots) {
        if (root <= first + tolerance) {
            located.push_back(index + 1);
        }
    }
    std::sort(located.begin(), located.end());
    Interpolate(first, yNew.data());
    y = yNew;
    t = first;
    return StepOutcome::Event;
}

SolverStatistics Rosenbrock23Solver::Statistics() const
{
    SolverStatistics statistics;
    statistics.steps = steps;
    statistics.failedSteps = failedSteps;
    statistics.rhsEvaluations = rhsCalls;
    statistics.jacobianEvaluations = jacobians;
    return statistics;
}

} // namespace kinovo
