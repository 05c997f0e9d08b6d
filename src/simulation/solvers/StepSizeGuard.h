#pragma once
// Ends a solver call whose steps have shrunk below the minimum step, typically at a
// singularity or at the accumulation point of a Zeno model. Only the solver's own step
// points count, never the points at which a root finder narrows an event down.
//
// A step below the minimum step is not enough: a stiff model's fast transient (a chemical
// system whose time scale starts near 1e-13 s, say) begins with such steps and grows out
// of them. Below the minimum step the call ends when a step is shorter than every step
// before it in the call, the first one included (the steps shrink towards a singularity),
// or when the steps have stayed below it for several steps without growing (the method is
// stuck); a step that has grown since the shortest one is left alone.

namespace kinovo {

class StepSizeGuard {
public:
    // The steps below the minimum step that may follow one another without growing.
    static constexpr int kStalledSteps = 10;

    explicit StepSizeGuard(double minimumStep) : minimumStep(minimumStep) {}

    // A solver call starts at t0.
    void Start(double t0);
    // The integrator starts afresh at t inside the call: its first step does not count,
    // and events still count from the call's start.
    void Resume(double t);
    // Returns true when the accepted step ending at t ends the call by the rules above; the
    // first step of a call does not count, though later steps are compared with it.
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
    double shortest = 0.0;  // the shortest step of the call so far (0: none yet)
    double previous = 0.0;  // the step before
    int stalled = 0;        // steps below the minimum step in a row that did not grow
};

} // namespace kinovo
