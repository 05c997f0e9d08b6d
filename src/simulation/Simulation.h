#pragma once
// The abstract model of one loaded simulation: the names of all variables in four
// groups, their current values, the discrete state, the stored runs (DataSets) with a
// current one, per-state ranges, and the model callbacks.
//
// Symbols: t time, x the n states (without the time), p the m parameters, u the k
// input signals, a the r animation variables, d the discrete state.
//
// Threads: Ode, Insig, Event, Trans and NextMode are called from the controller's worker
// thread with the controller's own buffers; EventCount once on the GUI thread when the
// controller is created; everything else, and every member, on the GUI thread.

#include "simulation/DataSet.h"
#include "simulation/DataSetSections.h"

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

class SSimulation {
public:
    SSimulation() = default;
    // Runs the base Unload steps, then frees the value arrays.
    virtual ~SSimulation();
    SSimulation(const SSimulation&) = delete;
    SSimulation& operator=(const SSimulation&) = delete;

    // A concrete Load fills the four name lists and then calls this one, which sizes
    // every array from them, applies InitialStates/InitialParams, and creates the first
    // (empty) DataSet. Ignores its argument; returns true.
    virtual bool Load(const std::string& fileName);
    // Clears the name lists and the ranges, deletes every DataSet.
    virtual void Unload();

    // Model callbacks. x points at the n states (element 1 of a state vector); every
    // array is owned by the caller; only the last (output) array is written.
    virtual void Anim(double t, const double* x, const double* p, const double* u, int d, double* a);
    virtual void Ode(double t, const double* x, const double* p, const double* u, int d, double* dxdt);
    virtual void Insig(double t, const double* x, const double* p, int d, double* u);
    // Fills value[i] and direction[i] for i = 0 … EventCount()-1; direction 0 any
    // crossing, +1 rising only, -1 falling only.
    virtual void Event(double t, const double* x, const double* p, const double* u, int d,
                       double* value, double* direction);
    // Event numbers count from 1.
    virtual void Trans(double t, const double* x, const double* p, const double* u, int d,
                       int event, double* newX);
    virtual int EventCount();
    // The discrete state that follows `event` in state d; 0: the event has no transition.
    virtual int NextMode(int event, int d);
    // Appends the names exported under `symbol`; false when there is no such symbol.
    virtual bool ReadNames(const std::string& symbol, std::vector<std::string>& names);
    virtual void InitialStates(double* x);
    virtual void InitialParams(double* p);

    // Models that keep a state of their own between calls (an FMU). The controller calls
    // these on its worker thread, around the callbacks above; the defaults do nothing.
    // Before a run from tStart to tFinal with parameters p: the model may replace the
    // initial states x (n values) with its own. Throws (std::exception) when the model
    // cannot start; the run then fails with that message.
    virtual void BeginRun(double tStart, double tFinal, double relTol, double* x, const double* p);
    // After every accepted solver step: 0 to go on, else the number of an event that the
    // model asks for at (t, x).
    virtual int StepAccepted(double t, const double* x);
    // After the transition of an event: true when the model asked to end the run there.
    virtual bool RunEnds();
    // True for a model that advances itself from one output time to the next (AdvanceBy)
    // instead of being integrated by a solver; its states are the values it reports.
    virtual bool AdvancesItself() const;
    // From the row x at t to t + h, writing the new row into x. False when the model ended
    // the run at t; throws on an error.
    virtual bool AdvanceBy(double t, double h, double* x);

    // The name in the four lists that `given` stands for: `given` itself, or for a model
    // whose own names expressions cannot hold, the list name of its own name. Empty when
    // it stands for none.
    virtual std::string ListNameOf(const std::string& given) const;
    // The model's own name for a list name (the name itself when they are the same).
    virtual std::string OwnNameOf(const std::string& listName) const;

    // currentDataSet := position, then ResetRanges and UpdateRanges. A position outside
    // dataSets is ignored.
    void SetCurrentDataSet(std::size_t position);
    // rangedRows := 0, every bound := 0; returns n.
    int ResetRanges();
    // Folds the rows of the current DataSet from rangedRows to its end into the ranges.
    void UpdateRanges();
    // Loads row `index` of the current DataSet (state, discrete state, parameters).
    // False, changing nothing, when there is no such row.
    bool SetTimeIndex(int index);
    // The same from row `index` of `dataSet` (any DataSet of the simulation).
    bool SetRow(const SDataSet& dataSet, int index);
    // Insig, then Anim, at the current state; always true.
    bool ComputeOutputs();

    // The dataset file ("qvd"). Write: false when the stream has failed afterwards, or
    // when the DataSet's parameter or column count does not match this simulation
    // (nothing is written then). Read: false when the file does not fit this simulation.
    // `sections`: what may follow the rows (see simulation/DataSetSections.h).
    bool WriteDataSet(std::ostream& out, const SDataSet& dataSet,
                      std::span<const kinovo::DataSetSection> sections = kinovo::DataSetSections()) const;
    bool ReadDataSet(std::istream& in, SDataSet& dataSet,
                     std::span<const kinovo::DataSetSection> sections = kinovo::DataSetSections()) const;

    // The current DataSet, or nullptr when there is none.
    SDataSet* CurrentDataSet() const;
    // n, the number of states without the time.
    int StateCount() const;

    std::vector<double> stateMin;
    std::vector<double> stateMax;
    int rangedRows = 0;
    std::vector<double> anim;
    std::vector<double> insig;
    std::vector<double> params;
    std::vector<double> state; // element 0 is the time
    int discState = 0;
    // EventCount() > 0, asked once by Load: the rows' modes are then kept in every file.
    bool hasEvents = false;
    kinovo::DataSetList dataSets;
    std::size_t currentDataSet = 0;
    std::vector<std::string> animNames;
    std::vector<std::string> paramNames;
    std::vector<std::string> stateNames; // the time variable first
    std::vector<std::string> insigNames;

private:
    void UnloadBase();
};
