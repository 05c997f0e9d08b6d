#pragma once
// Ends a solver call whose steps have shrunk below the minimum step, typically at a
// singularity or at the accumulation point of a Zeno model. Only the solver's own step
// points count, never the points at which a root finder narrows an event down.

namespace kinovo {

class StepSizeGuard {
public:
    explicit StepSizeGuard(double minimumStep) : minimumStep(minimumStep) {}

    // A solver call starts at t0.
    void Start(double t0);
    // The integrator starts afresh at t inside the call: its first step does not count,
    // and events still count from the call's start.
    void Resume(double t);
    // Returns true when the accepted step ending at t is shorter than the minimum step;
    // the first step of a call does not count.
    bool StepTooSmall(double t);
    // A call ending at an event located at te: true when the event lies less than the
    // minimum step after the start, so the restart made no progress (the steps of a Zeno
    // model between its events shrink this way), even when a first step shorter than the
    // minimum step came before it.
    bool EventTooSoon(double te) const;

private:
    double minimumStep;
    double start = 0.0;
    double last = 0.0;
    bool stepped = false;
};

} // namespace kinovo
