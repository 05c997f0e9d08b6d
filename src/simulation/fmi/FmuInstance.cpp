/*
 * Loads an FMU's shared object, checks that its functions and version fit, and turns its C calls
 * into C++ ones that throw on failure. FmuBinary::Open fills the function table; an FmuInstance
 * calls through that table and holds a share of the binary, so the code stays loaded while the
 * instance lives. Values cross as doubles and are sorted by kind into scratch vectors that
 * SetValues and GetValues share. The kind passed to Open must match the one given to the
 * constructor, because the other interface's pointers stay null. Callers keep the FMI order:
 * experiment setup, initialization mode, then stepping.
 */
#include "simulation/fmi/FmuInstance.h"

#include "support/Log.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kinovo {

namespace {

// The status comes from foreign code, so a number outside the enumeration falls past the switch to
// the last line and still yields a string.
const char* StatusName(fmi2Status status)
{
    switch (status) {
    case fmi2OK: return "fmi2OK";
    case fmi2Warning: return "fmi2Warning";
    case fmi2Discard: return "fmi2Discard";
    case fmi2Error: return "fmi2Error";
    case fmi2Fatal: return "fmi2Fatal";
    case fmi2Pending: return "fmi2Pending";
    }
    return "an unknown status";
}

// The FMU's log messages go to the program's log, one line each.
void LogFromFmu(fmi2ComponentEnvironment, fmi2String instanceName, fmi2Status status, fmi2String category,
                fmi2String message, ...)
{
    // vsnprintf cuts the text to 2047 characters plus the terminator. A warning from instance
    // "pump" in category "events" is logged as "FMU pump [events] fmi2Warning: ..."; for fmi2OK
    // the status is left out.
    char text[2048];
    va_list arguments;
    va_start(arguments, message);
    std::vsnprintf(text, sizeof text, message != nullptr ? message : "", arguments);
    va_end(arguments);
    std::string line = "FMU " + std::string(instanceName != nullptr ? instanceName : "") + " [" +
                       (category != nullptr ? category : "") + "]";
    if (status != fmi2OK) {
        line += std::string(" ") + StatusName(status);
    }
    LogLine(line + ": " + text);
}

// A zero count or size is raised to 1, so an empty request does not come back as a null that looks
// like a failed allocation: (0, 8) asks for 8 bytes. The memory is zeroed, and it must come from
// calloc because the callbacks pair this with std::free.
void* AllocateForFmu(std::size_t count, std::size_t size)
{
    return std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
}

// Has static lifetime because an FMU may keep the pointer handed to fmi2Instantiate. With no
// step-finished callback, a step has to be complete when fmi2DoStep returns; a pending status ends
// in Check's exception.
const fmi2CallbackFunctions callbacks = {LogFromFmu, AllocateForFmu, std::free, nullptr, nullptr};

// The table member decides the type of the cast, so name and member must belong together: the
// compiler cannot notice a mismatch.
template <typename Function>
bool Resolve(void* handle, const char* name, Function*& function, std::string& error)
{
    function = reinterpret_cast<Function*>(dlsym(handle, name));
    if (function == nullptr) {
        error = "the binary does not export " + std::string(name);
        return false;
    }
    return true;
}

} // namespace

// Keeps two views in step: kinds holds the overall order, byKind the packed references that one
// FMI call per kind needs. Adding Real 7, Integer 3, Real 9 gives reals {7, 9} and integers {3}.
void FmuValueSet::Add(Kind kind, fmi2ValueReference reference)
{
    kinds.push_back(kind);
    byKind[static_cast<int>(kind)].push_back(reference);
}

std::shared_ptr<FmuBinary> FmuBinary::Open(const std::string& path, fmi2Type kind, std::string& error)
{
    // The private constructor rules out make_shared. An early return below drops the only share,
    // and the destructor then closes the handle if there is one.
    std::shared_ptr<FmuBinary> binary(new FmuBinary);
    // Clears an older error, so that the text read after a failed dlopen belongs to this call.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here rather than during a run. RTLD_LOCAL keeps the
    // exported names out of the global scope, which matters because FMUs export the same fmi2
    // names.
    binary->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (binary->handle == nullptr) {
        const char* reason = dlerror();
        error = "the binary cannot be loaded: " + std::string(reason != nullptr ? reason : "unknown reason");
        return nullptr;
    }
    void* h = binary->handle;
    FmuFunctions& f = binary->functions;
    // The chain stops at the first missing function, so the error names that one.
    const bool common = Resolve(h, "fmi2GetVersion", f.getVersion, error) &&
                        Resolve(h, "fmi2Instantiate", f.instantiate, error) &&
                        Resolve(h, "fmi2FreeInstance", f.freeInstance, error) &&
                        Resolve(h, "fmi2SetupExperiment", f.setupExperiment, error) &&
                        Resolve(h, "fmi2EnterInitializationMode", f.enterInitializationMode, error) &&
                        Resolve(h, "fmi2ExitInitializationMode", f.exitInitializationMode, error) &&
                        Resolve(h, "fmi2Terminate", f.terminate, error) && Resolve(h, "fmi2Reset", f.reset, error) &&
                        Resolve(h, "fmi2GetReal", f.getReal, error) &&
                        Resolve(h, "fmi2GetInteger", f.getInteger, error) &&
                        Resolve(h, "fmi2GetBoolean", f.getBoolean, error) &&
                        Resolve(h, "fmi2SetReal", f.setReal, error) &&
                        Resolve(h, "fmi2SetInteger", f.setInteger, error) &&
                        Resolve(h, "fmi2SetBoolean", f.setBoolean, error);
    if (!common) {
        return nullptr;
    }
    const bool faces =
        kind == fmi2ModelExchange
            ? Resolve(h, "fmi2EnterEventMode", f.enterEventMode, error) &&
                  Resolve(h, "fmi2NewDiscreteStates", f.newDiscreteStates, error) &&
                  Resolve(h, "fmi2EnterContinuousTimeMode", f.enterContinuousTimeMode, error) &&
                  Resolve(h, "fmi2CompletedIntegratorStep", f.completedIntegratorStep, error) &&
                  Resolve(h, "fmi2SetTime", f.setTime, error) &&
                  Resolve(h, "fmi2SetContinuousStates", f.setContinuousStates, error) &&
                  Resolve(h, "fmi2GetDerivatives", f.getDerivatives, error) &&
                  Resolve(h, "fmi2GetEventIndicators", f.getEventIndicators, error) &&
                  Resolve(h, "fmi2GetContinuousStates", f.getContinuousStates, error)
            : Resolve(h, "fmi2DoStep", f.doStep, error) && Resolve(h, "fmi2GetBooleanStatus", f.getBooleanStatus, error);
    if (!faces) {
        return nullptr;
    }
    const std::string version = f.getVersion() != nullptr ? f.getVersion() : "";
    // The match is exact: "2.0.1" is refused like "1.0", and a null version is reported as ''.
    if (version != "2.0") {
        error = "the binary implements FMI version '" + version + "', not 2.0";
        return nullptr;
    }
    return binary;
}

FmuBinary::~FmuBinary()
{
    if (handle != nullptr) {
        dlclose(handle);
    }
}

FmuInstance::FmuInstance(std::shared_ptr<FmuBinary> loaded, fmi2Type kind, const std::string& instanceName,
                         const std::string& guid, const std::string& resources)
    : binary(std::move(loaded)), fmi(binary->Functions())
{
    // The table reference was bound after the binary was stored, which relies on the members'
    // declaration order. If this call gives null, the throw below skips the destructor, so
    // fmi2FreeInstance is not called without a component.
    component = fmi.instantiate(instanceName.c_str(), kind, guid.c_str(), resources.c_str(), &callbacks, fmi2False,
                                fmi2False);
    if (component == nullptr) {
        throw FmuError("fmi2Instantiate gave no instance");
    }
}

FmuInstance::~FmuInstance()
{
    // Runs before the members are released, so the library is still loaded during this call.
    fmi.freeInstance(component);
}

// Warning and discard pass; error, fatal, pending and unknown values throw. DoStep therefore has
// to deal with a discard before it calls this.
void FmuInstance::Check(fmi2Status status, const char* function)
{
    if (status == fmi2OK || status == fmi2Warning || status == fmi2Discard) {
        return;
    }
    throw FmuError(std::string(function) + " returned " + StatusName(status));
}

void FmuInstance::Reset()
{
    Check(fmi.reset(component), "fmi2Reset");
}

void FmuInstance::SetupExperiment(double tolerance, double start, double stop)
{
    // An infinite or NaN stop goes out as undefined, with 0.0 only filling the argument.
    const bool stopDefined = std::isfinite(stop);
    Check(fmi.setupExperiment(component, tolerance > 0 ? fmi2True : fmi2False, tolerance, start,
                              stopDefined ? fmi2True : fmi2False, stopDefined ? stop : 0.0),
          "fmi2SetupExperiment");
}

void FmuInstance::EnterInitializationMode()
{
    Check(fmi.enterInitializationMode(component), "fmi2EnterInitializationMode");
}

void FmuInstance::ExitInitializationMode()
{
    Check(fmi.exitInitializationMode(component), "fmi2ExitInitializationMode");
}

void FmuInstance::SetValues(const FmuValueSet& references, const double* values)
{
    // Clearing keeps the capacity, so repeated calls with the same set need no new allocations.
    realScratch.clear();
    integerScratch.clear();
    booleanScratch.clear();
    for (std::size_t j = 0; j < references.kinds.size(); ++j) {
        switch (references.kinds[j]) {
        case FmuValueSet::Kind::Real: realScratch.push_back(values[j]); break;
        // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        case FmuValueSet::Kind::Integer: integerScratch.push_back(static_cast<fmi2Integer>(std::lround(values[j]))); break;
        case FmuValueSet::Kind::Boolean: booleanScratch.push_back(values[j] != 0.0 ? fmi2True : fmi2False); break;
        }
    }
    // The bindings follow the order of Kind: Real 0, Integer 1, Boolean 2. Reordering the
    // enumeration would send references to the wrong setter.
    const auto& [reals, integers, booleans] = references.byKind;
    // An empty group makes no call. The groups go out in turn, so a throw at the integers leaves
    // the reals already set.
    if (!reals.empty()) {
        Check(fmi.setReal(component, reals.data(), reals.size(), realScratch.data()), "fmi2SetReal");
    }
    if (!integers.empty()) {
        Check(fmi.setInteger(component, integers.data(), integers.size(), integerScratch.data()), "fmi2SetInteger");
    }
    if (!booleans.empty()) {
        Check(fmi.setBoolean(component, booleans.data(), booleans.size(), booleanScratch.data()), "fmi2SetBoolean");
    }
}

// Reads all groups into the scratch vectors before writing any output, so a throw leaves the
// caller's values untouched.
void FmuInstance::GetValues(const FmuValueSet& references, double* values)
{
    const auto& [reals, integers, booleans] = references.byKind;
    realScratch.resize(reals.size());
    integerScratch.resize(integers.size());
    booleanScratch.resize(booleans.size());
    if (!reals.empty()) {
        Check(fmi.getReal(component, reals.data(), reals.size(), realScratch.data()), "fmi2GetReal");
    }
    if (!integers.empty()) {
        Check(fmi.getInteger(component, integers.data(), integers.size(), integerScratch.data()), "fmi2GetInteger");
    }
    if (!booleans.empty()) {
        Check(fmi.getBoolean(component, booleans.data(), booleans.size(), booleanScratch.data()), "fmi2GetBoolean");
    }
    // One cursor per kind puts the packed results back in the set's order. For Real, Integer, Real
    // the outputs come from realScratch[0], integerScratch[0] and realScratch[1].
    std::size_t next[3] = {0, 0, 0};
    for (std::size_t j = 0; j < references.kinds.size(); ++j) {
        switch (references.kinds[j]) {
        case FmuValueSet::Kind::Real: values[j] = realScratch[next[0]++]; break;
        case FmuValueSet::Kind::Integer: values[j] = integerScratch[next[1]++]; break;
        case FmuValueSet::Kind::Boolean: values[j] = booleanScratch[next[2]++] != fmi2False ? 1.0 : 0.0; break;
        }
    }
}

void FmuInstance::SetTime(double t)
{
    Check(fmi.setTime(component, t), "fmi2SetTime");
}

void FmuInstance::SetContinuousStates(const double* x, std::size_t n)
{
    Check(fmi.setContinuousStates(component, x, n), "fmi2SetContinuousStates");
}

void FmuInstance::GetContinuousStates(double* x, std::size_t n)
{
    Check(fmi.getContinuousStates(component, x, n), "fmi2GetContinuousStates");
}

void FmuInstance::GetDerivatives(double* dxdt, std::size_t n)
{
    Check(fmi.getDerivatives(component, dxdt, n), "fmi2GetDerivatives");
}

void FmuInstance::GetEventIndicators(double* values, std::size_t count)
{
    // A model without event indicators is not asked for any.
    if (count > 0) {
        Check(fmi.getEventIndicators(component, values, count), "fmi2GetEventIndicators");
    }
}

void FmuInstance::EnterEventMode()
{
    Check(fmi.enterEventMode(component), "fmi2EnterEventMode");
}

void FmuInstance::EnterContinuousTimeMode()
{
    Check(fmi.enterContinuousTimeMode(component), "fmi2EnterContinuousTimeMode");
}

FmuEventResult FmuInstance::UpdateDiscreteStates()
{
    // An FMU that never settles would hang the run; the standard's iteration always ends.
    constexpr int kIterationLimit = 1000;
    FmuEventResult result;
    fmi2EventInfo info{};
    // Makes the loop run at least once.
    info.newDiscreteStatesNeeded = fmi2True;
    for (int round = 0; info.newDiscreteStatesNeeded != fmi2False; ++round) {
        // Up to 1000 calls are made; the exception comes only if the last of them still asks for
        // another.
        if (round == kIterationLimit) {
            throw FmuError("fmi2NewDiscreteStates did not settle within " + std::to_string(kIterationLimit) +
                           " iterations");
        }
        // Starts each round from zeroed flags, so nothing from the round before is taken for a new
        // answer.
        info = fmi2EventInfo{};
        Check(fmi.newDiscreteStates(component, &info), "fmi2NewDiscreteStates");
        // Gathered over the rounds, since a change reported in the first may not be repeated in
        // the second.
        result.statesChanged = result.statesChanged || info.valuesOfContinuousStatesChanged != fmi2False;
        if (info.terminateSimulation != fmi2False) {
            result.terminate = true;
            break;
        }
    }
    // The next event time comes from the last round alone, because earlier rounds may have
    // announced one that no longer holds.
    result.nextEventTimeDefined = info.nextEventTimeDefined != fmi2False;
    result.nextEventTime = info.nextEventTime;
    return result;
}

void FmuInstance::CompletedIntegratorStep(bool& enterEventMode, bool& terminate)
{
    fmi2Boolean event = fmi2False;
    fmi2Boolean end = fmi2False;
    // fmi2True promises the FMU that its state will not be set back to a point before this one.
    Check(fmi.completedIntegratorStep(component, fmi2True, &event, &end), "fmi2CompletedIntegratorStep");
    enterEventMode = event != fmi2False;
    terminate = end != fmi2False;
}

bool FmuInstance::DoStep(double t, double h)
{
    const fmi2Status status = fmi.doStep(component, t, h, fmi2True);
    // Handled ahead of Check, which would let a discard pass as a completed step. Only a confirmed
    // terminated status counts as a regular end; any other discard throws.
    if (status == fmi2Discard) {
        fmi2Boolean terminated = fmi2False;
        if (fmi.getBooleanStatus(component, fmi2Terminated, &terminated) == fmi2OK && terminated != fmi2False) {
            return false;
        }
        throw FmuError("fmi2DoStep returned fmi2Discard");
    }
    Check(status, "fmi2DoStep");
    return true;
}

} // namespace kinovo
