#pragma once
// A simulation whose model is a Functional Mock-up Unit (FMI 2.0, extension "fmu").
//
// Load unpacks the archive into a private folder (removed again by Unload), reads its
// modelDescription.xml, opens binaries/linux64/<modelIdentifier>.so from there and
// maps the FMU's variables onto the four lists:
// - model exchange (preferred when offered; Kinovo integrates): the continuous states
//   are the states, in the order of ModelStructure/Derivatives, their start values the
//   initial states; parameters are parameters; each input is an input signal held at a
//   parameter "<input>_start"; outputs, locals and calculated parameters are animation
//   variables. The event indicators are the events 1 ... ni, event ni + 1 is the FMU's
//   time event (or an event it asks for after a step). The discrete state counts the
//   events: 1 at the start, one more after each.
// - co-simulation (when the FMU offers only that): the FMU integrates itself from one
//   output time to the next; its outputs and locals are the states (stored with each
//   row, not integrated), parameters and inputs as above.
// Every list name follows the rule of FmuNames.h; ListNameOf and OwnNameOf translate.
//
// Threads: the FMU has two instances. The run instance serves the controller's worker
// (BeginRun, Ode, Event, Trans, StepAccepted, AdvanceBy); the cursor instance serves Anim
// (the time cursor, on the GUI thread) under its own lock, initialised with the
// parameters of the row it is asked about. The cursor instance therefore knows the
// discrete variables only as they are after initialisation.

#include "simulation/PrivateFolder.h"
#include "simulation/Simulation.h"
#include "simulation/fmi/FmuDescription.h"
#include "simulation/fmi/FmuInstance.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class SSimulationFMU : public SSimulation {
public:
    SSimulationFMU() = default;
    ~SSimulationFMU() override;

    bool Load(const std::string& fmuPath) override;
    void Unload() override;

    void Anim(double t, const double* x, const double* p, const double* u, int d, double* a) override;
    void Ode(double t, const double* x, const double* p, const double* u, int d, double* dxdt) override;
    void Insig(double t, const double* x, const double* p, int d, double* u) override;
    void Event(double t, const double* x, const double* p, const double* u, int d, double* value,
               double* direction) override;
    void Trans(double t, const double* x, const double* p, const double* u, int d, int event,
               double* newX) override;
    int EventCount() override;
    int NextMode(int event, int d) override;
    void InitialStates(double* x) override;
    void InitialParams(double* p) override;

    void BeginRun(double tStart, double tFinal, double relTol, double* x, const double* p) override;
    int StepAccepted(double t, const double* x) override;
    bool RunEnds() override;
    bool AdvancesItself() const override;
    bool AdvanceBy(double t, double h, double* x) override;

    std::string ListNameOf(const std::string& given) const override;
    std::string OwnNameOf(const std::string& listName) const override;

    const kinovo::FmuDescription& Description() const { return description; }
    bool IsCoSimulation() const { return coSimulation; }

private:
    // What one list entry is in the FMU: its variable (index into the description) and
    // the name it has in the list.
    struct Entry {
        std::size_t variable = 0;
        std::string name;
    };

    bool Fail(const std::string& path, const std::string& what);
    bool Unpack(const std::string& path, std::string& error);
    void MapVariables();
    void AddEntry(std::vector<Entry>& list, kinovo::FmuValueSet* set, std::size_t variable);
    std::unique_ptr<kinovo::FmuInstance> NewInstance(const char* role) const;
    // Values, experiment, initialisation and its event iteration, continuous-time mode
    // unless the FMU asked to end there.
    kinovo::FmuEventResult Initialise(kinovo::FmuInstance& instance, double tStart, double tFinal, double relTol, const double* x,
                    const double* p);
    void SetStatesAndTime(kinovo::FmuInstance& instance, double t, const double* x);
    void Remember(const kinovo::FmuEventResult& result);
    void EndRunHere(double t, const char* how);
    void ReadInitialColumns();
    void CursorValues(double t, const double* x, const double* p, double* a);

    std::optional<kinovo::PrivateFolder> folder;
    std::string fileName;
    std::string resourcesUri;
    kinovo::FmuDescription description;
    bool coSimulation = false;
    std::shared_ptr<kinovo::FmuBinary> binary;

    std::vector<Entry> stateEntries, paramEntries, inputEntries, animEntries;
    std::vector<std::size_t> heldParamOfInput;  // for each input: its held value's parameter index
    kinovo::FmuValueSet stateValues;      // states whose start Kinovo may set (model exchange), or the columns
    std::vector<std::size_t> settableStates;
    kinovo::FmuValueSet paramValues;      // every parameter, the held inputs included
    kinovo::FmuValueSet inputValues;
    kinovo::FmuValueSet animValues;
    std::map<std::string, std::string> listNameOfOwn;
    std::map<std::string, std::string> ownNameOfList;
    int indicatorCount = 0;

    // The run instance and what its last event iteration said (worker thread).
    std::unique_ptr<kinovo::FmuInstance> run;
    std::vector<double> initialColumns;  // co-simulation: the values after initialisation
    bool nextEventTimeDefined = false;
    double nextEventTime = 0.0;
    bool runEnds = false;
    std::optional<double> lastRunReached;

    // The cursor instance (GUI thread, under cursorMutex).
    std::mutex cursorMutex;
    std::unique_ptr<kinovo::FmuInstance> cursor;
    std::vector<double> cursorParams;
    bool cursorInitialised = false;
    bool cursorFailed = false;
};
