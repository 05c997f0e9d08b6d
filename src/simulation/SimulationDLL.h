#pragma once
// A simulation whose model is a compiled shared library written by the user
// (extension "so" or "dll"); the interface it exports is described in kinovo_model.h.
// Load opens it with dlopen(RTLD_NOW | RTLD_LOCAL), reads the four name tables, binds
// the model functions and decides whether the library supports events.

#include "simulation/Simulation.h"

#define KINOVO_MODEL_TYPES_ONLY
#include "kinovo_model.h"

#include <string>
#include <vector>

class SSimulationDLL : public SSimulation {
public:
    SSimulationDLL() = default;
    ~SSimulationDLL() override;

    bool Load(const std::string& libraryPath) override;
    void Unload() override;
    void Anim(double t, const double* x, const double* p, const double* u, int d, double* a) override;
    void Ode(double t, const double* x, const double* p, const double* u, int d, double* dxdt) override;
    void Insig(double t, const double* x, const double* p, int d, double* u) override;
    void Event(double t, const double* x, const double* p, const double* u, int d,
               double* value, double* direction) override;
    void Trans(double t, const double* x, const double* p, const double* u, int d,
               int event, double* newX) override;
    int EventCount() override;
    int NextMode(int event, int d) override;
    bool ReadNames(const std::string& symbol, std::vector<std::string>& names) override;
    // The library's StateDefaults and ParamDefaults when it exports usable ones, else 0.
    void InitialStates(double* x) override;
    void InitialParams(double* p) override;

    // A model function as found in the library; called through the short or the
    // hybrid signature depending on eventsUsable.
    using LibraryFunction = void (*)();

    LibraryFunction animFunction = nullptr;
    LibraryFunction odeFunction = nullptr;
    LibraryFunction insigFunction = nullptr;
    kinovo_event_fn eventFunction = nullptr;
    kinovo_trans_fn transFunction = nullptr;
    const kinovo_transition* stateMatrix = nullptr;
    bool eventsUsable = false;
    // Read by Load from StateDefaults and ParamDefaults; empty when the library has no
    // usable table.
    std::vector<double> stateDefaults;
    std::vector<double> paramDefaults;
    void* library = nullptr;

private:
    // Looks `symbol` up by the underscore rule; nullptr when absent.
    void* FindSymbol(const std::string& symbol) const;
    LibraryFunction FindFunction(const std::string& symbol) const;
    void ReleaseLibrary();
    // Binds StateMatrix, event and trans: all three make a hybrid model, none a plain
    // one; false (with a line naming the missing ones) for some but not all.
    bool BindEvents();
    // The table `symbol` of `count` values ended by a NaN; empty (with a log line) when
    // its end mark is missing or early, empty without a line when it is not exported.
    std::vector<double> ReadDefaults(const std::string& symbol, std::size_t count) const;
    // False, with a log line naming it, when a name would break a result file's header.
    bool NamesAreUsable() const;
};
