/*
 * Runs a model through the functions and tables that a shared library exports. Load copies the
 * name tables into this object, binds the required functions, lets BindEvents settle whether the
 * model is plain or hybrid, and then reads the default values; a step that fails ends in Unload,
 * so no half-bound library stays behind. Calls from the simulation then go straight to the bound
 * pointers, with eventsUsable choosing the signature they are cast to. That flag and the pointers
 * belong together and are reset together when the library is released.
 */
#include "simulation/SimulationDLL.h"

#include "simulation/PrivateLibraryCopy.h"
#include "simulation/VariableNames.h"

#include "support/Log.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using InsigShort = kinovo_insig_fn;
using InsigHybrid = kinovo_insig_d_fn;
using OdeShort = kinovo_ode_fn;
using OdeHybrid = kinovo_ode_d_fn;
using AnimShort = kinovo_anim_fn;
using AnimHybrid = kinovo_anim_d_fn;

} // namespace

SSimulationDLL::~SSimulationDLL()
{
    // Only the library is released here; what the base class holds is left to its own destructor.
    ReleaseLibrary();
}

void SSimulationDLL::ReleaseLibrary()
{
    // These pointers lead into the mapped library, so they are dropped before dlclose may unmap
    // it. The name lists and the defaults are copies and do not need it to stay open.
    animFunction = nullptr;
    odeFunction = nullptr;
    insigFunction = nullptr;
    eventFunction = nullptr;
    transFunction = nullptr;
    stateMatrix = nullptr;
    eventsUsable = false;
    stateDefaults.clear();
    paramDefaults.clear();
    if (library) {
        dlclose(library);
        library = nullptr;
    }
}

void SSimulationDLL::Unload()
{
    ReleaseLibrary();
    SSimulation::Unload();
}

void* SSimulationDLL::FindSymbol(const std::string& symbol) const
{
    if (!library)
        return nullptr;
    // A leading underscore marks a name that may be exported either way: "_ode" is looked up as
    // ode first and as _ode only if that is absent. "StateMatrix" has no underscore and gets a
    // single lookup.
    if (!symbol.empty() && symbol.front() == '_') {
        if (void* plain = dlsym(library, symbol.c_str() + 1))
            return plain;
    }
    return dlsym(library, symbol.c_str());
}

SSimulationDLL::LibraryFunction SSimulationDLL::FindFunction(const std::string& symbol) const
{
    // The result has a placeholder type that takes no arguments; it must be cast to the function's
    // real signature before it is called.
    return reinterpret_cast<LibraryFunction>(FindSymbol(symbol));
}

bool SSimulationDLL::ReadNames(const std::string& symbol, std::vector<std::string>& names)
{
    const auto* table = static_cast<const char* const*>(FindSymbol(symbol));
    if (!table)
        return false;
    // A null pointer ends the table. Names are appended to what the list already holds, and a
    // table that starts with its null pointer counts as found, with no names.
    for (; *table; ++table)
        names.emplace_back(*table);
    return true;
}

bool SSimulationDLL::Load(const std::string& libraryPath)
{
    // Clears an older error, so that the text read after a failed opening belongs to this attempt.
    dlerror();
    library = kinovo::OpenLibraryPrivately(libraryPath);
    if (!library) {
        const char* reason = dlerror();
        kinovo::LogLine("Unable to load simulation library '" + libraryPath + "'");
        kinovo::LogLine(reason ? reason : "unknown reason");
        Unload();
        return false;
    }

    eventsUsable = true;
    for (const auto& [symbol, names] : {std::pair{"_AnimNames", &animNames}, std::pair{"_ParamNames", &paramNames},
                                        std::pair{"_StateNames", &stateNames}, std::pair{"_InsigNames", &insigNames}}) {
        if (!ReadNames(symbol, *names)) {
            // symbol + 1 skips the underscore, so the message shows the name without its prefix.
            kinovo::LogLine(std::string("Simulation library missing the name table '") + (symbol + 1) + "'");
            Unload();
            return false;
        }
    }
    if (!NamesAreUsable()) {
        Unload();
        return false;
    }

    struct Required {
        const char* symbol;
        LibraryFunction* function;
        const char* message;
    };
    const Required required[] = {
        {"_anim", &animFunction, "Simulation library missing function 'anim()'"},
        {"_ode", &odeFunction, "Simulation library missing function 'ode()'"},
        {"_insig", &insigFunction, "Simulation library missing function 'insig()'"},
    };
    // Each function goes into its member through the pointer in the entry; the first one missing
    // ends the loading.
    for (const Required& entry : required) {
        *entry.function = FindFunction(entry.symbol);
        if (!*entry.function) {
            kinovo::LogLine(entry.message);
            Unload();
            return false;
        }
    }

    if (!BindEvents()) {
        Unload();
        return false;
    }

    // The defaults are counted against the names as the library lists them, so this must come
    // before "t" is put in front: with states x and v the table needs 2 values, not 3.
    stateDefaults = ReadDefaults("_StateDefaults", stateNames.size());
    paramDefaults = ReadDefaults("_ParamDefaults", paramNames.size());
    stateNames.insert(stateNames.begin(), "t");
    return SSimulation::Load(libraryPath);
}

bool SSimulationDLL::BindEvents()
{
    stateMatrix = static_cast<const kinovo_transition*>(FindSymbol("StateMatrix"));
    eventFunction = reinterpret_cast<kinovo_event_fn>(FindFunction("_event"));
    transFunction = reinterpret_cast<kinovo_trans_fn>(FindFunction("_trans"));
    const std::pair<bool, const char*> parts[] = {
        {stateMatrix != nullptr, "StateMatrix"},
        {eventFunction != nullptr, "function 'event()'"},
        {transFunction != nullptr, "function 'trans()'"},
    };
    std::string missing;
    for (const auto& [present, name] : parts) {
        if (!present)
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    }
    // From here on this flag decides the argument lists of anim, ode and insig as well, not just
    // whether event and trans are called.
    eventsUsable = missing.empty();
    if (eventsUsable)
        return true;
    if (stateMatrix || eventFunction || transFunction) {
        // Its functions take the discrete state or not: either way, half a hybrid model
        // would be called with argument lists it was not written for.
        kinovo::LogLine("Simulation library has events only in part, missing " + missing +
                        " (a model with events exports StateMatrix, event() and trans())");
        return false;
    }
    kinovo::LogLine("StateMatrix is missing (not fatal)");
    kinovo::LogLine("Simulation library missing function 'event()' (not fatal)");
    kinovo::LogLine("Simulation library missing function 'trans()' (not fatal)");
    kinovo::LogLine("Not using events");
    return true;
}

std::vector<double> SSimulationDLL::ReadDefaults(const std::string& symbol, std::size_t count) const
{
    const auto* table = static_cast<const double*>(FindSymbol(symbol));
    if (!table)
        return {};
    // The symbol's size, where the loader knows it, keeps the reading inside the table.
    std::size_t available = count + 1;
    Dl_info info{};
    void* extra = nullptr;
    // The ELF symbol entry gives the table's size in bytes. A size of 0 says nothing, and the
    // limit then stays at count + 1, the values plus their end mark.
    if (dladdr1(table, &info, &extra, RTLD_DL_SYMENT) != 0 && extra != nullptr) {
        const auto* entry = static_cast<const ElfW(Sym)*>(extra);
        if (entry->st_size > 0)
            available = std::min(available, static_cast<std::size_t>(entry->st_size / sizeof(double)));
    }
    const std::string name = symbol.substr(1);
    // With 2 names, the table {1.0, 2.5, NaN} has 24 bytes, so 3 entries may be read; the NaN at i
    // = 2 equals count and the 2 values are returned. In {1.0, NaN} it comes at i = 1 and the
    // table is ignored.
    for (std::size_t i = 0; i < available; ++i) {
        if (std::isnan(table[i])) {
            if (i == count)
                return std::vector<double>(table, table + count);
            kinovo::LogLine("Simulation library's " + name + " is ignored: it ends after " + std::to_string(i) +
                            " values, not after the " + std::to_string(count) + " of its names");
            return {};
        }
    }
    kinovo::LogLine("Simulation library's " + name + " is ignored: no NaN ends it after the " +
                    std::to_string(count) + " values of its names");
    return {};
}

void SSimulationDLL::InitialStates(double* x)
{
    // The defaults hold no value for "t", so x starts with the first real state.
    if (stateDefaults.empty())
        SSimulation::InitialStates(x);
    else
        std::copy(stateDefaults.begin(), stateDefaults.end(), x);
}

void SSimulationDLL::InitialParams(double* p)
{
    if (paramDefaults.empty())
        SSimulation::InitialParams(p);
    else
        std::copy(paramDefaults.begin(), paramDefaults.end(), p);
}

bool SSimulationDLL::NamesAreUsable() const
{
    for (const std::vector<std::string>* names : {&paramNames, &stateNames, &insigNames, &animNames}) {
        if (const std::string fault = kinovo::FirstUnusableVariableName(*names); !fault.empty()) {
            kinovo::LogLine(fault);
            return false;
        }
    }
    return true;
}

void SSimulationDLL::Anim(double t, const double* x, const double* p, const double* u, int d, double* a)
{
    // The hybrid signature has the extra argument d. A call through the wrong type is undefined
    // behaviour, so the cast must follow the flag set with the pointers.
    if (eventsUsable)
        reinterpret_cast<AnimHybrid>(animFunction)(t, x, p, u, d, a);
    else
        reinterpret_cast<AnimShort>(animFunction)(t, x, p, u, a);
}

void SSimulationDLL::Ode(double t, const double* x, const double* p, const double* u, int d, double* dxdt)
{
    if (eventsUsable)
        reinterpret_cast<OdeHybrid>(odeFunction)(t, x, p, u, d, dxdt);
    else
        reinterpret_cast<OdeShort>(odeFunction)(t, x, p, u, dxdt);
}

void SSimulationDLL::Insig(double t, const double* x, const double* p, int d, double* u)
{
    if (eventsUsable)
        reinterpret_cast<InsigHybrid>(insigFunction)(t, x, p, d, u);
    else
        reinterpret_cast<InsigShort>(insigFunction)(t, x, p, u);
}

void SSimulationDLL::Event(double t, const double* x, const double* p, const double* u, int d, double* value,
                           double* direction)
{
    // For a plain model value and direction are left untouched.
    if (eventsUsable)
        eventFunction(t, x, p, u, d, value, direction);
}

void SSimulationDLL::Trans(double t, const double* x, const double* p, const double* u, int d, int event,
                           double* newX)
{
    if (eventsUsable)
        transFunction(t, x, p, u, d, event, newX);
}

int SSimulationDLL::EventCount()
{
    if (!eventsUsable)
        return 0;
    // This is the highest event number, not the number of records: records for events 1, 3 and 3
    // give 3. The record with event 0 ends the table.
    int largest = 0;
    for (const kinovo_transition* record = stateMatrix; record->event != 0; ++record)
        largest = std::max(largest, static_cast<int>(record->event));
    return largest;
}

int SSimulationDLL::NextMode(int event, int d)
{
    if (!eventsUsable)
        return 0;
    const kinovo_transition* record = stateMatrix;
    // The first record that matches both the mode and the event wins, so the order of the records
    // matters when a pair occurs twice.
    for (; record->event != 0; ++record) {
        if (record->from_state == d && record->event == event)
            return record->to_state;
    }
    // Without a match the loop stops on the end record, and its to_state is the answer.
    return record->to_state;
}
