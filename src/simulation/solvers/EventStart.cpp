/*
 * Wraps a model so that its event functions start cleanly from the beginning of a solver call.
 * Prepare evaluates slopes and events at the start, Samples adds two points along a Taylor path,
 * and Classify turns the three values of each function into a slope, a curvature and a predicted
 * turning point. The results are the offsets, which Events subtracts from then on, and the
 * horizon. The probes call the wrapped model directly, so they see values without offsets.
 */
#include "simulation/solvers/EventStart.h"

#include <algorithm>
#include <cmath>

namespace kinovo {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();

bool AllFinite(const std::vector<double>& values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

bool EventStart::Events(double t, const double* y, double* value, double* direction)
{
    if (!model.Events(t, y, value, direction)) {
        return false;
    }
    // The offsets stay constant until the next Prepare; before the first one the vector is empty
    // and values pass through unchanged.
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        value[i] -= offsets[i];
    }
    return true;
}

EventStart::Sample EventStart::EventsAlongPath(double tau, std::vector<double>& out)
{
    for (std::size_t i = 0; i < y0.size(); ++i) {
        // This is y0 + tau f0 + tau^2 / 2 times the acceleration, in nested form.
        path[i] = y0[i] + tau * (f0[i] + 0.5 * tau * acceleration[i]);
    }
    if (!model.Events(t0 + tau, path.data(), out.data(), directions.data())) {
        return Sample::Stop;
    }
    return AllFinite(out) ? Sample::Ok : Sample::Unusable;
}

// The event functions at t0 + delta and t0 + 2 delta along the second-order Taylor path of
// the solution, its second derivative taken from one Euler step of length delta.
EventStart::Sample EventStart::Samples(double delta)
{
    for (std::size_t i = 0; i < y0.size(); ++i) {
        path[i] = y0[i] + delta * f0[i];
    }
    ++probeRhsCalls;
    if (!model.Derivatives(t0 + delta, path.data(), scratch.data())) {
        return Sample::Stop;
    }
    if (!AllFinite(scratch)) {
        return Sample::Unusable;
    }
    for (std::size_t i = 0; i < y0.size(); ++i) {
        // For y' = -y from y0 = 1 with delta 0.1, the Euler point is 0.9 and the slopes are -1 and
        // -0.9, giving a second derivative of 1.
        acceleration[i] = (scratch[i] - f0[i]) / delta;
    }
    const Sample first = EventsAlongPath(delta, g1);
    return first == Sample::Ok ? EventsAlongPath(2.0 * delta, g2) : first;
}

EventStart::Probe EventStart::Prepare(double start, const double* state, double maxStep,
                                      std::span<const double> surfaceBand)
{
    const auto n = static_cast<std::size_t>(model.Dimension());
    const auto count = static_cast<std::size_t>(model.EventFunctionCount());
    // Reset ahead of every early return, so results of an earlier start cannot carry over.
    horizon = std::numeric_limits<double>::infinity();
    offsets.assign(count, 0.0);
    if (count == 0) {
        return Probe::Ready;
    }
    t0 = start;
    y0.assign(state, state + n);
    for (auto* vector : {&f0, &acceleration, &path, &scratch}) {
        vector->assign(n, 0.0);
    }
    for (auto* vector : {&g0, &g1, &g2, &directions}) {
        vector->assign(count, 0.0);
    }

    ++probeRhsCalls;
    if (!model.Derivatives(t0, y0.data(), f0.data())) {
        return Probe::Stopped;
    }
    if (!model.Events(t0, y0.data(), g0.data(), directions.data())) {
        return Probe::Stopped;
    }
    if (!AllFinite(f0) || !AllFinite(g0)) {
        return Probe::Ready;
    }

    // The located event point is exact to the root finders' time tolerance.
    const double timeRounding = 1000.0 * kEps * (std::fabs(t0) + maxStep);
    // Below this length the differences between samples would be mostly rounding.
    const double smallestDelta = 1000.0 * kEps * std::max(std::fabs(t0), 1.0);
    double delta = std::sqrt(kEps) * (std::fabs(t0) + maxStep);
    // Twice at most: once more with a shorter probe when the functions turn within a few
    // probe lengths.
    for (int pass = 0; pass < 2; ++pass) {
        switch (Samples(delta)) {
        case Sample::Stop:
            return Probe::Stopped;
        case Sample::Unusable:
            return Probe::Ready;
        case Sample::Ok:
            break;
        }
        const double turn = Classify(delta, surfaceBand, timeRounding);
        // A turn within 20 probe lengths is measured again with a probe a twentieth of it: with
        // delta 1e-6 and a turn at 1e-5, the second pass uses 5e-7. Its samples and classification
        // replace those of the first.
        if (pass == 0 && turn < 20.0 * delta && turn / 20.0 >= smallestDelta) {
            delta = turn / 20.0;
            continue;
        }
        if (std::isfinite(turn)) {
            horizon = t0 + turn;
        }
        break;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // The whole starting value is subtracted, so the function begins at exactly zero.
        if (nearZero[i]) {
            offsets[i] = g0[i];
        }
    }
    return Probe::Ready;
}

double EventStart::Classify(double delta, std::span<const double> surfaceBand, double timeRounding)
{
    double turn = std::numeric_limits<double>::infinity();
    nearZero.assign(g0.size(), false);
    for (std::size_t i = 0; i < g0.size(); ++i) {
        // One-sided three-point differences, exact for a parabola. For g = t - t^2 and delta 0.1
        // the samples 0, 0.09 and 0.16 give slope 1 and curvature -2, hence an extremum at 0.5.
        const double slope = (-3.0 * g0[i] + 4.0 * g1[i] - g2[i]) / (2.0 * delta);
        const double curvature = (g0[i] - 2.0 * g1[i] + g2[i]) / (delta * delta);
        const double band = i < surfaceBand.size() ? surfaceBand[i] : 0.0;
        // An error in the start time shifts the value by slope times that error plus the curvature
        // term, so a steeper function gets a wider band.
        const double rounding =
            std::fabs(slope) * timeRounding + 0.5 * std::fabs(curvature) * timeRounding * timeRounding;
        nearZero[i] = std::fabs(g0[i]) <= std::max(band, rounding);
        if (!(slope * curvature < 0.0)) {
            continue;  // moving away for good, or not turning
        }
        // The extremum ahead, and whether zeros lie on both sides of it.
        const double extremumTime = -slope / curvature;
        // A function near its surface is judged as it will be after the offset, starting from
        // zero.
        const double startValue = nearZero[i] ? 0.0 : g0[i];
        const double extremumValue = startValue + 0.5 * slope * extremumTime;
        // From zero, any turn leads back to zero. Otherwise the extremum must lie across zero:
        // from 1 with slope -4 and curvature 4 it is at time 1 with value -1, so one zero comes
        // before it and one after.
        if (nearZero[i] || (startValue > 0.0) != (extremumValue > 0.0)) {
            turn = std::min(turn, extremumTime);
        }
    }
    return turn;
}

} // namespace kinovo
