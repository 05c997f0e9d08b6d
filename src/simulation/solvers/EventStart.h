#pragma once
// How the event functions leave the start of a solver call, for every integrator alike.
//
// A restart at a located event begins on the event surface only up to rounding: the state
// the transition keeps may put the function a rounding error on the wrong side, and a
// first step longer than the next flight can carry the function away from zero and back
// within one step, where no sign change is seen. So at every start the functions' slope
// and curvature along the solution are estimated, and
// - a function that starts within rounding of zero (of the time it was located to, or of
//   the value it had at the located event point when the transition kept it there) is
//   offset to start exactly at zero, which every integrator treats as starting on the
//   side it moves toward;
// - when a function is predicted to come back to zero after turning (a pair of zeros
//   around its extremum), the stretch handed to the integrator ends at that extremum, so
//   no step can pass both zeros; the caller starts the integrator afresh from there. Both
//   ends of a stretch are event evaluations, so a stretch shorter than the minimum step
//   trips the step-size guard.

#include "simulation/solvers/OdeSolver.h"

#include <limits>
#include <span>
#include <vector>

namespace kinovo {

class EventStart final : public OdeSystem {
public:
    explicit EventStart(OdeSystem& model) : model(model) {}

    enum class Probe { Ready, Stopped };

    // Examines the event functions at (t0, y0) with the solver settings of the call. Stopped
    // when the model asked to stop; a non-finite value just leaves the functions as they
    // are (the integrator reports it).
    // surfaceBand[i]: function i also counts as starting on its surface when it lies within
    // that much of zero (missing entries: 0).
    Probe Prepare(double t0, const double* y0, double maxStep, std::span<const double> surfaceBand);
    // Where the stretch from the last Prepare ends (infinity: no need to end it early).
    double Horizon() const { return horizon; }
    // The model evaluations the probes made.
    long ProbeEvaluations() const { return probeRhsCalls; }

    int Dimension() const override { return model.Dimension(); }
    int EventFunctionCount() const override { return model.EventFunctionCount(); }
    bool Derivatives(double t, const double* y, double* dydt) override { return model.Derivatives(t, y, dydt); }
    bool Events(double t, const double* y, double* value, double* direction) override;

private:
    enum class Sample { Ok, Stop, Unusable };
    Sample EventsAlongPath(double tau, std::vector<double>& out);
    Sample Samples(double delta);
    // From the samples 0, delta and 2 delta along the solution: which functions start on
    // their surface (nearZero), and the earliest extremum past which a function comes back
    // to zero (infinity: none).
    double Classify(double delta, std::span<const double> surfaceBand, double timeRounding);

    OdeSystem& model;
    double t0 = 0.0;
    std::vector<double> y0, f0, acceleration, path, scratch;
    std::vector<double> g0, g1, g2, directions, offsets;
    std::vector<bool> nearZero;
    double horizon = std::numeric_limits<double>::infinity();
    long probeRhsCalls = 0;
};

} // namespace kinovo
