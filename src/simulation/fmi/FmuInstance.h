#pragma once
// A loaded FMU binary and its instances. FmuBinary is the shared object, opened from the
// unpacked folder, with the FMI 2.0 functions resolved into a table; FmuInstance is one
// fmi2Component made by it, with a face for model exchange and one for co-simulation.
//
// Every call that the FMU answers with fmi2Error or fmi2Fatal throws FmuError naming the
// function, so a run that meets it fails with that message (the controller reports an
// exception from a model callback). fmi2Warning passes; the FMU's logger has said why.
// An instance is not reentrant: one thread at a time.

#include "kinovo_fmi2.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kinovo {

class FmuError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FmuFunctions {
    fmi2GetVersionTYPE* getVersion = nullptr;
    fmi2InstantiateTYPE* instantiate = nullptr;
    fmi2FreeInstanceTYPE* freeInstance = nullptr;
    fmi2SetupExperimentTYPE* setupExperiment = nullptr;
    fmi2EnterInitializationModeTYPE* enterInitializationMode = nullptr;
    fmi2ExitInitializationModeTYPE* exitInitializationMode = nullptr;
    fmi2TerminateTYPE* terminate = nullptr;
    fmi2ResetTYPE* reset = nullptr;
    fmi2GetRealTYPE* getReal = nullptr;
    fmi2GetIntegerTYPE* getInteger = nullptr;
    fmi2GetBooleanTYPE* getBoolean = nullptr;
    fmi2SetRealTYPE* setReal = nullptr;
    fmi2SetIntegerTYPE* setInteger = nullptr;
    fmi2SetBooleanTYPE* setBoolean = nullptr;
    // model exchange
    fmi2EnterEventModeTYPE* enterEventMode = nullptr;
    fmi2NewDiscreteStatesTYPE* newDiscreteStates = nullptr;
    fmi2EnterContinuousTimeModeTYPE* enterContinuousTimeMode = nullptr;
    fmi2CompletedIntegratorStepTYPE* completedIntegratorStep = nullptr;
    fmi2SetTimeTYPE* setTime = nullptr;
    fmi2SetContinuousStatesTYPE* setContinuousStates = nullptr;
    fmi2GetDerivativesTYPE* getDerivatives = nullptr;
    fmi2GetEventIndicatorsTYPE* getEventIndicators = nullptr;
    fmi2GetContinuousStatesTYPE* getContinuousStates = nullptr;
    // co-simulation
    fmi2DoStepTYPE* doStep = nullptr;
    fmi2GetBooleanStatusTYPE* getBooleanStatus = nullptr;
};

class FmuBinary {
public:
    // Opens the shared object at `path` and resolves the common functions and those of
    // the chosen interface; nothing, with `error`, when a function is missing or the
    // object cannot be loaded.
    static std::shared_ptr<FmuBinary> Open(const std::string& path, fmi2Type kind, std::string& error);
    ~FmuBinary();
    FmuBinary(const FmuBinary&) = delete;
    FmuBinary& operator=(const FmuBinary&) = delete;

    const FmuFunctions& Functions() const { return functions; }

private:
    FmuBinary() = default;
    void* handle = nullptr;
    FmuFunctions functions;
};

// Some variables of the FMU, in a fixed order, each with its FMI type.
class FmuValueSet {
public:
    enum class Kind { Real, Integer, Boolean };
    void Add(Kind kind, fmi2ValueReference reference);
    std::size_t Size() const { return kinds.size(); }

private:
    friend class FmuInstance;
    std::vector<Kind> kinds;
    std::vector<fmi2ValueReference> byKind[3];  // the references of each kind, in order
};

struct FmuEventResult {
    bool terminate = false;
    bool statesChanged = false;
    bool nextEventTimeDefined = false;
    double nextEventTime = 0.0;
};

class FmuInstance {
public:
    // Instantiates the FMU; throws FmuError when fmi2Instantiate gives no instance.
    // `resources`: the file URI of the unpacked resources folder.
    FmuInstance(std::shared_ptr<FmuBinary> binary, fmi2Type kind, const std::string& instanceName,
                const std::string& guid, const std::string& resources);
    ~FmuInstance();
    FmuInstance(const FmuInstance&) = delete;
    FmuInstance& operator=(const FmuInstance&) = delete;

    void Reset();
    // A tolerance of 0 and a stop time that is not finite leave them undefined.
    void SetupExperiment(double tolerance, double start, double stop);
    void EnterInitializationMode();
    void ExitInitializationMode();

    // Sets or reads one value per entry of `references`, in its order; integers are
    // rounded, booleans are "not zero" (read as 0 or 1).
    void SetValues(const FmuValueSet& references, const double* values);
    void GetValues(const FmuValueSet& references, double* values);

    // Model exchange.
    void SetTime(double t);
    void SetContinuousStates(const double* x, std::size_t n);
    void GetContinuousStates(double* x, std::size_t n);
    void GetDerivatives(double* dxdt, std::size_t n);
    void GetEventIndicators(double* values, std::size_t count);
    void EnterEventMode();
    void EnterContinuousTimeMode();
    // Runs fmi2NewDiscreteStates until the FMU needs no more (or asks to end).
    FmuEventResult UpdateDiscreteStates();
    // fmi2CompletedIntegratorStep: true in `enterEventMode` when the FMU asks for an event.
    void CompletedIntegratorStep(bool& enterEventMode, bool& terminate);

    // Co-simulation: one fmi2DoStep; false when the FMU ended the simulation there
    // (fmi2Discard with the terminated status set).
    bool DoStep(double t, double h);

private:
    void Check(fmi2Status status, const char* function);

    std::shared_ptr<FmuBinary> binary;
    const FmuFunctions& fmi;
    fmi2Component component = nullptr;
    std::vector<fmi2Real> realScratch;
    std::vector<fmi2Integer> integerScratch;
    std::vector<fmi2Boolean> booleanScratch;
};

} // namespace kinovo
