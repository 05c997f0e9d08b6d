#pragma once
// The base of the solvers on CVODE (its Adams method, for ode113): the state vector, the
// model callbacks with their stop and failure bookkeeping, the root directions, the error
// messages that SUNDIALS would otherwise print, and the translation of its return flags.

#include "simulation/solvers/OdeSolver.h"

#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>

namespace kinovo {

class SundialsSolver : public OdeSolver {
public:
    explicit SundialsSolver(SUNContext context);
    ~SundialsSolver() override;

    StepOutcome Start(OdeSystem& system, double t0, const double* y0, double tEnd,
                      const SolverSettings& settings) final;
    StepOutcome Advance() final;
    bool ExtendTo(double tEnd) final;
    double Time() const final { return t; }
    const double* State() const final;
    bool Interpolate(double t, double* y) final;

protected:
    // What each SUNDIALS package does differently.
    virtual bool Create(double t0, double tEnd, const SolverSettings& settings) = 0;
    virtual void Free() = 0;
    virtual bool SetRoots(int count, int* directions) = 0;
    virtual int Step(double tEnd, double* tReached) = 0;  // one step in one-step mode
    virtual int Dky(double t, N_Vector out) = 0;
    virtual bool RootInfo(int* found) = 0;
    virtual bool SetInitialStep(double h) = 0;
    virtual bool SetStopTime(double tEnd) = 0;
    // The first step h satisfies h * rate <= factor * relTol^exponent, where rate is the
    // largest |f_i| / (absTol + relTol |y_i|) times relTol at the start: the methods' own
    // starting rule, so no solver begins far below its natural step.
    struct StartRule {
        double exponent;
        double factor;
    };
    virtual StartRule InitialStepRule() const = 0;
    // Return-flag meanings of the package.
    virtual std::string DescribeFlag(int flag) const;

    static int RhsCallback(double t, N_Vector y, N_Vector ydot, void* self);
    static int RootCallback(double t, N_Vector y, double* gout, void* self);
    static void ErrorCallback(int code, const char* module, const char* function, char* message,
                              void* self);

    SUNContext context;
    N_Vector y = nullptr;
    N_Vector scratch = nullptr;
    void* memory = nullptr;
    double t = 0.0;
    double tEnd = 0.0;

private:
    void ReleaseVectors();
    double FirstStep(const double* y0, const double* slope, double span,
                     const SolverSettings& settings) const;

    int n = 0;
    std::vector<double> eventValues;
    std::vector<double> eventDirections;
    std::vector<int> rootsFound;
    bool stopRequested = false;
    std::string lastMessage;
};

} // namespace kinovo
