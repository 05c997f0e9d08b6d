#pragma once
// The simulation whose model is an equation file: the callbacks evaluate the compiled
// equations of the file (SSimParser). Equation files have no events, transitions or
// discrete modes; the discrete state argument is ignored.
//
// The worker thread of a run calls Insig and Ode while the user-interface thread may
// call ComputeOutputs (Insig and Anim) on the same object. Evaluation writes variable
// values into the shared interpreters, so every callback holds one lock for its whole
// evaluation; uncontended, the lock costs two atomic operations per call.

#include "equations/SimParser.h"
#include "simulation/Simulation.h"

#include <memory>
#include <mutex>
#include <string>

class SSimulationDyn : public SSimulation {
public:
    SSimulationDyn();
    ~SSimulationDyn() override;

    // Reads and compiles the equation file at `path`. On failure the reason has been
    // logged, followed by "Unable to load simulation library (dyn)", and the object is
    // left unloaded.
    bool Load(const std::string& path) override;
    void Unload() override;

    void Anim(double t, const double* x, const double* p, const double* u, int d, double* a) override;
    void Ode(double t, const double* x, const double* p, const double* u, int d, double* dx) override;
    void Insig(double t, const double* x, const double* p, int d, double* u) override;

    void InitialStates(double* x) override;
    void InitialParams(double* p) override;

    // The loaded file, or null.
    const SSimParser* Parser() const { return parser.get(); }

private:
    std::unique_ptr<SSimParser> parser;
    std::mutex evaluation;
};
