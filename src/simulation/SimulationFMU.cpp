/*
 * Runs an FMI 2.0 FMU as a simulation, either by model exchange, where the caller integrates the
 * derivatives given here, or by co-simulation, where the FMU advances itself in AdvanceBy. Load
 * unpacks the archive, reads its description, opens the binary and sorts the variables into
 * states, parameters, inputs and animation variables. Two instances share the binary: "run"
 * carries the simulation from BeginRun through its steps and events, while "cursor" computes
 * animation values for any row under its own mutex. Entry lists, value sets and name lists are
 * built side by side in MapVariables, and later code relies on their positions matching.
 */
#include "simulation/SimulationFMU.h"

#include "simulation/fmi/FmuArchive.h"
#include "simulation/fmi/FmuNames.h"
#include "support/Log.h"
#include "support/NumberTexts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

using kinovo::FmuCausality;
using kinovo::FmuInstance;
using kinovo::FmuValueSet;
using kinovo::FmuVariable;
using kinovo::FmuVariableType;
using kinovo::MessageNumber;

namespace {

constexpr const char* kPlatformFolder = "binaries/linux64";

// Enumerations travel as integers. String variables do not reach this choice, because MapVariables
// leaves them out before it adds entries.
FmuValueSet::Kind KindOf(FmuVariableType type)
{
    switch (type) {
    case FmuVariableType::Integer:
    case FmuVariableType::Enumeration:
        return FmuValueSet::Kind::Integer;
    case FmuVariableType::Boolean:
        return FmuValueSet::Kind::Boolean;
    default:
        return FmuValueSet::Kind::Real;
    }
}

// A file URI for a local absolute path, with the characters a URI cannot hold escaped.
std::string FileUri(const std::string& path)
{
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

} // namespace

SSimulationFMU::~SSimulationFMU()
{
    Unload();
}

void SSimulationFMU::Unload()
{
    {
        // Anim uses the cursor under the same mutex, so it is not destroyed in the middle of a
        // computation.
        std::lock_guard<std::mutex> lock(cursorMutex);
        cursor.reset();
        cursorParams.clear();
        cursorInitialised = false;
        cursorFailed = false;
    }
    // The order matters: the instances go before the binary whose code they run, and the binary
    // before the folder its file was unpacked into.
    run.reset();
    initialColumns.clear();
    binary.reset();
    folder.reset();
    stateEntries.clear();
    paramEntries.clear();
    inputEntries.clear();
    animEntries.clear();
    heldParamOfInput.clear();
    settableStates.clear();
    stateValues = {};
    paramValues = {};
    inputValues = {};
    animValues = {};
    listNameOfOwn.clear();
    ownNameOfList.clear();
    description = {};
    indicatorCount = 0;
    runEnds = false;
    lastRunReached.reset();
    SSimulation::Unload();
}

bool SSimulationFMU::Fail(const std::string& path, const std::string& what)
{
    // The message is written before Unload clears the members. The result is always false, so that
    // Load can return this call directly.
    kinovo::LogLine("Unable to load the FMU '" + path + "': " + what);
    Unload();
    return false;
}

bool SSimulationFMU::Unpack(const std::string& path, std::string& error)
{
    folder = kinovo::PrivateFolder::Create("fmu", error);
    // A folder that could not be created is null and ends the expression before its path is asked
    // for.
    return folder && kinovo::UnpackFmuArchive(path, folder->Path(), error);
}

bool SSimulationFMU::Load(const std::string& fmuPath)
{
    // MapVariables appends to its lists, so the remains of an earlier FMU must be gone first.
    Unload();
    fileName = std::filesystem::path(fmuPath).filename().string();
    std::string error;
    if (!Unpack(fmuPath, error)) {
        return Fail(fmuPath, error);
    }
    const std::filesystem::path root(folder->Path());
    std::string xml;
    if (!ReadWholeFile(root / "modelDescription.xml", xml)) {
        return Fail(fmuPath, "the archive holds no modelDescription.xml");
    }
    std::optional<kinovo::FmuDescription> read = kinovo::ReadFmuDescription(xml, error);
    if (!read) {
        return Fail(fmuPath, error);
    }
    description = std::move(*read);
    // Model exchange is preferred: an FMU that offers both kinds is integrated by the caller.
    coSimulation = !description.modelExchange.offered;
    const kinovo::FmuInterface& face = coSimulation ? description.coSimulation : description.modelExchange;
    const std::filesystem::path library = root / kPlatformFolder / (face.modelIdentifier + ".so");
    if (!std::filesystem::is_regular_file(library)) {
        // Tells an FMU that comes with sources alone from one that has binaries, but none for this
        // platform.
        if (std::filesystem::exists(root / "sources") && !std::filesystem::exists(root / "binaries")) {
            return Fail(fmuPath, "the FMU holds only sources; Kinovo loads FMUs with a binary for linux64");
        }
        return Fail(fmuPath, "the FMU has no binary for this platform (" + std::string(kPlatformFolder) + "/" +
                                 face.modelIdentifier + ".so)");
    }
    if (face.needsExecutionTool) {
        return Fail(fmuPath, "the FMU needs its own modelling tool to run (needsExecutionTool)");
    }
    binary = kinovo::FmuBinary::Open(library.string(), coSimulation ? fmi2CoSimulation : fmi2ModelExchange, error);
    if (!binary) {
        return Fail(fmuPath, error);
    }
    resourcesUri = FileUri((root / "resources").string());
    indicatorCount = coSimulation ? 0 : description.eventIndicatorCount;
    // Needs the description and coSimulation to be set; the instances made below rely in turn on
    // the value sets it fills.
    MapVariables();
    try {
        // The cursor instance; made now, so that an FMU that gives no instance loads nothing.
        if (coSimulation) {
            ReadInitialColumns();
        } else if (!face.canBeInstantiatedOnlyOncePerProcess) {
            cursor = NewInstance("cursor");
        } else {
            kinovo::LogLine("The FMU '" + fileName +
                            "' can be instantiated only once: its animation variables are computed only during runs");
        }
    } catch (const std::exception& failure) {
        return Fail(fmuPath, failure.what());
    }
    kinovo::LogLine("FMU '" + fileName + "': " + (coSimulation ? "co-simulation" : "model exchange") + ", " +
                    std::to_string(StateCount()) + (coSimulation ? " outputs and locals, " : " states, ") +
                    std::to_string(paramNames.size()) + " parameters, " + std::to_string(insigNames.size()) +
                    " inputs, " + std::to_string(animNames.size()) + " animation variables, " +
                    std::to_string(indicatorCount) + " event indicators");
    SSimulation::Load(fmuPath);
    // Slot 0 of the state goes with the name "t", which MapVariables puts first, and so takes the
    // FMU's start time.
    state[0] = description.startTime.value_or(0.0);
    // Modes are numbered from 1, and NextMode adds one for each event.
    discState = 1;
    return true;
}

void SSimulationFMU::AddEntry(std::vector<Entry>& list, FmuValueSet* set, std::size_t variable)
{
    // The entry and its value are added in one step, so position i in the list and position i in
    // the value array mean the same variable.
    list.push_back({variable, {}});
    if (set != nullptr) {
        set->Add(KindOf(description.variables[variable].type), description.variables[variable].valueReference);
    }
}

void SSimulationFMU::MapVariables()
{
    const std::vector<FmuVariable>& variables = description.variables;
    std::vector<bool> isState(variables.size(), false);
    if (!coSimulation) {
        // Continuous states keep the order of StateIndices, since the FMU exchanges states and
        // derivatives as plain arrays in that order.
        const std::vector<std::size_t> indices = description.StateIndices();
        for (std::size_t s = 0; s < indices.size(); ++s) {
            const FmuVariable& state = variables[indices[s]];
            isState[indices[s]] = true;
            stateEntries.push_back({indices[s], {}});
            // Only states with a start value that the FMU does not calculate itself are set before
            // initialisation. With three states of which the second has no start value,
            // settableStates becomes {0, 2}, and Initialise picks x[0] and x[2].
            if (state.start && state.initial != "calculated") {
                stateValues.Add(FmuValueSet::Kind::Real, state.valueReference);
                settableStates.push_back(s);
            }
        }
    }
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const FmuVariable& variable = variables[i];
        if (variable.type == FmuVariableType::String) {
            kinovo::LogLine("FMU '" + fileName + "': the String variable '" + variable.name + "' is left out");
            continue;
        }
        // A continuous state is already listed; without this it would show up again as an output
        // or local variable.
        if (isState[i]) {
            continue;
        }
        switch (variable.causality) {
        case FmuCausality::Parameter:
            // A constant cannot be set, so it is shown among the animation variables instead of
            // the parameters.
            if (variable.variability == "constant") {
                AddEntry(animEntries, &animValues, i);
            } else {
                AddEntry(paramEntries, &paramValues, i);
            }
            break;
        case FmuCausality::Input:
            AddEntry(inputEntries, &inputValues, i);
            break;
        case FmuCausality::Output:
        case FmuCausality::Local:
        case FmuCausality::CalculatedParameter:
            // Co-simulation has no continuous states to integrate; its outputs and locals take
            // their place as columns that are read back after each step.
            AddEntry(coSimulation ? stateEntries : animEntries, coSimulation ? &stateValues : &animValues, i);
            break;
        case FmuCausality::Independent:
            break;
        }
    }

    // The names: every kept variable in ModelVariables order, then the inputs' held values.
    std::vector<std::pair<std::size_t, Entry*>> ordered;
    // The pointers stay valid because none of the four lists grows after this point.
    for (std::vector<Entry>* list : {&stateEntries, &paramEntries, &inputEntries, &animEntries}) {
        for (Entry& entry : *list) {
            ordered.emplace_back(entry.variable, &entry);
        }
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> own;
    for (const auto& [variable, entry] : ordered) {
        own.push_back(variables[variable].name);
    }
    // All names are made in one call with "t" reserved, whichever list they belong to. given[i]
    // belongs to ordered[i], and the two maps keep the way from the FMU's name to the listed one
    // and back.
    const std::vector<std::string> given = kinovo::ExpressionNames(own, {"t"});
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        ordered[i].second->name = given[i];
        listNameOfOwn[own[i]] = given[i];
        ownNameOfList[given[i]] = own[i];
    }
    std::vector<std::string> heldOwn;
    for (const Entry& input : inputEntries) {
        // An input named u gets the parameter u_start, which holds its value. These names are made
        // in a second call, which is given all names chosen so far as reserved.
        heldOwn.push_back(input.name + "_start");
    }
    std::vector<std::string> reserved = given;
    reserved.push_back("t");
    const std::vector<std::string> held = kinovo::ExpressionNames(heldOwn, reserved);

    stateNames.push_back("t");
    for (const Entry& entry : stateEntries) {
        stateNames.push_back(entry.name);
    }
    // The FMU's own parameters come first, so the start of p can be passed to paramValues as it
    // is.
    for (const Entry& entry : paramEntries) {
        paramNames.push_back(entry.name);
    }
    for (std::size_t j = 0; j < inputEntries.size(); ++j) {
        // The index is taken before the name is appended. With 2 parameters and 1 input,
        // heldParamOfInput[0] is 2, and paramNames[2] is the input's held value.
        heldParamOfInput.push_back(paramNames.size());
        paramNames.push_back(held[j]);
        insigNames.push_back(inputEntries[j].name);
        // The held value leads back to the input's own name, as the input's listed name does.
        ownNameOfList[held[j]] = variables[inputEntries[j].variable].name;
    }
    for (const Entry& entry : animEntries) {
        animNames.push_back(entry.name);
    }
}

std::unique_ptr<FmuInstance> SSimulationFMU::NewInstance(const char* role) const
{
    return std::make_unique<FmuInstance>(binary, coSimulation ? fmi2CoSimulation : fmi2ModelExchange,
                                         fileName + " (" + role + ")", description.guid, resourcesUri);
}

void SSimulationFMU::InitialStates(double* x)
{
    for (std::size_t s = 0; s < stateEntries.size(); ++s) {
        x[s] = description.variables[stateEntries[s].variable].start.value_or(0.0);
    }
    // The values read from the initialised FMU replace the start values. They are missing while
    // ReadInitialColumns is still to run.
    if (coSimulation && !initialColumns.empty()) {
        std::copy(initialColumns.begin(), initialColumns.end(), x);
    }
}

void SSimulationFMU::ReadInitialColumns()
{
    // The first row of a co-simulation holds what the FMU reports after its
    // initialisation with the start values, calculated values included.
    std::vector<double> p(paramNames.size());
    InitialParams(p.data());
    initialColumns.assign(stateEntries.size(), 0.0);
    // The instance is kept after the reading; BeginRun resets it rather than making a second one.
    run = NewInstance("run");
    Initialise(*run, description.startTime.value_or(0.0), description.stopTime.value_or(1.0), 0.0, nullptr, p.data());
    run->GetValues(stateValues, initialColumns.data());
}

void SSimulationFMU::InitialParams(double* p)
{
    for (std::size_t j = 0; j < paramEntries.size(); ++j) {
        p[j] = description.variables[paramEntries[j].variable].start.value_or(0.0);
    }
    // The second loop fills the places behind the FMU's own parameters, so p needs room for all of
    // paramNames.
    for (std::size_t j = 0; j < inputEntries.size(); ++j) {
        p[heldParamOfInput[j]] = description.variables[inputEntries[j].variable].start.value_or(0.0);
    }
}

kinovo::FmuEventResult SSimulationFMU::Initialise(FmuInstance& instance, double tStart, double tFinal, double relTol, const double* x,
                                const double* p)
{
    // FMI 2.0 fixes this order: start values are set on a new or reset instance, then come the
    // experiment's settings, then initialisation mode.
    instance.SetValues(paramValues, p);
    std::vector<double> held;
    for (std::size_t index : heldParamOfInput) {
        held.push_back(p[index]);
    }
    instance.SetValues(inputValues, held.data());
    // Without x the states keep the start values of the FMU.
    if (x != nullptr && !coSimulation) {
        std::vector<double> settable;
        for (std::size_t s : settableStates) {
            settable.push_back(x[s]);
        }
        instance.SetValues(stateValues, settable.data());
    }
    instance.SetupExperiment(relTol, tStart, tFinal);
    instance.EnterInitializationMode();
    instance.ExitInitializationMode();
    kinovo::FmuEventResult result;
    if (!coSimulation) {
        // A model-exchange instance leaves initialisation in event mode, so its discrete states
        // are updated before continuous-time mode may begin. If it asks to terminate, it stays in
        // event mode and the caller must look at the result.
        result = instance.UpdateDiscreteStates();
        if (!result.terminate) {
            instance.EnterContinuousTimeMode();
        }
    }
    return result;
}

void SSimulationFMU::Remember(const kinovo::FmuEventResult& result)
{
    // A request to end is kept until the next BeginRun, while the next event time is replaced by
    // each new result, even by one that defines none.
    runEnds = runEnds || result.terminate;
    nextEventTimeDefined = result.nextEventTimeDefined;
    nextEventTime = result.nextEventTime;
}

void SSimulationFMU::EndRunHere(double t, const char* how)
{
    runEnds = true;
    kinovo::LogLine("FMU '" + fileName + "' ended the simulation at t = " + MessageNumber(t) + " (" + how + ")");
}

void SSimulationFMU::BeginRun(double tStart, double tFinal, double relTol, double* x, const double* p)
{
    runEnds = false;
    nextEventTimeDefined = false;
    // Logs only when a run goes on from where the last one stopped. After a run from 0 to 10,
    // starting at 10 gives the line; starting at the FMU's own start time does not.
    if (lastRunReached && *lastRunReached == tStart && tStart != description.startTime.value_or(0.0)) {
        kinovo::LogLine("FMU '" + fileName + "': initialised again at t = " + MessageNumber(tStart) +
                        " from the last row (its discrete variables start afresh)");
    }
    if (run) {
        run->Reset();
    } else {
        run = NewInstance("run");
    }
    // Only results of the run instance are remembered, so the cursor's initialisation cannot end a
    // run or move its next event.
    Remember(Initialise(*run, tStart, tFinal, relTol, x, p));
    if (runEnds) {
        EndRunHere(tStart, "at its initialisation");
    }
    lastRunReached = tStart;
    const std::size_t n = stateEntries.size();
    if (n == 0) {
        return;
    }
    if (coSimulation) {
        // x is overwritten with what the FMU holds now, because its initialisation may have
        // changed the values passed in.
        run->GetValues(stateValues, x);
    } else {
        run->GetContinuousStates(x, n);
    }
}

void SSimulationFMU::SetStatesAndTime(FmuInstance& instance, double t, const double* x)
{
    // Derivatives, indicators and animation values depend on the time and states last set, so this
    // comes before each reading of them.
    instance.SetTime(t);
    if (!stateEntries.empty()) {
        instance.SetContinuousStates(x, stateEntries.size());
    }
}

void SSimulationFMU::Ode(double t, const double* x, const double*, const double*, int, double* dxdt)
{
    // The columns of a co-simulation change in AdvanceBy, so their derivative is zero here.
    if (!run || coSimulation) {
        std::fill(dxdt, dxdt + stateEntries.size(), 0.0);
        return;
    }
    SetStatesAndTime(*run, t, x);
    run->GetDerivatives(dxdt, stateEntries.size());
}

void SSimulationFMU::Insig(double, const double*, const double* p, int, double* u)
{
    for (std::size_t j = 0; j < heldParamOfInput.size(); ++j) {
        // Inputs are constant during a run: Initialise passes the same held values to the FMU.
        u[j] = p[heldParamOfInput[j]];
    }
}

int SSimulationFMU::EventCount()
{
    // One event more than the FMU has indicators. With 3 indicators, events 1 to 3 are theirs and
    // event 4 is the time event, found at value[3].
    return coSimulation ? 0 : indicatorCount + 1;
}

void SSimulationFMU::Event(double t, const double* x, const double*, const double*, int, double* value,
                           double* direction)
{
    if (coSimulation) {
        return;
    }
    const std::size_t ni = static_cast<std::size_t>(indicatorCount);
    std::fill(direction, direction + ni, 0.0);
    if (run) {
        SetStatesAndTime(*run, t, x);
        run->GetEventIndicators(value, ni);
    } else {
        // Without a running instance the indicators are constant and so never cross zero; the time
        // event's -1 below does the same when no time is set.
        std::fill(value, value + ni, 1.0);
    }
    // The time event: rises through zero at the next event time the FMU gave.
    value[ni] = nextEventTimeDefined ? t - nextEventTime : -1.0;
    direction[ni] = 1.0;
}

void SSimulationFMU::Trans(double t, const double* x, const double*, const double*, int, int event, double* newX)
{
    const std::size_t n = stateEntries.size();
    // newX starts as a copy, so the early returns, also the one for an FMU that ends here, leave
    // the states unchanged.
    std::copy(x, x + n, newX);
    if (!run || coSimulation || runEnds) {
        return;
    }
    // A time event is handled at the very time the FMU asked for; the located point may
    // lie a rounding error before it. (An event the FMU asked for after a step has the
    // same number, at any time before that.)
    const bool timeEvent = event == indicatorCount + 1 && nextEventTimeDefined &&
                           t >= nextEventTime - 1e-9 * std::max(1.0, std::fabs(nextEventTime));
    // With the next event at 2 the tolerance is 2e-9, so a point located at 1.9999999995 is
    // handled at exactly 2. An event requested after a step at 1.5 fails the test and is handled
    // at 1.5.
    const double at = timeEvent ? std::max(t, nextEventTime) : t;
    // The time and states are set while the instance is still in continuous-time mode; FMI does
    // not let the continuous states be set in event mode.
    SetStatesAndTime(*run, at, x);
    run->EnterEventMode();
    Remember(run->UpdateDiscreteStates());
    if (runEnds) {
        EndRunHere(at, "terminateSimulation at an event");
        return;
    }
    run->EnterContinuousTimeMode();
    if (n > 0) {
        // The event may have reset the states, so they are read back from the FMU.
        run->GetContinuousStates(newX, n);
    }
    lastRunReached = t;
}

int SSimulationFMU::NextMode(int, int d)
{
    // Each event opens a new mode, whatever its number: starting from mode 1, two events lead to
    // mode 3. The FMU keeps its real discrete state to itself.
    return d + 1;
}

int SSimulationFMU::StepAccepted(double t, const double* x)
{
    if (!run || coSimulation) {
        return 0;
    }
    lastRunReached = t;
    // The FMU has declared that it does not need this call, so the step costs nothing more.
    if (description.modelExchange.completedIntegratorStepNotNeeded) {
        return 0;
    }
    SetStatesAndTime(*run, t, x);
    bool enterEventMode = false;
    bool terminate = false;
    run->CompletedIntegratorStep(enterEventMode, terminate);
    if (terminate) {
        EndRunHere(t, "terminateSimulation after a step");
    }
    // The returned number is the event to handle now, 0 for none. An FMU that terminates gives one
    // too, but runEnds is then set and Trans merely copies the states.
    return enterEventMode || terminate ? indicatorCount + 1 : 0;
}

bool SSimulationFMU::RunEnds()
{
    return runEnds;
}

bool SSimulationFMU::AdvancesItself() const
{
    return coSimulation;
}

bool SSimulationFMU::AdvanceBy(double t, double h, double* x)
{
    if (!run) {
        return false;
    }
    // When the step does not succeed, x keeps the last row's values and lastRunReached stays at
    // the time before it.
    if (!run->DoStep(t, h)) {
        EndRunHere(t, "the FMU reported it terminated");
        return false;
    }
    lastRunReached = t + h;
    if (!stateEntries.empty()) {
        run->GetValues(stateValues, x);
    }
    return true;
}

void SSimulationFMU::Anim(double t, const double* x, const double* p, const double*, int, double* a)
{
    // Filled first, so that every early return leaves defined values.
    std::fill(a, a + animEntries.size(), 0.0);
    if (animEntries.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(cursorMutex);
    if (!cursor || cursorFailed) {
        return;
    }
    try {
        CursorValues(t, x, p, a);
    } catch (const std::exception& failure) {
        // Set once and cleared by Unload, so that a failing FMU writes one log line and not one
        // for every row.
        cursorFailed = true;
        // The failed computation may have written part of the values.
        std::fill(a, a + animEntries.size(), 0.0);
        kinovo::LogLine("FMU '" + fileName + "': the animation variables cannot be computed: " + failure.what());
    }
}

void SSimulationFMU::CursorValues(double t, const double* x, const double* p, double* a)
{
    // Called for every row a plot of an animation variable reads: the parameters are
    // compared where they are, not copied.
    const double* pEnd = p + paramNames.size();
    // Rows with the same parameters share one initialisation; a changed parameter forces a new
    // one, since parameters are set only in Initialise.
    if (!cursorInitialised || !std::equal(p, pEnd, cursorParams.begin(), cursorParams.end())) {
        if (cursorInitialised) {
            cursor->Reset();
        }
        // Stays false if Initialise throws, so that the instance is not taken for a ready one.
        cursorInitialised = false;
        Initialise(*cursor, description.startTime.value_or(0.0), std::numeric_limits<double>::infinity(), 0.0, x, p);
        cursorInitialised = true;
        cursorParams.assign(p, pEnd);
    }
    // Each row sets its own time and states, so values can be asked for at any t without a run up
    // to it.
    SetStatesAndTime(*cursor, t, x);
    cursor->GetValues(animValues, a);
}

std::string SSimulationFMU::ListNameOf(const std::string& given) const
{
    // An input's names stand for its held value.
    for (std::size_t j = 0; j < inputEntries.size(); ++j) {
        if (description.variables[inputEntries[j].variable].name == given || inputEntries[j].name == given) {
            return paramNames[heldParamOfInput[j]];
        }
    }
    std::string listed = SSimulation::ListNameOf(given);
    if (!listed.empty()) {
        return listed;
    }
    // Last come the names as the FMU writes them, for variables that are listed under a changed
    // one. An unknown name gives an empty string.
    const auto found = listNameOfOwn.find(given);
    return found != listNameOfOwn.end() ? found->second : std::string();
}

std::string SSimulationFMU::OwnNameOf(const std::string& listName) const
{
    const auto found = ownNameOfList.find(listName);
    // A name that did not come from the FMU, such as "t", is returned as it is.
    return found != ownNameOfList.end() ? found->second : listName;
}
