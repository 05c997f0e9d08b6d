#pragma once
// One integrator behind a narrow interface: start at a point, take one accepted step at a
// time (stopping early at a located event), interpolate inside the last step, report
// statistics. The grid output, the stop hook and the step-size guard are written once,
// in GridIntegrator, on top of this.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kinovo {

// The model a solver call integrates. Both functions are called on the solver's thread.
class OdeSystem {
public:
    virtual ~OdeSystem() = default;
    virtual int Dimension() const = 0;           // number of states
    virtual int EventFunctionCount() const = 0;  // number of event functions
    // Each returns false when the integration must end at once (a stop request).
    virtual bool Derivatives(double t, const double* y, double* dydt) = 0;
    // value[i] is event function i; direction[i] is 0 (any crossing), +1 (rising only) or
    // -1 (falling only).
    virtual bool Events(double t, const double* y, double* value, double* direction) = 0;
    // After every accepted step, at its end point: 0 to go on, -1 to stop at once, else
    // the number (from 1) of an event the model asks for there.
    virtual int StepAccepted(double t, const double* y)
    {
        (void)t;
        (void)y;
        return 0;
    }
};

struct SolverSettings {
    double absTol = 1e-6;
    double relTol = 1e-6;
    double maxStep = 0.05;
};

struct SolverStatistics {
    long steps = 0;                // accepted steps
    long failedSteps = 0;          // rejected step attempts
    long rhsEvaluations = 0;       // calls of the model's derivatives
    long jacobianEvaluations = 0;  // Jacobians formed (stiff solvers only)

    SolverStatistics& operator+=(const SolverStatistics& other)
    {
        steps += other.steps;
        failedSteps += other.failedSteps;
        rhsEvaluations += other.rhsEvaluations;
        jacobianEvaluations += other.jacobianEvaluations;
        return *this;
    }
};

enum class StepOutcome {
    Stepped,  // one step accepted; Time() is its end point
    Event,    // an event was located inside the step; Time() is the event point
    Stopped,  // the system asked to stop
    Failed,   // the solver cannot go on; FailureReason() says why
};

class OdeSolver {
public:
    virtual ~OdeSolver() = default;

    virtual std::string_view Name() const = 0;

    // Prepares a fresh integration of `system` from (t0, y0) towards tEnd > t0; the solver
    // never steps past tEnd. Returns Stepped when ready (Time() == t0), else Stopped or
    // Failed (a model evaluation at the start stopped or failed).
    virtual StepOutcome Start(OdeSystem& system, double t0, const double* y0, double tEnd,
                              const SolverSettings& settings) = 0;

    // Takes one accepted step, or ends at the first event located inside it.
    virtual StepOutcome Advance() = 0;

    // After a step that reached the end given to Start: lets the integration go on up to
    // tEnd, keeping the method's history. False when the method cannot; the caller then
    // starts it afresh.
    virtual bool ExtendTo(double tEnd)
    {
        (void)tEnd;
        return false;
    }

    // The point reached: the end of the last step, or the event point.
    virtual double Time() const = 0;
    virtual const double* State() const = 0;

    // The solution at t inside the last step (between the previous point and Time()).
    virtual bool Interpolate(double t, double* y) = 0;

    // After Event: the indices (from 1) of the event functions located at Time(), ascending.
    const std::vector<int>& LocatedEvents() const { return located; }

    const std::string& FailureReason() const { return failure; }

    // The last derivative evaluation that gave a non-finite value since ForgetNonFinite
    // (or the start): the component (from 0) and the time; component -1 when none did.
    // A step whose derivatives are not finite is retried smaller; only at the smallest
    // step does it fail the call.
    struct NonFiniteValue {
        int component = -1;
        double t = 0.0;
    };
    const NonFiniteValue& LastNonFinite() const { return nonFinite; }
    void ForgetNonFinite() { nonFinite = {}; }
    virtual SolverStatistics Statistics() const = 0;
    // The order of the method in force at the last step; 0 for a method without one.
    virtual int Order() const { return 0; }

protected:
    enum class Evaluation { Ok, Stop, NonFinite };

    // Calls the model and checks what it returned: counts derivative calls and turns a
    // non-finite value into a failure reason, so every solver reports it alike.
    Evaluation Derivatives(double t, const double* y, double* dydt);
    Evaluation Events(double t, const double* y, double* value, double* direction);
    // The outcome of a call that an evaluation other than Ok ended.
    static StepOutcome OutcomeOf(Evaluation status)
    {
        return status == Evaluation::Stop ? StepOutcome::Stopped : StepOutcome::Failed;
    }

    void Fail(std::string reason) { failure = std::move(reason); }
    void ClearCallState();
    // After a step attempt whose derivatives were not finite: true with h cut (to a
    // quarter, not below hMin) and the failure forgotten when a smaller step is left.
    bool RetryAfterNonFinite(double& h, double hMin);

    OdeSystem* system = nullptr;
    long rhsCalls = 0;
    std::vector<int> located;
    std::string failure;
    NonFiniteValue nonFinite;
};

} // namespace kinovo
