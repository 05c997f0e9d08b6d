#pragma once
// The simulation whose model is an equation file: the callbacks evaluate the compiled
// equations of the file (SSimParser). Equation files have no events, transitions or
// discrete modes; the discrete state argument is ignored.
//
// The worker thread of a run calls Insig and Ode while the user-interface thread may
// call ComputeOutputs (Insig and Anim) on the same object. Evaluation writes variable
// values into the shared interpreters, so every callback holds one lock for its whole
// evaluation; uncontended, the lock costs one atomic operation per call.

#include "equations/EvaluationLock.h"
#include "equations/NativeEquations.h"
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

    // A new simulation loaded with what Load gave this one, without reading the file
    // again: its own copy of every compiled equation, the names, initial values and one
    // empty DataSet, as after a Load (none of this one's runs, values or DataSets).
    // Null when nothing is loaded or memory ran out. Copying only reads the parsed
    // equations, so any number of threads may copy at once, also while this simulation
    // evaluates; it must not be loaded or unloaded meanwhile.
    std::unique_ptr<SSimulationDyn> Copy() const;

    void Anim(double t, const double* x, const double* p, const double* u, int d, double* a) override;
    void Ode(double t, const double* x, const double* p, const double* u, int d, double* dx) override;
    void Insig(double t, const double* x, const double* p, int d, double* u) override;

    void InitialStates(double* x) override;
    void InitialParams(double* p) override;

    // The loaded file, or null.
    const SSimParser* Parser() const { return parser.get(); }

    // Whether the equations run as native code (kinovo::NativeCode() says when Load
    // makes it; a copy shares the original's), and how many evaluations it has made.
    bool RunsCompiled();
    unsigned long long CompiledCalls();
    // Waits for a compile that Load started in the background and takes its result.
    void WaitForNativeCode();
    // From now on Load makes no native code, whatever kinovo::NativeCode() says: for a file
    // that is only read to see whether it still parses.
    void SkipNativeCode() { nativeCodeWanted = false; }

private:
    // The name lists from the parser, then the base Load: the steps after parsing.
    bool TakeParsedFile(const std::string& path);

    // Native code for the parser, made at load as kinovo::NativeCode() says.
    void StartNativeCode();
    // Takes a finished background compile's native code; under the evaluation lock,
    // so the switch falls between two evaluations (whose results are the same either way).
    void AdoptNativeCode();

    std::unique_ptr<SSimParser> parser;
    std::unique_ptr<kinovo::NativeCompileJob> nativeJob;
    bool nativeCodeWanted = true;
    kinovo::EvaluationLock evaluation;
};
